/*
 * Evaluates the built-in functions of expressions over a flat node list, where one shared position
 * moves forward as tokens are consumed. Apart from "if", each function first reads its arguments
 * into an array and then computes its result from them. "if" walks its three arguments itself,
 * because it must change IfBranchSuppressed between them.
 */
#include "expr/builtins.h"

#include "expr/expression_random.h"
#include "expr/node_math.h"
#include "expr/spawn.h"

uint8_t IfBranchSuppressed = 0;

namespace {

// Reads count arguments into values and steps past the closing ")".
template <int count>
inline void ReadArguments(const NodeList& list, int32_t& position, int32_t end, double (&values)[count]) {
    ++position;
    for (double& value : values) value = EvaluateNodeAt(list, position, 0.0, end);
    ++position;
}

}  // namespace

// The expression sees the arguments as v, already evaluated. In rnd(rnd(1)) the inner call
// therefore draws its random number before the outer one.
#define VL_DEFINE_BUILTIN(Class, keyword, kind, count, expression)                             \
    Class::Class() : ObjCalc(keyword, NodeKind::kind) {}                                       \
    double Class::Evaluate(const NodeList& list, int32_t& position, double, int32_t end) {     \
        double v[count];                                                                       \
        ReadArguments(list, position, end, v);                                                 \
        return expression;                                                                     \
    }

VL_DEFINE_BUILTIN(ObjCalcBFuncAbs, "abs", Abs, 1, FuncAbs(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncAcos, "acos", Acos, 1, FuncAcos(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncAsin, "asin", Asin, 1, FuncAsin(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncAtan, "atan", Atan, 1, FuncAtan(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncCos, "cos", Cos, 1, FuncCos(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncDist, "dist", Dist, 2, FuncDist(v[0], v[1]))
VL_DEFINE_BUILTIN(ObjCalcBFuncDist3D, "dist3d", Dist3D, 3, FuncDist3D(v[0], v[1], v[2]))
VL_DEFINE_BUILTIN(ObjCalcBFuncExp, "exp", Exp, 1, FuncExp(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncInt, "int", Int, 1, FuncInt(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncLn, "ln", Ln, 1, FuncLn(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncLog, "log", Log, 1, FuncLog(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncMax, "max", Max, 2, FuncMax(v[0], v[1]))
VL_DEFINE_BUILTIN(ObjCalcBFuncMin, "min", Min, 2, FuncMin(v[0], v[1]))
VL_DEFINE_BUILTIN(ObjCalcBFuncRnd, "rnd", Rnd, 1, FuncRnd(NextExpressionRandom(), v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncSin, "sin", Sin, 1, FuncSin(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncSpawn, "spawn", Spawn, kSpawnArgumentCount, SpawnFromExpression(v))
VL_DEFINE_BUILTIN(ObjCalcBFuncSqrt, "sqrt", Sqrt, 1, FuncSqrt(v[0]))
VL_DEFINE_BUILTIN(ObjCalcBFuncTan, "tan", Tan, 1, FuncTan(v[0]))

#undef VL_DEFINE_BUILTIN

ObjCalcBFuncIf::ObjCalcBFuncIf() : ObjCalc("if", NodeKind::If) {}

// Both branches are evaluated because evaluation is what moves position past their tokens.
double ObjCalcBFuncIf::Evaluate(const NodeList& list, int32_t& position, double, int32_t end) {
    const uint8_t outer = IfBranchSuppressed;
    ++position;
    // Runs under the state of the enclosing "if", so a spawn inside the condition obeys that one.
    const double condition = EvaluateNodeAt(list, position, 0.0, end);
    const bool taken = IsTrueValue(condition);
    // With outer at 0 and a false condition, the flag is 1 for the first branch and 0 for the
    // second. With outer at 1 it stays 1 for both.
    IfBranchSuppressed = outer | (taken ? 0 : 1);
    const double whenTrue = EvaluateNodeAt(list, position, 0.0, end);
    IfBranchSuppressed = outer | (taken ? 1 : 0);
    const double whenFalse = EvaluateNodeAt(list, position, 0.0, end);
    IfBranchSuppressed = outer;
    ++position;
    return taken ? whenTrue : whenFalse;
}
