/*
 * Operators combine the running value with the result of one further node call, while an opening
 * bracket or comma walks a nested range. In 2*(3+4) the "*" calls "(", which returns 7 and leaves
 * the position on ")". The product 14 then becomes the running value, and ")" hands it on
 * unchanged.
 */
#include "expr/operators.h"

#include "expr/node_math.h"

namespace {

// Steps past the operator and returns its right operand.
inline double Operand(const NodeList& list, int32_t& position, int32_t end) {
    ++position;
    return EvaluateNodeAt(list, position, 0.0, end);
}

// Evaluates the group after a "(" or ",": the nodes up to its stop, with a running value
// of its own; the position is left on the stop.
double EvaluateGroup(const NodeList& list, int32_t& position, int32_t end) {
    // Must run before the position moves, because the scan starts one past the index it is given.
    const int32_t stop = FindGroupStop(list, position, end);
    ++position;
    // An empty group such as () keeps this 0.0.
    double value = 0.0;
    while (position < stop) value = EvaluateNodeAt(list, position, value, stop);
    return value;
}

}  // namespace

int32_t FindGroupStop(const NodeList& list, int32_t index, int32_t end) {
    if (end > list.count) end = list.count;
    // Counts brackets opened inside the group. In (a,(b,c),d), scanning from the first comma, the
    // inner "(" makes depth 1, so the comma before c is ignored; ")" restores 0 and the comma
    // before d is the stop.
    int32_t depth = 0;
    for (int32_t scan = index + 1; scan < end; ++scan) {
        const std::string& name = list.nodes[scan]->Name();
        // Skips constants, whose names are empty, and longer function names.
        if (name.size() != 1) continue;
        if (name[0] == '(') {
            ++depth;
        } else if (name[0] == ')') {
            if (depth == 0) return scan;
            --depth;
        } else if (name[0] == ',') {
            if (depth == 0) return scan;
        }
    }
    return end;
}

#define VL_DEFINE_OPERATOR(Class, token, kind, expression)                                     \
    Class::Class() : ObjCalc(token, NodeKind::kind) {}                                         \
    double Class::Evaluate(const NodeList& list, int32_t& position, double a, int32_t end) {   \
        const double b = Operand(list, position, end);                                         \
        return expression;                                                                     \
    }

VL_DEFINE_OPERATOR(ObjCalcPlus, "+", Plus, OpPlus(a, b))
VL_DEFINE_OPERATOR(ObjCalcMinus, "-", Minus, OpMinus(a, b))
VL_DEFINE_OPERATOR(ObjCalcMult, "*", Multiply, OpMultiply(a, b))
VL_DEFINE_OPERATOR(ObjCalcDivide, "/", Divide, OpDivide(a, b))
VL_DEFINE_OPERATOR(ObjCalcOpPower, "^", Power, OpPower(a, b))
VL_DEFINE_OPERATOR(ObjCalcOpEQ, "=", Equal, OpEqual(a, b))
VL_DEFINE_OPERATOR(ObjCalcOpNE, "#", NotEqual, OpNotEqual(a, b))
VL_DEFINE_OPERATOR(ObjCalcOpGT, ">", Greater, OpGreater(a, b))
VL_DEFINE_OPERATOR(ObjCalcOpLT, "<", Less, OpLess(a, b))
VL_DEFINE_OPERATOR(ObjCalcOpNOT, "!", Not, OpNot(b))

#undef VL_DEFINE_OPERATOR

ObjCalcParOpen::ObjCalcParOpen() : ObjCalc("(", NodeKind::OpenBracket) {}
double ObjCalcParOpen::Evaluate(const NodeList& list, int32_t& position, double, int32_t end) {
    return EvaluateGroup(list, position, end);
}

ObjCalcComma::ObjCalcComma() : ObjCalc(",", NodeKind::Comma) {}
double ObjCalcComma::Evaluate(const NodeList& list, int32_t& position, double, int32_t end) {
    return EvaluateGroup(list, position, end);
}

ObjCalcParClose::ObjCalcParClose() : ObjCalc(")", NodeKind::CloseBracket) {}
double ObjCalcParClose::Evaluate(const NodeList&, int32_t& position, double runningValue, int32_t) {
    // Without this step the walk would stay on the bracket forever.
    ++position;
    return runningValue;
}
