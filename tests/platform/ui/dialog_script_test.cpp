/*
 * Checks the scripted answers that stand in for a user when dialogs come up. A line is parsed into
 * an answer with kind, title, result and named fields; a script holds several of them and gives
 * out the first that matches a dialog. Answers are used up unless marked as repeating, and dialogs
 * without an answer are recorded, so the order of the Take calls matters for the later counts.
 */
#include "platform/ui/dialog_script.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogScript, ParsesAnswerLines) {
    ScriptedAnswer answer;
    std::string error;
    // Quotes keep blanks inside a title or a value. The after setting lands in showFrames, while
    // path and x stay named fields, for which FieldOr supplies the fallback when one is absent.
    ASSERT_TRUE(ParseScriptedAnswer(R"(answer file "Open Scene" ok after=3 path="scenes/my field.sce" x=1)", answer, error))
        << error;
    EXPECT_EQ(answer.kind, "file");
    EXPECT_EQ(answer.title, "Open Scene");
    EXPECT_EQ(answer.result, DialogOk);
    EXPECT_EQ(answer.showFrames, 3);
    EXPECT_FALSE(answer.repeat);
    EXPECT_EQ(answer.FieldOr("path", ""), "scenes/my field.sce");
    EXPECT_EQ(answer.FieldOr("x", ""), "1");
    EXPECT_EQ(answer.FieldOr("y", "none"), "none");

    ASSERT_TRUE(ParseScriptedAnswer(R"(answer * * YES repeat text="say \"hi\" \\ there")", answer, error));
    EXPECT_EQ(answer.result, DialogYes);
    EXPECT_TRUE(answer.repeat);
    EXPECT_EQ(answer.FieldOr("text", ""), R"(say "hi" \ there)");
    // A result may also be given as a number, here 7; zero is refused in the table of bad lines
    // below.
    ASSERT_TRUE(ParseScriptedAnswer("answer dialog Port 7", answer, error));
    EXPECT_EQ(answer.result, 7);
}

TEST(DialogScript, RefusesBadLines) {
    const char* bad[] = {
        "answer",
        "answer message Title",
        "answer message Title maybe",
        "answer message Title 0",
        "answer message \"Title ok",
        "answer message Title ok after=-1",
        "answer message Title ok after=x",
        "answer message Title ok after=100001",
        "answer message Title ok =value",
        "answer message Title ok loose",
        "click 10 20",
    };
    for (const char* line : bad) {
        ScriptedAnswer answer;
        std::string error;
        EXPECT_FALSE(ParseScriptedAnswer(line, answer, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(DialogScript, MatchesInOrderConsumesAndLogsUnexpectedDialogs) {
    DialogScript script;
    std::string error;
    // The comment and the frames line are passed over without an error, so three answers remain
    // from five lines. One of the lines ends with a carriage return as well.
    ASSERT_TRUE(script.AddLines("# answers\r\nframes 10\nanswer question \"Re-Initialize Scene SpeedList\" yes\n"
                                "answer message * ok repeat\nanswer question * no\n",
                                error))
        << error;
    EXPECT_EQ(script.Remaining(), 3u);

    auto first = script.Take("question", "Re-Initialize Scene SpeedList");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->result, DialogYes);
    // The exact answer was used up by the first call, so the same question now falls through to
    // the wildcard entry and gets No.
    auto second = script.Take("question", "Re-Initialize Scene SpeedList");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->result, DialogNo);
    EXPECT_FALSE(script.Take("question", "Anything"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(script.Take("message", "Volantis", "text"));
    EXPECT_FALSE(script.Take("file", "Open"));
    // The repeating message answer is still there after three uses.
    EXPECT_EQ(script.Remaining(), 1u);

    auto unexpected = script.Unexpected();
    ASSERT_EQ(unexpected.size(), 2u);
    EXPECT_EQ(unexpected[0].kind, "question");
    EXPECT_EQ(unexpected[1].title, "Open");
    // The log has one entry per Take call, answered or not: three questions, three messages and
    // one file dialog. Index 3 is therefore the first message.
    EXPECT_EQ(script.Log().size(), 7u);
    EXPECT_EQ(script.Log()[3].text, "text");

    EXPECT_FALSE(script.AddLines("answer message\n", error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
}

}  // namespace
