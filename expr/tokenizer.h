#pragma once
// Cuts expression text into tokens:
// - a number: digits and "." ("1.2.3" and "." are numbers too), then optionally "E" or
//   "e", and after it optionally one of "0123456789+-" followed by digits;
// - one of the one-character tokens + - / * ^ ( ) = # > < & | , !
// - a name: "_", a letter or "$", then "_", letters and digits ("$" only starts a name);
// - every other character (blanks, tabs, ";", quotes, "[") is skipped.
// Tokens have no length limit.

#include <string>
#include <string_view>

class ExpressionTokenizer {
public:
    explicit ExpressionTokenizer(std::string_view text) : text_(text) {}

    // The next token into token; false when the text is used up.
    bool Next(std::string& token);

    // A name token has been read.
    bool NameSeen() const { return nameSeen_; }

private:
    std::string_view text_;
    size_t position_ = 0;
    bool nameSeen_ = false;
};
