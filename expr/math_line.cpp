/*
 * Binds an expression's tokens to nodes once and then evaluates them as often as asked. The
 * constructor fills nodes_, decides constant_ from them and builds flat_ only for expressions that
 * are not constant. Evaluate then returns the kept value, runs the flat form or falls back to
 * Walk.
 */
#include "expr/math_line.h"

#include "expr/symbol_table.h"
#include "expr/tokenizer.h"

namespace {

// Nodes whose result depends on nothing but the constants beside them.
bool IsPureNode(const ObjCalc* node) {
    switch (node->Kind()) {
    case NodeKind::Constant:
    case NodeKind::Plus:
    case NodeKind::Minus:
    case NodeKind::Multiply:
    case NodeKind::Divide:
    case NodeKind::Power:
    case NodeKind::Equal:
    case NodeKind::NotEqual:
    case NodeKind::Greater:
    case NodeKind::Less:
    case NodeKind::Not:
    case NodeKind::OpenBracket:
    case NodeKind::CloseBracket:
    case NodeKind::Comma:
        return true;
    default:
        return false;
    }
}

}  // namespace

MathLine::MathLine(std::string text, std::string context) : text_(std::move(text)), context_(std::move(context)) {
    ExpressionTokenizer tokenizer(text_);
    std::string token;
    while (tokenizer.Next(token)) {
        if (token[0] == '$') token += context_;
        bool reported = false;
        std::shared_ptr<ObjCalc> node = SystemCalcTable.Lookup(token, &reported);
        if (reported) allTokensKnown_ = false;
        // Lookup came first, so an unknown token number 513 has already cleared allTokensKnown_.
        if (nodes_.size() >= static_cast<size_t>(kMaxNodes)) break;
        nodes_.push_back(node.get());
        heldNodes_.push_back(std::move(node));
    }

    // A name may bind to a Constant node, as an unknown one does, so the node kinds alone cannot
    // prove the text constant.
    constant_ = !tokenizer.NameSeen();
    for (const ObjCalc* node : nodes_)
        if (!IsPureNode(node)) constant_ = false;
    if (!constant_) flat_.Build(NodeList{nodes_.data(), NodeCount()});
}

double MathLine::Walk() {
    const NodeList list{nodes_.data(), NodeCount()};
    double value = 0.0;
    int32_t position = 0;
    while (position < list.count) value = EvaluateNodeAt(list, position, value, list.count);
    return value;
}

double MathLine::EvaluateByNodes() {
    if (constant_ && evaluated_) return cachedValue_;
    return Remember(Walk());
}

double MathLine::Evaluate() {
    if (constant_ && evaluated_) return cachedValue_;
    // A live node can lead back here during Run, whose intermediate results lie in the shared
    // values_; Walk keeps its running value in locals.
    if (!flat_.Ready() || running_) return Remember(Walk());
    // Only an expression of constants keeps its value, and those have no flat form.
    running_ = true;
    const double value = flat_.Run();
    running_ = false;
    return value;
}
