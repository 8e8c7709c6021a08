#pragma once
// The expressions of one load that reads the same few texts for many entries (a scene's
// spawn list): each text is built once and evaluated again wherever it stands.
//
// A built expression holds no state of the entry it was read for: every node it is bound
// to reads its value, instance, generator or scene when it is evaluated (user variables the
// current instance, "rnd" the generator, "spawn" the current scene). Evaluating a kept
// expression therefore gives what building the text afresh and evaluating it gives, as
// long as each name binds to the same node: the cache forgets everything when the symbol
// table changes (SysObjectCalcTable::Generation). It is meant to live for one load, while
// no owner of registered nodes goes away.
//
// A text with an unknown token is not kept: built afresh at each occurrence, it shows its
// "Syntax Error" message each time. A plain number ("12", "0.5") is read as the symbol
// table reads it, without building an expression or entering it in the table. At most
// kCapacity texts are kept; texts beyond are built afresh each time. Main thread only.

#include "expr/math_line.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class ExpressionCache {
public:
    static constexpr size_t kCapacity = 1024;

    // The value of the text, as MathLine(text).Evaluate() gives it.
    double Evaluate(const std::string& text);

    size_t Size() const { return lines_.size(); }

private:
    std::unordered_map<std::string, std::unique_ptr<MathLine>> lines_;
    uint64_t generation_ = 0;
};
