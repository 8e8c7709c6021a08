#include "expr/flat_expression.h"

#include "expr/builtins.h"
#include "expr/expression_random.h"
#include "expr/node_math.h"
#include "expr/spawn.h"

#include <algorithm>

double FlatExpression::Run() {
    for (const Instruction& in : code_) {
        switch (in.op) {
        case Op::Plus: *in.out = OpPlus(*in.a, *in.b); break;
        case Op::Minus: *in.out = OpMinus(*in.a, *in.b); break;
        case Op::Multiply: *in.out = OpMultiply(*in.a, *in.b); break;
        case Op::Divide: *in.out = OpDivide(*in.a, *in.b); break;
        case Op::Power: *in.out = OpPower(*in.a, *in.b); break;
        case Op::Equal: *in.out = OpEqual(*in.a, *in.b); break;
        case Op::NotEqual: *in.out = OpNotEqual(*in.a, *in.b); break;
        case Op::Greater: *in.out = OpGreater(*in.a, *in.b); break;
        case Op::Less: *in.out = OpLess(*in.a, *in.b); break;
        case Op::Not: *in.out = OpNot(*in.a); break;
        case Op::Abs: *in.out = FuncAbs(*in.a); break;
        case Op::Acos: *in.out = FuncAcos(*in.a); break;
        case Op::Asin: *in.out = FuncAsin(*in.a); break;
        case Op::Atan: *in.out = FuncAtan(*in.a); break;
        case Op::Cos: *in.out = FuncCos(*in.a); break;
        case Op::Exp: *in.out = FuncExp(*in.a); break;
        case Op::Int: *in.out = FuncInt(*in.a); break;
        case Op::Ln: *in.out = FuncLn(*in.a); break;
        case Op::Log: *in.out = FuncLog(*in.a); break;
        case Op::Sin: *in.out = FuncSin(*in.a); break;
        case Op::Sqrt: *in.out = FuncSqrt(*in.a); break;
        case Op::Tan: *in.out = FuncTan(*in.a); break;
        case Op::Dist: *in.out = FuncDist(*in.a, *in.b); break;
        case Op::Dist3D: *in.out = FuncDist3D(*in.a, *in.b, *in.c); break;
        case Op::Max: *in.out = FuncMax(*in.a, *in.b); break;
        case Op::Min: *in.out = FuncMin(*in.a, *in.b); break;
        case Op::Select: *in.out = FuncIf(*in.a, *in.b, *in.c); break;
        case Op::Copy: *in.out = *in.a; break;
        case Op::Live: *in.out = static_cast<ObjCalcValueNode*>(in.node)->Value(); break;
        case Op::TakeArgument: static_cast<ObjCalcCallNode*>(in.node)->TakeArgument(in.argument, *in.a); break;
        case Op::CallResult: *in.out = static_cast<ObjCalcCallNode*>(in.node)->Result(); break;
        case Op::Rnd: *in.out = FuncRnd(NextExpressionRandom(), *in.a); break;
        case Op::Spawn: {
            double arguments[kSpawnArgumentCount];
            std::copy(in.a, in.a + kSpawnArgumentCount, arguments);
            *in.out = SpawnFromExpression(arguments);
            break;
        }
        case Op::IfSave: *in.out = IfBranchSuppressed; break;
        case Op::IfThen:
            IfBranchSuppressed = static_cast<uint8_t>(static_cast<uint8_t>(*in.b) | (IsTrueValue(*in.a) ? 0 : 1));
            break;
        case Op::IfElse:
            IfBranchSuppressed = static_cast<uint8_t>(static_cast<uint8_t>(*in.b) | (IsTrueValue(*in.a) ? 1 : 0));
            break;
        case Op::IfRestore: IfBranchSuppressed = static_cast<uint8_t>(*in.b); break;
        }
    }
    return *result_;
}
