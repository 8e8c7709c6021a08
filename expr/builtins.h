#pragma once
// The nineteen built-in functions. Each reads its arguments itself: it steps past its
// keyword, calls the node at the position once per argument (the "(" for the first, each
// "," for the next) with a running value of 0.0 and its own end, steps past the closing ")"
// and returns its result. The argument count is fixed per function; the tokens stepped
// over are never looked at. The arithmetic is in node_math.h.

#include "expr/node.h"

#include <cstdint>

// Set while "if" evaluates the branch it will not return; "spawn" creates nothing then.
// An "if" inside a suppressed branch keeps it suppressed: each "if" restores the state it
// found when it ends.
extern uint8_t IfBranchSuppressed;

#define VL_DECLARE_BUILTIN(Class)                                                              \
    class Class final : public ObjCalc {                                                       \
    public:                                                                                    \
        Class();                                                                               \
        double Evaluate(const NodeList& list, int32_t& position, double runningValue,          \
                        int32_t end) override;                                                 \
    };

VL_DECLARE_BUILTIN(ObjCalcBFuncAbs)     // abs(a)
VL_DECLARE_BUILTIN(ObjCalcBFuncAcos)    // acos(a x DegreeFactor), radians
VL_DECLARE_BUILTIN(ObjCalcBFuncAsin)    // asin(a x DegreeFactor), radians
VL_DECLARE_BUILTIN(ObjCalcBFuncAtan)    // atan(a x DegreeFactor), radians
VL_DECLARE_BUILTIN(ObjCalcBFuncCos)     // cos(a degrees)
VL_DECLARE_BUILTIN(ObjCalcBFuncDist)    // dist(a, b)
VL_DECLARE_BUILTIN(ObjCalcBFuncDist3D)  // dist3d(a, b, c)
VL_DECLARE_BUILTIN(ObjCalcBFuncExp)     // exp(a)
VL_DECLARE_BUILTIN(ObjCalcBFuncIf)      // if(c, t, e): both branches evaluated
VL_DECLARE_BUILTIN(ObjCalcBFuncInt)     // int(a x DegreeFactor)
VL_DECLARE_BUILTIN(ObjCalcBFuncLn)      // ln(a x DegreeFactor)
VL_DECLARE_BUILTIN(ObjCalcBFuncLog)     // log10(a x DegreeFactor)
VL_DECLARE_BUILTIN(ObjCalcBFuncMax)     // max(a, b)
VL_DECLARE_BUILTIN(ObjCalcBFuncMin)     // min(a, b)
VL_DECLARE_BUILTIN(ObjCalcBFuncRnd)     // rnd(a): a x r / 32767
VL_DECLARE_BUILTIN(ObjCalcBFuncSin)     // sin(a degrees)
VL_DECLARE_BUILTIN(ObjCalcBFuncSpawn)   // spawn(13 numbers): 1.0, see spawn.h
VL_DECLARE_BUILTIN(ObjCalcBFuncSqrt)    // sqrt(a)
VL_DECLARE_BUILTIN(ObjCalcBFuncTan)     // tan(a degrees)

#undef VL_DECLARE_BUILTIN
