// Where a text that may have been cut short ends, and the message that says a file is
// incomplete.

#include "expr/incomplete_file.h"

#include <gtest/gtest.h>

namespace {

TEST(IncompleteFile, TheEndOfATextIsFoundAsTheProfileReaderCountsLines) {
    const struct {
        const char* name;
        std::string text;
        // False when the text is empty or its last character ends a line. The line number then
        // stays on the last line that has text, and no key or open expression is reported, even
        // for "K=(1".
        bool insideALine;
        size_t line;
        const char* section;
        const char* key;
        // Set by an unclosed bracket or by an operator or comma at the end. A shortened name such
        // as _AngleOfAtta looks like a whole value, so it stays false there.
        bool insideExpression;
        // The text of a last line without "=", trimmed: a list entry or a key cut before its "=".
        // A section header cut before its "]" sets insideHeader instead and leaves the previous
        // section in force.
        const char* lineName = "";
        bool insideHeader = false;
    } cases[] = {
        {"empty", "", false, 1, "", "", false},
        // A text that ends with its line end stops inside no line: its last line gives nothing.
        {"line end last", "[A]\nK=1\n", false, 2, "A", "", false},
        {"CR last", "[A]\rK=(1\r", false, 2, "A", "", false},
        {"a whole value", "[A]\nK=1", true, 2, "A", "K", false},
        {"CRLF and lone CR count once", "[A]\r\n\rK=1\r\n[ B ]\rK=(2", true, 5, "B", "K", true},
        {"an open bracket", "[Wing]\nCoeffOfDrag=0.02+(0.0002*(_AngleOfAttack^2)", true, 2, "Wing", "CoeffOfDrag", true},
        {"brackets closed", "[Wing]\nCoeffOfDrag=0.02+(0.0002*(_AngleOfAttack^2))", true, 2, "Wing", "CoeffOfDrag", false},
        {"an operator last", "[F]\nValue=_Throttle*", true, 2, "F", "Value", true},
        {"a comma last", "[F]\nValue=max(1, 2) + min(3,", true, 2, "F", "Value", true},
        {"a name cut", "[F]\nValue=_AngleOfAtta", true, 2, "F", "Value", false},
        {"a list line", "[Masses]\nMotor\nBatt", true, 3, "Masses", "", false, "Batt"},
        {"a key cut before its =", "[Motor]\n  PositionX=1\n  Val ", true, 3, "Motor", "", false, "Val"},
        {"a header", "[Masses]\nMotor\n[Motor]", true, 3, "Motor", "", false},
        {"a header cut", "[Main]\nA=1\n[Mot", true, 3, "Main", "", false, "", true},
        {"a comment", "[A]\nK=1\n; K=(1+", true, 3, "A", "", false},
        {"before any header", "K=(1", true, 1, "", "K", true},
        {"blanks around the key", "[A]\n  K  = 2*", true, 2, "A", "K", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EndsInsideALine(c.text), c.insideALine);
        const TextEnd end = EndOfText(c.text);
        EXPECT_EQ(end.line, c.line);
        EXPECT_EQ(end.section, c.section);
        EXPECT_EQ(end.key, c.key);
        EXPECT_EQ(end.insideExpression, c.insideExpression);
        EXPECT_EQ(end.name, c.lineName);
        EXPECT_EQ(end.insideHeader, c.insideHeader);
    }
}

TEST(IncompleteFile, TheMessageNamesTheFileAndTheFirstThingsMissing) {
    // The braces fill TextEnd by position: line, section, key, insideExpression, name,
    // insideHeader.
    EXPECT_EQ(DescribeEndOfText({152, "LeftWing", "CoeffOfDrag", true, "", false}),
              "it ends inside line 152 ([LeftWing] CoeffOfDrag), in the middle of an expression");
    EXPECT_EQ(DescribeEndOfText({3, "Masses", "", false, "", false}), "it ends inside line 3 ([Masses])");
    // Without a section the key is left out as well, so only the line number remains.
    EXPECT_EQ(DescribeEndOfText({1, "", "K", false, "", false}), "it ends inside line 1");
    EXPECT_EQ(DescribeEndOfText({9, "Fin", "", false, "CoeffOfDr", false}), "it ends inside line 9 ([Fin] CoeffOfDr)");
    EXPECT_EQ(DescribeEndOfText({4, "Main", "", false, "", true}),
              "it ends inside line 4 ([Main]), inside a section header");

    EXPECT_EQ(IncompleteFileText("Model", "/m/a.3dm", {"one", "two"}),
              "Model /m/a.3dm is incomplete (is the file cut short?):\n- one\n- two");
    // Seven entries pass the limit of five that are listed; the other 7 - 5 = 2 are only counted
    // in the last line.
    const std::vector<std::string> seven = {"1", "2", "3", "4", "5", "6", "7"};
    EXPECT_EQ(IncompleteFileText("Scene", "s.sce", seven),
              "Scene s.sce is incomplete (is the file cut short?):\n- 1\n- 2\n- 3\n- 4\n- 5\n- and 2 more");
}

}  // namespace
