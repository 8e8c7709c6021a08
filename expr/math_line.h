#pragma once
// One expression as written in a data file. It is built once: the text is cut into tokens
// (tokenizer.h) and every token is bound at once, through the symbol table, to its node.
// Evaluating it walks the bound nodes from left to right (node.h); no text is looked at
// again. A text without any name token whose nodes are all constants, operators, brackets
// and commas is computed once and its value kept.
//
// A token starting with "$" has the context appended before it is bound (model functions
// pass their name, so $1 binds to that function's first parameter). Unknown names bind to
// the constant 0.0 after a "Syntax Error" message each. At most kMaxNodes tokens are bound;
// the rest of the text is ignored (the first dropped token is still looked up).
//
// The expression holds its nodes (shared ownership), so it never reaches a deleted node.
// Evaluate runs the flat form (flat_expression.h) when the nodes allow one, else the node
// walk; both give the same bits. Main thread only.

#include "expr/flat_expression.h"
#include "expr/node.h"

#include <memory>
#include <string>
#include <vector>

class MathLine {
public:
    static constexpr int32_t kMaxNodes = 512;

    explicit MathLine(std::string text, std::string context = {});
    virtual ~MathLine() = default;
    MathLine(const MathLine&) = delete;
    MathLine& operator=(const MathLine&) = delete;

    double Evaluate();
    // The node walk itself, node by node through Evaluate of each node.
    double EvaluateByNodes();

    const std::string& Text() const { return text_; }
    const std::string& Context() const { return context_; }
    int32_t NodeCount() const { return static_cast<int32_t>(nodes_.size()); }
    ObjCalc* NodeAt(int32_t index) const { return nodes_[static_cast<size_t>(index)]; }
    bool IsConstant() const { return constant_; }
    // Every token was bound without a "Syntax Error" message.
    bool AllTokensKnown() const { return allTokensKnown_; }
    bool HasFlatForm() const { return flat_.Ready(); }
    size_t FlatInstructionCount() const { return flat_.InstructionCount(); }

private:
    double Walk();
    double Remember(double value) {
        evaluated_ = true;
        cachedValue_ = value;
        return value;
    }

    std::string text_;
    std::string context_;
    std::vector<std::shared_ptr<ObjCalc>> heldNodes_;
    std::vector<ObjCalc*> nodes_;
    bool constant_ = true;
    bool allTokensKnown_ = true;
    bool evaluated_ = false;
    bool running_ = false;
    double cachedValue_ = 0.0;
    FlatExpression flat_;
};
