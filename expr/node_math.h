#pragma once
// The arithmetic of the operators and built-in functions, shared by the node walk and the
// flat form so that both compute bit for bit the same.
//
// Comparisons follow one rule for a NaN operand: unordered counts as both "less" and
// "equal" (as "max", "min" and "if" read it). So NaN=x, NaN<x and !NaN give 1.0; NaN#x and
// NaN>x give 0.0; "if" with a NaN condition takes its third argument.

#include <cmath>
#include <cstdint>

// pi/180 in single precision, widened: the angle factor of the model files.
constexpr double DegreeFactor = 0.01745329238474369;

// Truth of a condition: a NaN counts as equal to 0.
inline bool IsTrueValue(double c) { return c < 0.0 || c > 0.0; }

inline double OpPlus(double a, double b) { return a + b; }
inline double OpMinus(double a, double b) { return a - b; }
inline double OpMultiply(double a, double b) { return a * b; }
inline double OpDivide(double a, double b) { return a / b; }
inline double OpPower(double a, double b) { return std::pow(a, b); }
inline double OpEqual(double a, double b) { return (a < b || a > b) ? 0.0 : 1.0; }
inline double OpNotEqual(double a, double b) { return (a < b || a > b) ? 1.0 : 0.0; }
inline double OpGreater(double a, double b) { return a > b ? 1.0 : 0.0; }
inline double OpLess(double a, double b) { return a >= b ? 0.0 : 1.0; }
inline double OpNot(double b) { return IsTrueValue(b) ? 0.0 : 1.0; }

inline double FuncAbs(double a) { return std::fabs(a); }
inline double FuncAcos(double a) { return std::acos(a * DegreeFactor); }
inline double FuncAsin(double a) { return std::asin(a * DegreeFactor); }
inline double FuncAtan(double a) { return std::atan(a * DegreeFactor); }
inline double FuncCos(double a) { return std::cos(a * DegreeFactor); }
inline double FuncExp(double a) { return std::exp(a); }
inline double FuncLn(double a) { return std::log(a * DegreeFactor); }
inline double FuncLog(double a) { return std::log10(a * DegreeFactor); }
inline double FuncSin(double a) { return std::sin(a * DegreeFactor); }
inline double FuncSqrt(double a) { return std::sqrt(a); }
inline double FuncTan(double a) { return std::tan(a * DegreeFactor); }
inline double FuncDist(double a, double b) { return std::sqrt(a * a + b * b); }
inline double FuncDist3D(double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); }
// b when a is less than b (or unordered), else a.
inline double FuncMax(double a, double b) { return a >= b ? a : b; }
// a when a is less than or equal to b (or unordered), else b.
inline double FuncMin(double a, double b) { return a > b ? b : a; }
inline double FuncIf(double c, double t, double e) { return IsTrueValue(c) ? t : e; }

// a x DegreeFactor truncated toward zero; the low 32 bits as a signed number. A value that
// is not finite or does not fit 64 bits gives 0.
inline double FuncInt(double a) {
    const double v = a * DegreeFactor;
    if (!(std::fabs(v) < 9223372036854775808.0)) return 0.0;
    const auto whole = static_cast<int64_t>(v);
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole))));
}

// r / 32767 x a for a draw r of the expression generator (0..32767).
inline double FuncRnd(int32_t draw, double a) { return static_cast<double>(draw) / 32767.0 * a; }
