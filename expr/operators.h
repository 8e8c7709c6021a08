#pragma once
// Numeric constants, operators, brackets and the comma.
//
// An operator steps past itself, calls the next node with a running value of 0.0 (that one
// call is its right operand, however much that node consumes) and combines the caller's
// running value with it. There is no precedence: 1+2*3 is 9, and a leading "-" subtracts
// from 0. "(" and "," evaluate the nodes after them up to the next ")" or "," of their own
// depth (or the end of their range) and leave the position on that stop; ")" passes the
// caller's running value on.

#include "expr/node.h"

class ObjCalcConst final : public ObjCalc {
public:
    explicit ObjCalcConst(double value) : ObjCalc({}, NodeKind::Constant), value_(value) {}
    double Value() const { return value_; }
    double Evaluate(const NodeList&, int32_t& position, double, int32_t) override {
        ++position;
        return value_;
    }

private:
    const double value_;
};

#define VL_DECLARE_OPERATOR(Class)                                                             \
    class Class final : public ObjCalc {                                                       \
    public:                                                                                    \
        Class();                                                                               \
        double Evaluate(const NodeList& list, int32_t& position, double runningValue,          \
                        int32_t end) override;                                                 \
    };

VL_DECLARE_OPERATOR(ObjCalcPlus)      // "+"  a + b
VL_DECLARE_OPERATOR(ObjCalcMinus)     // "-"  a - b
VL_DECLARE_OPERATOR(ObjCalcMult)      // "*"  a * b
VL_DECLARE_OPERATOR(ObjCalcDivide)    // "/"  a / b, no check for 0
VL_DECLARE_OPERATOR(ObjCalcOpPower)   // "^"  pow(a, b)
VL_DECLARE_OPERATOR(ObjCalcOpEQ)      // "="  1.0 when equal
VL_DECLARE_OPERATOR(ObjCalcOpNE)      // "#"  1.0 when different
VL_DECLARE_OPERATOR(ObjCalcOpGT)      // ">"  1.0 when a > b
VL_DECLARE_OPERATOR(ObjCalcOpLT)      // "<"  1.0 when a < b
VL_DECLARE_OPERATOR(ObjCalcOpNOT)     // "!"  1.0 when b is 0; a is ignored
VL_DECLARE_OPERATOR(ObjCalcParOpen)   // "("
VL_DECLARE_OPERATOR(ObjCalcParClose)  // ")"
VL_DECLARE_OPERATOR(ObjCalcComma)     // ","

#undef VL_DECLARE_OPERATOR

// The stop of a "(" or "," at index: the first ")" or "," at depth 0 after it (node names
// compared), or the end when none comes first.
int32_t FindGroupStop(const NodeList& list, int32_t index, int32_t end);
