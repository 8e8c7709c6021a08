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
    if constexpr (Index == Last)
        return last;
    else
        return *source;
}

template <double (*F)(double), int Last>
double Unary(const Instruction* in, double last) {
    const double value = *in->out = F(Operand<1, Last>(in->a, last));
    return Next(in, value);
}

template <double (*F)(double, double), int Last>
double Binary(const Instruction* in, double last) {
    const double value = *in->out = F(Operand<1, Last>(in->a, last), Operand<2, Last>(in->b, last));
    return Next(in, value);
}

template <double (*F)(double, double, double), int Last>
double Ternary(const Instruction* in, double last) {
    const double value = *in->out =
        F(Operand<1, Last>(in->a, last), Operand<2, Last>(in->b, last), Operand<3, Last>(in->c, last));
    return Next(in, value);
}

template <double (*F)(double)>
Handler PickUnary(int fromLast) {
    return fromLast == 1 ? &Unary<F, 1> : &Unary<F, 0>;
}

template <double (*F)(double, double)>
Handler PickBinary(int fromLast) {
    switch (fromLast) {
    case 1: return &Binary<F, 1>;
    case 2: return &Binary<F, 2>;
    default: return &Binary<F, 0>;
    }
}

template <double (*F)(double, double, double)>
Handler PickTernary(int fromLast) {
    switch (fromLast) {
    case 1: return &Ternary<F, 1>;
    case 2: return &Ternary<F, 2>;
    case 3: return &Ternary<F, 3>;
    default: return &Ternary<F, 0>;
    }
}

inline double Same(double a) { return a; }

double Live(const Instruction* in, double) {
    const double value = *in->out = static_cast<ObjCalcValueNode*>(in->node)->Value();
    return Next(in, value);
}

double TakeArgument(const Instruction* in, double last) {
    static_cast<ObjCalcCallNode*>(in->node)->TakeArgument(in->argument, *in->a);
    return Next(in, last);
}

double CallResult(const Instruction* in, double) {
    const double value = *in->out = static_cast<ObjCalcCallNode*>(in->node)->Result();
    return Next(in, value);
}

double Rnd(const Instruction* in, double) {
    const double value = *in->out = FuncRnd(NextExpressionRandom(), *in->a);
    return Next(in, value);
}

// The arguments stand in kSpawnArgumentCount slots from a on.
double SpawnFromSlots(const double* first) {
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
    IfBranchSuppressed = static_cast<uint8_t>(static_cast<uint8_t>(*in->b) | (IsTrueValue(*in->a) ? 0 : 1));
    return Next(in, last);
}

double IfElse(const Instruction* in, double last) {
    IfBranchSuppressed = static_cast<uint8_t>(static_cast<uint8_t>(*in->b) | (IsTrueValue(*in->a) ? 1 : 0));
    return Next(in, last);
}

double IfRestore(const Instruction* in, double last) {
    IfBranchSuppressed = static_cast<uint8_t>(*in->b);
    return Next(in, last);
}

double End(const Instruction* in, double) { return *in->a; }

}  // namespace

Handler FlatExpression::HandlerFor(Op op, int fromLast) {
    switch (op) {
    case Op::Plus: return PickBinary<OpPlus>(fromLast);
    case Op::Minus: return PickBinary<OpMinus>(fromLast);
    case Op::Multiply: return PickBinary<OpMultiply>(fromLast);
    case Op::Divide: return PickBinary<OpDivide>(fromLast);
    case Op::Power: return PickBinary<OpPower>(fromLast);
    case Op::Equal: return PickBinary<OpEqual>(fromLast);
    case Op::NotEqual: return PickBinary<OpNotEqual>(fromLast);
    case Op::Greater: return PickBinary<OpGreater>(fromLast);
    case Op::Less: return PickBinary<OpLess>(fromLast);
    case Op::Not: return PickUnary<OpNot>(fromLast);
    case Op::Abs: return PickUnary<FuncAbs>(fromLast);
    case Op::Acos: return PickUnary<FuncAcos>(fromLast);
    case Op::Asin: return PickUnary<FuncAsin>(fromLast);
    case Op::Atan: return PickUnary<FuncAtan>(fromLast);
    case Op::Cos: return PickUnary<FuncCos>(fromLast);
    case Op::Exp: return PickUnary<FuncExp>(fromLast);
    case Op::Int: return PickUnary<FuncInt>(fromLast);
    case Op::Ln: return PickUnary<FuncLn>(fromLast);
    case Op::Log: return PickUnary<FuncLog>(fromLast);
    case Op::Sin: return PickUnary<FuncSin>(fromLast);
    case Op::Sqrt: return PickUnary<FuncSqrt>(fromLast);
    case Op::Tan: return PickUnary<FuncTan>(fromLast);
    case Op::Dist: return PickBinary<FuncDist>(fromLast);
    case Op::Dist3D: return PickTernary<FuncDist3D>(fromLast);
    case Op::Max: return PickBinary<FuncMax>(fromLast);
    case Op::Min: return PickBinary<FuncMin>(fromLast);
    case Op::Select: return PickTernary<FuncIf>(fromLast);
    case Op::Copy: return PickUnary<Same>(fromLast);
    case Op::Live: return &Live;
    case Op::TakeArgument: return &TakeArgument;
    case Op::CallResult: return &CallResult;
    case Op::Rnd: return &Rnd;
    case Op::Spawn: return &Spawn;
    case Op::IfSave: return &IfSave;
    case Op::IfThen: return &IfThen;
    case Op::IfElse: return &IfElse;
    case Op::IfRestore: return &IfRestore;
    case Op::End: return &End;
    }
    return &End;
}
