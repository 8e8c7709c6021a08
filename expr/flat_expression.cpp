/*
 * Executes the flat form as a chain of handlers: each computes one instruction and calls the
 * handler of the next, passing on the latest value as an argument so that it can stay in a
 * register. End closes the chain, and its return value travels back as the result. HandlerFor and
 * FusedHandlerFor are used while the form is built and pick the template instance that fits where
 * the operands come from and whether the result must be stored, so nothing of that is decided at
 * run time. The "if" handlers work on the shared flag IfBranchSuppressed, which depends on save,
 * branch and restore steps running in order.
 */
#include "expr/flat_expression.h"

#include "expr/builtins.h"
#include "expr/expression_random.h"
#include "expr/node_math.h"
#include "expr/spawn.h"

#include <algorithm>

namespace {

using Instruction = FlatExpression::Instruction;
using Handler = FlatExpression::Handler;
using Op = FlatExpression::Op;

// Runs the instruction after in.
inline double Next(const Instruction* in, double last) { return in[1].run(in + 1, last); }

// Operand Index (1..3): the value the instruction before wrote when Last names it, else
// read from memory.
template <int Index, int Last>
inline double Operand(const double* source, double last) {
    // With Last 0 every operand comes from memory. The source is not touched when the register is
    // used.
    if constexpr (Index == Last)
        return last;
    else
        return *source;
}

// Keep: the value is also written to its slot (some later step reads it from there).
template <bool Keep>
inline double Written(const Instruction* in, double value) {
    // Without Keep the slot holds an outdated value, which is fine only because Build found no
    // step that reads it.
    if constexpr (Keep) *in->out = value;
    return value;
}

// The function is a template argument, so its body can be inlined into the handler instead of
// being called through a pointer.
template <double (*F)(double), int Last, bool Keep>
double Unary(const Instruction* in, double last) {
    return Next(in, Written<Keep>(in, F(Operand<1, Last>(in->a, last))));
}

template <double (*F)(double, double), int Last, bool Keep>
double Binary(const Instruction* in, double last) {
    return Next(in, Written<Keep>(in, F(Operand<1, Last>(in->a, last), Operand<2, Last>(in->b, last))));
}

template <double (*F)(double, double, double), int Last, bool Keep>
double Ternary(const Instruction* in, double last) {
    return Next(in, Written<Keep>(in, F(Operand<1, Last>(in->a, last), Operand<2, Last>(in->b, last),
                                        Operand<3, Last>(in->c, last))));
}

template <double (*F)(double), bool Keep>
Handler UnaryFor(int fromLast) {
    // Any value but 1 means memory, as there is no second operand.
    return fromLast == 1 ? &Unary<F, 1, Keep> : &Unary<F, 0, Keep>;
}

template <double (*F)(double, double), bool Keep>
Handler BinaryFor(int fromLast) {
    switch (fromLast) {
    case 1: return &Binary<F, 1, Keep>;
    case 2: return &Binary<F, 2, Keep>;
    default: return &Binary<F, 0, Keep>;
    }
}

template <double (*F)(double, double, double), bool Keep>
Handler TernaryFor(int fromLast) {
    switch (fromLast) {
    case 1: return &Ternary<F, 1, Keep>;
    case 2: return &Ternary<F, 2, Keep>;
    case 3: return &Ternary<F, 3, Keep>;
    default: return &Ternary<F, 0, Keep>;
    }
}

template <double (*F)(double)>
Handler PickUnary(int fromLast, bool keep) {
    // Turns the run-time flag into a template argument, once per build.
    return keep ? UnaryFor<F, true>(fromLast) : UnaryFor<F, false>(fromLast);
}

template <double (*F)(double, double)>
Handler PickBinary(int fromLast, bool keep) {
    return keep ? BinaryFor<F, true>(fromLast) : BinaryFor<F, false>(fromLast);
}

template <double (*F)(double, double, double)>
Handler PickTernary(int fromLast, bool keep) {
    return keep ? TernaryFor<F, true>(fromLast) : TernaryFor<F, false>(fromLast);
}

// Lets Copy use the unary handlers, including their register input and optional write.
inline double Same(double a) { return a; }

double Live(const Instruction* in, double) {
    // Handlers with effects write their slot without asking whether it is kept, and ignore the
    // incoming value.
    const double value = *in->out = static_cast<ObjCalcValueNode*>(in->node)->Value();
    return Next(in, value);
}

double TakeArgument(const Instruction* in, double last) {
    // The argument is read from memory, so its slot must have been written. last goes on unchanged
    // because this step yields no value of its own.
    static_cast<ObjCalcCallNode*>(in->node)->TakeArgument(in->argument, *in->a);
    return Next(in, last);
}

double CallResult(const Instruction* in, double) {
    const double value = *in->out = static_cast<ObjCalcCallNode*>(in->node)->Result();
    return Next(in, value);
}

double Rnd(const Instruction* in, double) {
    // Draws exactly one number per execution, which keeps the sequence reproducible.
    const double value = *in->out = FuncRnd(NextExpressionRandom(), *in->a);
    return Next(in, value);
}

// The arguments stand in kSpawnArgumentCount slots from a on.
double SpawnFromSlots(const double* first) {
    // The callee gets a local copy and not the slots themselves.
    double arguments[kSpawnArgumentCount];
    std::copy(first, first + kSpawnArgumentCount, arguments);
    return SpawnFromExpression(arguments);
}

double Spawn(const Instruction* in, double) {
    const double value = *in->out = SpawnFromSlots(in->a);
    return Next(in, value);
}

double IfSave(const Instruction* in, double) {
    const double value = *in->out = IfBranchSuppressed;
    return Next(in, value);
}

// a: the condition, b: the state saved before it.
double IfThen(const Instruction* in, double last) {
    // With a saved state of 0, a false condition sets the flag to 1 for the first branch. With a
    // saved state of 1 it stays 1 even if the condition is true.
    IfBranchSuppressed = static_cast<uint8_t>(static_cast<uint8_t>(*in->b) | (IsTrueValue(*in->a) ? 0 : 1));
    return Next(in, last);
}

double IfElse(const Instruction* in, double last) {
    // The mirror of IfThen. It starts from the saved state and not from the current flag, so what
    // IfThen set doesn't carry over into the second branch.
    IfBranchSuppressed = static_cast<uint8_t>(static_cast<uint8_t>(*in->b) | (IsTrueValue(*in->a) ? 1 : 0));
    return Next(in, last);
}

double IfRestore(const Instruction* in, double last) {
    IfBranchSuppressed = static_cast<uint8_t>(*in->b);
    return Next(in, last);
}

template <int Last>
double End(const Instruction* in, double last) {
    // The only handler that doesn't call Next. It may also read a published variable directly,
    // when the expression is just that variable.
    return Operand<1, Last>(in->a, last);
}

// Two steps in one: G applied to F's value and to operand c (F's value on the left when
// Left), F's value never written. The same operations in the same order as the two steps.
template <double (*F)(double, double), double (*G)(double, double), bool Left, int Last, bool Keep>
double Fused(const Instruction* in, double last) {
    // Only F's operands can come from the incoming register; the value between F and G lives in a
    // local.
    const double first = F(Operand<1, Last>(in->a, last), Operand<2, Last>(in->b, last));
    // With F giving 6 and c holding 2, a subtraction as G yields 4 when Left and -4 otherwise.
    return Next(in, Written<Keep>(in, Left ? G(first, *in->c) : G(*in->c, first)));
}

template <double (*F)(double, double), double (*G)(double, double), bool Left, bool Keep>
Handler FusedFor(int fromLast) {
    switch (fromLast) {
    case 1: return &Fused<F, G, Left, 1, Keep>;
    case 2: return &Fused<F, G, Left, 2, Keep>;
    default: return &Fused<F, G, Left, 0, Keep>;
    }
}

template <double (*F)(double, double), double (*G)(double, double)>
Handler PickFused(bool left, int fromLast, bool keep) {
    if (left) return keep ? FusedFor<F, G, true, true>(fromLast) : FusedFor<F, G, true, false>(fromLast);
    return keep ? FusedFor<F, G, false, true>(fromLast) : FusedFor<F, G, false, false>(fromLast);
}

template <double (*F)(double, double)>
Handler PickFused(Op second, bool left, int fromLast, bool keep) {
    // The default stands for Divide, which is right only as long as Fusable admits no fifth op.
    switch (second) {
    case Op::Plus: return PickFused<F, OpPlus>(left, fromLast, keep);
    case Op::Minus: return PickFused<F, OpMinus>(left, fromLast, keep);
    case Op::Multiply: return PickFused<F, OpMultiply>(left, fromLast, keep);
    default: return PickFused<F, OpDivide>(left, fromLast, keep);
    }
}

}  // namespace

