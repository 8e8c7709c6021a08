#pragma once
// How components read their keys: every key from the component's own section of its data
// file (values of at most 1999 characters, a default text for every key); expression keys
// become MathLine objects built with an empty context and owned by the component.

#include "expr/component.h"
#include "expr/math_line.h"
#include "platform/math/math3d.h"

#include <memory>
#include <string>
#include <string_view>

std::string ReadComponentText(const BaseComponent& component, std::string_view key, std::string_view defaultText);

std::unique_ptr<MathLine> ReadComponentExpression(const BaseComponent& component, std::string_view key,
                                                  std::string_view defaultText);

// The value of an expression narrowed to a float (a double beyond the float range becomes
// an infinity).
inline float EvaluateAsFloat(MathLine& line) { return static_cast<float>(line.Evaluate()); }

// Three expression keys that make one vector: <prefix>X, <prefix>Y and <prefix>Z.
struct VectorExpression {
    std::unique_ptr<MathLine> x, y, z;

    // x, then y, then z, each narrowed to a float.
    Vector3 Evaluate() const { return {EvaluateAsFloat(*x), EvaluateAsFloat(*y), EvaluateAsFloat(*z)}; }
};

VectorExpression ReadComponentVector(const BaseComponent& component, std::string_view prefix,
                                     std::string_view defaultText = "0.0");
