#include "expr/expression_cache.h"

#include "expr/symbol_table.h"

double ExpressionCache::Evaluate(const std::string& text) {
    if (generation_ != SystemCalcTable.Generation()) {
        lines_.clear();
        generation_ = SystemCalcTable.Generation();
    }
    // A plain number is its own value: neither built nor kept.
    double number = 0.0;
    if (SystemCalcTable.PlainNumberValue(text, &number)) return number;
    auto found = lines_.find(text);
    if (found != lines_.end()) return found->second->Evaluate();

    auto line = std::make_unique<MathLine>(text);
    const double value = line->Evaluate();
    // Kept only when building and evaluating it left every name bound as it was.
    if (line->AllTokensKnown() && lines_.size() < kCapacity && generation_ == SystemCalcTable.Generation())
        lines_.emplace(text, std::move(line));
    return value;
}
