// The messages of one load: the first few about each file are shown as they come, the rest
// collected into one message per file when the load ends.

#include "expr/load_messages.h"
#include "expr/source_context.h"
#include "platform/system/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

class LoadMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetMessageSink(&messages); }
    void TearDown() override { SetMessageSink(previous_); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages()) texts.push_back(m.text);
        return texts;
    }

    CapturingMessageSink messages;

private:
    MessageSink* previous_ = nullptr;
};

void Say(const std::string& file, const std::string& text, const char* title = "Syntax Error") {
    const SourceContext where(file);
    ShowMessageBox(text, title);
}

TEST_F(LoadMessagesTest, TheFirstFewPerFileAreShownAndTheRestCollectedAtTheEnd) {
    {
        const LoadMessages load;
        for (int i = 1; i <= 5; ++i) Say("a.3dm", "A" + std::to_string(i) + "\nFile: a.3dm, line " + std::to_string(i));
        Say("b.3dm", "B1", "Model Definition Error");
        ShowMessageBox("about no file", "Other");
        ShowMessageBox("about no file", "Other");
        ShowMessageBox("about no file", "Other");
        ShowMessageBox("about no file", "Other");
        {
            // A model loaded by the scene: its messages count with the scene's load.
            const LoadMessages inner;
            Say("a.3dm", "A6", "Model Definition Error");
        }
        EXPECT_EQ(messages.Count(), 8u);  // nothing collected is shown before the load ends
    }
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "A1\nFile: a.3dm, line 1");
    EXPECT_EQ(texts[2], "A3\nFile: a.3dm, line 3");
    EXPECT_EQ(texts[3], "B1");
    EXPECT_EQ(texts[4], "about no file");
    EXPECT_EQ(texts[8], "... and 3 more messages for a.3dm:\nA4 - line 4\nA5 - line 5\nA6");
    EXPECT_EQ(messages.Messages()[8].title, "Syntax Error");  // the first collected one's

    // The next load counts afresh.
    messages.Clear();
    {
        const LoadMessages load;
        for (int i = 0; i < 4; ++i) Say("a.3dm", "again");
    }
    EXPECT_EQ(Texts(), (std::vector<std::string> {"again", "again", "again", "... and 1 more message for a.3dm:\nagain"}));
}

TEST_F(LoadMessagesTest, OnlyTheFirstCollectedAreListedEachOnOneLine) {
    {
        const LoadMessages load;
        for (size_t i = 0; i < kLoadMessagesShownPerFile + 181; ++i)
            Say("/models/m.3dm", "Token 'x' Undefined or Illegal\r\nFile: /models/m.3dm, line " + std::to_string(i) +
                                     " ([Main] Key)\n" + std::string(300, 'z'));
    }
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), kLoadMessagesShownPerFile + 1);
    const std::string& summary = shown.back().text;
    EXPECT_EQ(summary.rfind("... and 181 more messages for /models/m.3dm:\n", 0), 0u) << summary;
    // kLoadMessagesListed lines, each cut, then a mark that there were more.
    size_t lines = 0;
    for (size_t at = summary.find('\n'); at != std::string::npos; at = summary.find('\n', at + 1)) ++lines;
    EXPECT_EQ(lines, kLoadMessagesListed + 1);
    EXPECT_NE(summary.find("\nToken 'x' Undefined or Illegal - line 3 ([Main] Key) - zzz"), std::string::npos) << summary;
    EXPECT_EQ(summary.substr(summary.size() - 4), "\n...");
    for (size_t start = summary.find('\n') + 1; start < summary.size();) {
        const size_t end = std::min(summary.find('\n', start), summary.size());
        EXPECT_LE(end - start, kLoadMessagesLineLimit);
        start = end + 1;
    }
}

TEST_F(LoadMessagesTest, OtherThreadsMessagesPassAsTheyCome) {
    const LoadMessages load;
    for (int i = 0; i < 5; ++i) Say("a.3dm", "here");
    std::thread other([] {
        for (int i = 0; i < 5; ++i) Say("a.3dm", "there");
    });
    other.join();
    EXPECT_EQ(messages.Count(), 3u + 5u);
}

// A fault of a file that several entries of a load read is said once for the whole load.
TEST_F(LoadMessagesTest, AKeyIsNewOnlyOnceInTheOutermostLoad) {
    EXPECT_TRUE(LoadMessages::FirstTimeInLoad("cut a.3dm"));  // outside a load: always
    EXPECT_TRUE(LoadMessages::FirstTimeInLoad("cut a.3dm"));
    {
        const LoadMessages load;
        EXPECT_TRUE(LoadMessages::FirstTimeInLoad("cut a.3dm"));
        EXPECT_FALSE(LoadMessages::FirstTimeInLoad("cut a.3dm"));
        EXPECT_TRUE(LoadMessages::FirstTimeInLoad("cut b.3dm"));
        {
            const LoadMessages inner;  // a model loaded by the scene
            EXPECT_FALSE(LoadMessages::FirstTimeInLoad("cut b.3dm"));
            EXPECT_TRUE(LoadMessages::FirstTimeInLoad("cut c.3dm"));
        }
        EXPECT_FALSE(LoadMessages::FirstTimeInLoad("cut c.3dm"));
    }
    const LoadMessages next;
    EXPECT_TRUE(LoadMessages::FirstTimeInLoad("cut a.3dm"));
}

}  // namespace
