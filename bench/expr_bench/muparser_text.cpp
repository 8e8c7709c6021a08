/*
 * Rewrites an expression as muparser text that computes in the same order. ToMuparserText splits
 * the text into tokens, and Translator walks them from left to right, carrying the text of the
 * value so far and wrapping each operation in brackets, so muparser's own precedence never decides
 * anything. An unknown token marks the whole translation as failed, and the caller gets an empty
 * string.
 */
#include "muparser_text.h"

#include "expr/tokenizer.h"
#include "platform/system/text.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Built-ins: keyword -> (callback name, argument count).
const std::map<std::string, std::pair<std::string, int>> kFunctions = {
    {"abs", {"abs", 1}},     {"sqrt", {"sqrt", 1}},   {"exp", {"exp", 1}},     {"sin", {"dsin", 1}},
    {"cos", {"dcos", 1}},    {"tan", {"dtan", 1}},    {"asin", {"dasin", 1}},  {"acos", {"dacos", 1}},
    {"atan", {"datan", 1}},  {"ln", {"dln", 1}},      {"log", {"dlog", 1}},    {"int", {"dint", 1}},
    {"max", {"max", 2}},     {"min", {"min", 2}},     {"dist", {"dist", 2}},   {"dist3d", {"dist3d", 3}},
    {"if", {"vif", 3}},
};

const std::map<std::string, std::string> kOperators = {
    {"+", "+"}, {"-", "-"}, {"*", "*"}, {"/", "/"}, {"^", "^"}, {"=", "=="}, {"#", "!="}, {">", ">"}, {"<", "<"},
};

class Translator {
public:
    explicit Translator(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}

    // Each Walk moves position on by at least one, so the loop ends. No tokens at all give "0".
    std::string Run() {
        int position = 0;
        std::string value = "0";
        const int count = static_cast<int>(tokens_.size());
        while (position < count) value = Walk(position, value, count);
        return failed_ ? std::string() : value;
    }

private:
    // Finds the comma or closing bracket that ends the argument opened at index, skipping nested
    // brackets. In ( 2 , ( 3 ) ) index 0 gives 2 and index 2 gives 6.
    int Stop(int index, int end) const {
        int depth = 0;
        for (int scan = index + 1; scan < end; ++scan) {
            const std::string& t = tokens_[static_cast<size_t>(scan)];
            if (t == "(") {
                ++depth;
            } else if (t == ")") {
                if (depth == 0) return scan;
                --depth;
            } else if (t == "," && depth == 0) {
                return scan;
            }
        }
        return end;
    }

    std::string Walk(int& position, const std::string& running, int end) {
        // A missing operand reads as 0: "3+" becomes (3+0).
        if (position >= static_cast<int>(tokens_.size())) {
            ++position;
            return "0";
        }
        const std::string token = tokens_[static_cast<size_t>(position)];
        const char first = token[0];
        if ((first >= '0' && first <= '9') || first == '.') {
            ++position;
            char text[40];
            // Seventeen significant digits read back as the same double; 0.1 is written as
            // 0.10000000000000001.
            std::snprintf(text, sizeof text, "%.17g", ParseDouble(token));
            return text;
        }
        if (first == '_') {
            ++position;
            return token;
        }
        if (auto op = kOperators.find(token); op != kOperators.end()) {
            ++position;
            // The right side is a single Walk, so 2+3*4 becomes ((2+3)*4).
            return "(" + running + op->second + Walk(position, "0", end) + ")";
        }
        if (token == "!") {
            ++position;
            return "vnot(" + Walk(position, "0", end) + ")";
        }
        // A comma opens the next argument just as a bracket opens the first. The closing token is
        // left for the caller.
        if (token == "(" || token == ",") {
            const int stop = std::min(Stop(position, static_cast<int>(tokens_.size())), end);
            ++position;
            std::string value = "0";
            while (position < stop) value = Walk(position, value, stop);
            return value;
        }
        if (token == ")") {
            ++position;
            return running;
        }
        if (auto function = kFunctions.find(token); function != kFunctions.end()) {
            ++position;
            std::string call = function->second.first + "(";
            for (int i = 0; i < function->second.second; ++i) call += (i ? "," : "") + Walk(position, "0", end);
            // Steps over the closing bracket at which the last argument stopped.
            ++position;
            return call + ")";
        }
        // The walk goes on with a placeholder; Run discards the text.
        failed_ = true;
        ++position;
        return "0";
    }

    std::vector<std::string> tokens_;
    bool failed_ = false;
};

}  // namespace

std::string ToMuparserText(const std::string& expression) {
    std::vector<std::string> tokens;
    ExpressionTokenizer tokenizer(expression);
    std::string token;
    while (tokenizer.Next(token)) tokens.push_back(token);
    return Translator(std::move(tokens)).Run();
}
