/*
 * Checks number parsing and formatting, line splitting, ASCII case handling and the conversions
 * between UTF-8, code page 1252 and UTF-16. The cases concentrate on malformed input, limits and
 * independence from the process locale. One test changes that locale, which is shared by the whole
 * process, and has to restore it before it ends.
 */
#include "platform/system/text.h"
#include "platform/system/text_encoding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

TEST(Text, ParseDoubleFollowsCLocaleAtof) {
    // Parsing stops at the first character that does not fit, so "1,5" gives 1, and text without a
    // number gives 0. Hexadecimal is accepted. The "-0" row cannot tell the sign of the result,
    // because -0.0 compares equal to 0.0.
    struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.5", 1.5},     {"  -2.25xyz", -2.25}, {"+3", 3.0},  {"1e3", 1000.0}, {".5", 0.5},
        {"abc", 0.0},     {"", 0.0},             {"0x10", 16.0}, {"1,5", 1.0},  {"-0", 0.0},
        {"\t7", 7.0},     {"1e-400", 0.0},
    };
    for (auto& c : cases) EXPECT_EQ(ParseDouble(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(ParseDouble("1e999")));
    // NaN is unequal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(ParseDouble("nan")));
}

TEST(Text, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(ParseDouble("1.5"), 1.5);
    EXPECT_EQ(FormatFixed(1.5), "1.500000");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Text, ParseIntSaturates) {
    EXPECT_EQ(ParseInt("12"), 12);
    EXPECT_EQ(ParseInt(" -7x"), -7);
    EXPECT_EQ(ParseInt("99999999999999999999"), INT32_MAX);
    EXPECT_EQ(ParseInt("-99999999999999999999"), INT32_MIN);
    EXPECT_EQ(ParseInt("x"), 0);
}

TEST(Text, FormatFixedIsPrintfPercentF) {
    EXPECT_EQ(FormatFixed(0.1), "0.100000");
    EXPECT_EQ(FormatFixed(-2.5, 2), "-2.50");
    // 1e300 has 301 digits before the point; the point and six decimals make 308, so a short fixed
    // buffer would cut it.
    EXPECT_EQ(FormatFixed(1e300).size(), 308u);
    EXPECT_EQ(FormatFixed(2.0000005), "2.000001");  // ties round as printf does: by the exact binary value
}

TEST(Text, SplitLinesHandlesEveryLineEnd) {
    EXPECT_EQ(SplitLines("a\nb\r\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A line end at the very end of the text adds no empty last line, while an empty line in the
    // middle is kept.
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitLines("").empty());
}

TEST(Text, CaseInsensitiveHelpers) {
    EXPECT_TRUE(EqualsNoCase("Models", "mODELS"));
    EXPECT_FALSE(EqualsNoCase("Models", "Model"));
    EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));  // only ASCII folds
    EXPECT_EQ(ToLowerAscii("AbC1"), "abc1");
    EXPECT_EQ(TrimBlanks(" \t x y \r\n"), "x y");
}

TEST(TextEncoding, Cp1252RoundTripsThroughUtf8) {
    // Starts at 1 to leave out the terminator. The range includes the bytes to which code page
    // 1252 assigns no character; they must survive the round trip as well.
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");     // not in the code page
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");          // cut sequence
}

TEST(TextEncoding, AnsiToWideStopsAtTheLimit) {
    char16_t wide[8];
    for (auto& c : wide) c = u'#';
    // The limit counts the terminator: 5 leaves room for four characters.
    AnsiToWide(wide, "0123456789", 5);
    EXPECT_EQ(std::u16string(wide), u"0123");
    char narrow[16];
    WideToAnsi(narrow, u"h\u00e9llo", -1);
    EXPECT_STREQ(narrow, "h\xe9llo");
    AnsiToWide(nullptr, "x", 4);  // nothing happens
    TextToWide(wide, nullptr, 4);
}

}  // namespace
