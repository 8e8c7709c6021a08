// Cutting expression text into tokens.

#include "expr/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects tokens until Next returns false. The name flag is read only after that, so it covers
// the whole text.
std::vector<std::string> Tokens(const std::string& text, bool* nameSeen = nullptr) {
    ExpressionTokenizer tokenizer(text);
    std::vector<std::string> tokens;
    std::string token;
    while (tokenizer.Next(token)) tokens.push_back(token);
    if (nameSeen) *nameSeen = tokenizer.NameSeen();
    return tokens;
}

struct TokenCase {
    const char* text;
    std::vector<std::string> tokens;
    // True when the text holds a name or a "$" token, false when it holds only numbers, operators
    // or skipped characters.
    bool nameSeen;
};

// A number takes digits and points, then at most one exponent letter with an optional sign and
// digits, even if nothing follows the letter. After the exponent neither a second letter nor a
// point fits, so "1e5e5" splits into "1e5" and "e5", and "1e5.5" into "1e5" and ".5".
TEST(ExpressionTokenizer, CutsTextIntoTokens) {
    const TokenCase cases[] = {
        {"2x", {"2", "x"}, true},
        {"1.5e-3", {"1.5e-3"}, false},
        {"2E", {"2E"}, false},
        {"3exx", {"3e", "xx"}, true},
        {"1e5e5", {"1e5", "e5"}, true},
        {"1E+", {"1E+"}, false},
        {"1e-x", {"1e-", "x"}, true},
        {"1 0", {"1", "0"}, false},
        {"1;2", {"1", "2"}, false},
        {"", {}, false},
        {"   \t;\"[]", {}, false},
        {"x$", {"x", "$"}, true},
        {"a$b", {"a", "$b"}, true},
        {"$1", {"$1"}, true},
        {"$1Lift", {"$1Lift"}, true},
        {"1.2.3", {"1.2.3"}, false},
        {".", {"."}, false},
        {"..5", {"..5"}, false},
        {"+-/*^()=#><&|,!", {"+", "-", "/", "*", "^", "(", ")", "=", "#", ">", "<", "&", "|", ",", "!"}, false},
        {"if(_SpeedX>10,1,0)", {"if", "(", "_SpeedX", ">", "10", ",", "1", ",", "0", ")"}, true},
        {"_a1_B2 x9", {"_a1_B2", "x9"}, true},
        {"9x9", {"9", "x9"}, true},
        {"1e5.5", {"1e5", ".5"}, false},
        {"5@6", {"5", "6"}, false},
    };
    for (const TokenCase& c : cases) {
        bool nameSeen = false;
        EXPECT_EQ(Tokens(c.text, &nameSeen), c.tokens) << c.text;
        EXPECT_EQ(nameSeen, c.nameSeen) << c.text;
    }
}

// Tokens of 300 characters must come through uncut, whether name or number.
TEST(ExpressionTokenizer, KeepsLongTokensWhole) {
    const std::string name(300, 'n');
    const std::string number(300, '7');
    EXPECT_EQ(Tokens(name + "+" + number), (std::vector<std::string>{name, "+", number}));
}

TEST(ExpressionTokenizer, SkipsBytesOutsideEveryClass) {
    // The explicit length of 5 keeps the zero byte and what follows it, since a plain literal
    // would end there. The literal is split before the 3 so that the digit does not become part of
    // the hex escape.
    EXPECT_EQ(Tokens(std::string("1\0002\xff" "3", 5)), (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