Handler FlatExpression::HandlerFor(Op op, int fromLast, bool keep) {
    // fromLast and keep matter only for the templated handlers. Build records a register operand
    // only if TakesLast allows it, so TakesLast must be false for each op whose handler here reads
    // its operands from memory regardless.
    switch (op) {
    case Op::Plus: return PickBinary<OpPlus>(fromLast, keep);
    case Op::Minus: return PickBinary<OpMinus>(fromLast, keep);
    case Op::Multiply: return PickBinary<OpMultiply>(fromLast, keep);
    case Op::Divide: return PickBinary<OpDivide>(fromLast, keep);
    case Op::Power: return PickBinary<OpPower>(fromLast, keep);
    case Op::Equal: return PickBinary<OpEqual>(fromLast, keep);
    case Op::NotEqual: return PickBinary<OpNotEqual>(fromLast, keep);
    case Op::Greater: return PickBinary<OpGreater>(fromLast, keep);
    case Op::Less: return PickBinary<OpLess>(fromLast, keep);
    case Op::Not: return PickUnary<OpNot>(fromLast, keep);
    case Op::Abs: return PickUnary<FuncAbs>(fromLast, keep);
    case Op::Acos: return PickUnary<FuncAcos>(fromLast, keep);
    case Op::Asin: return PickUnary<FuncAsin>(fromLast, keep);
    case Op::Atan: return PickUnary<FuncAtan>(fromLast, keep);
    case Op::Cos: return PickUnary<FuncCos>(fromLast, keep);
    case Op::Exp: return PickUnary<FuncExp>(fromLast, keep);
    case Op::Int: return PickUnary<FuncInt>(fromLast, keep);
    case Op::Ln: return PickUnary<FuncLn>(fromLast, keep);
    case Op::Log: return PickUnary<FuncLog>(fromLast, keep);
    case Op::Sin: return PickUnary<FuncSin>(fromLast, keep);
    case Op::Sqrt: return PickUnary<FuncSqrt>(fromLast, keep);
    case Op::Tan: return PickUnary<FuncTan>(fromLast, keep);
    case Op::Dist: return PickBinary<FuncDist>(fromLast, keep);
    case Op::Dist3D: return PickTernary<FuncDist3D>(fromLast, keep);
    case Op::Max: return PickBinary<FuncMax>(fromLast, keep);
    case Op::Min: return PickBinary<FuncMin>(fromLast, keep);
    case Op::Select: return PickTernary<FuncIf>(fromLast, keep);
    case Op::Copy: return PickUnary<Same>(fromLast, keep);
    case Op::Live: return &Live;
    case Op::TakeArgument: return &TakeArgument;
    case Op::CallResult: return &CallResult;
    case Op::Rnd: return &Rnd;
    case Op::Spawn: return &Spawn;
    case Op::IfSave: return &IfSave;
    case Op::IfThen: return &IfThen;
    case Op::IfElse: return &IfElse;
    case Op::IfRestore: return &IfRestore;
    // The result is End's single operand, so 1 is the only register case.
    case Op::End: return fromLast == 1 ? &End<1> : &End<0>;
    }
    return &End<0>;
}

// Has to agree with the cases of FusedHandlerFor and PickFused. Sixteen op pairs, two sides, three
// sources for F's operands and two keep states already make 192 handlers, and each further op adds
// to that.
bool FlatExpression::Fusable(Op op) { return op == Op::Plus || op == Op::Minus || op == Op::Multiply || op == Op::Divide; }

// fromLast describes the first step's operands, while keep refers to the second step's result. The
// first result is never stored, so callers must make sure that nothing else reads it.
Handler FlatExpression::FusedHandlerFor(Op first, int fromLast, Op second, bool firstOnLeft, bool keep) {
    switch (first) {
    case Op::Plus: return PickFused<OpPlus>(second, firstOnLeft, fromLast, keep);
    case Op::Minus: return PickFused<OpMinus>(second, firstOnLeft, fromLast, keep);
    case Op::Multiply: return PickFused<OpMultiply>(second, firstOnLeft, fromLast, keep);
    default: return PickFused<OpDivide>(second, firstOnLeft, fromLast, keep);
    }
}
