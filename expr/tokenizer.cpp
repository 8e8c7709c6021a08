/*
 * Cuts the text in one forward pass. A call to Next resumes at position_, picks the kind of token
 * from its first character alone, runs on as far as that kind allows and copies the stretch out.
 * position_ never moves back, so one tokenizer reads its text once.
 */
#include "expr/tokenizer.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNumberCharacter(char c) { return IsDigit(c) || c == '.'; }
bool IsExponentStart(char c) { return IsDigit(c) || c == '+' || c == '-'; }
bool IsSingleToken(char c) {
    switch (c) {
    case '+': case '-': case '/': case '*': case '^': case '(': case ')': case '=':
    case '#': case '>': case '<': case '&': case '|': case ',': case '!':
        return true;
    default:
        return false;
    }
}
bool IsNameStart(char c) { return c == '_' || c == '$' || IsLetter(c); }
bool IsNameBody(char c) { return c == '_' || IsLetter(c) || IsDigit(c); }

}  // namespace

bool ExpressionTokenizer::Next(std::string& token) {
    const size_t length = text_.size();
    // Past the end this gives '\0', which no character class accepts, so the inner loops stop
    // there without a length check of their own.
    auto at = [&](size_t i) { return i < length ? text_[i] : '\0'; };
    while (position_ < length) {
        const char c = text_[position_];
        const size_t start = position_;
        if (IsNumberCharacter(c)) {
            while (IsNumberCharacter(at(position_))) ++position_;
            if (at(position_) == 'E' || at(position_) == 'e') {
                ++position_;
                // The exponent digits are optional: "2e+5" is one token, while "2ex" gives "2e"
                // and then "x".
                if (position_ < length && IsExponentStart(text_[position_])) {
                    ++position_;
                    while (IsDigit(at(position_))) ++position_;
                }
            }
        } else if (IsSingleToken(c)) {
            ++position_;
        } else if (IsNameStart(c)) {
            nameSeen_ = true;
            ++position_;
            while (IsNameBody(at(position_))) ++position_;
        } else {
            ++position_;
            continue;
        }
        token.assign(text_.substr(start, position_ - start));
        return true;
    }
    return false;
}
