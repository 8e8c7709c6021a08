/*
 * Feeds literal option lists, script texts and trace records to the program's parsers and
 * formatters and compares what comes back. The options and script parsers follow one pattern: they
 * return whether the text was accepted, fill an output argument, and on refusal leave a message in
 * `error`. Script lines become a list of actions ordered by frame, so the expected indexes differ
 * from the order of the lines in the text. Nothing here opens a window or runs a frame, and the
 * tests share no state.
 */
#include "app/frame_trace.h"
#include "app/program_options.h"
#include "app/run_script.h"
#include "platform/window/key_map.h"
#include "platform/window/window_event.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Values are accepted both as the next argument ("--root", "T") and after an equals sign
// ("--script=S").
TEST(ProgramOptionsTest, OptionsAndTheProgramsOwnCommandLine) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({"--root", "T", "--script=S", "--frames", "120", "--fixed-step-ms", "16",
                                     "--screenshot", "T/f@x.png@119", "--trace", "--hold-file", "T/hold", "/L", "more"},
                                    options, error))
        << error;
    EXPECT_EQ(options.root, "T");
    EXPECT_EQ(options.scriptPath, "S");
    EXPECT_EQ(options.frames, 120);
    EXPECT_EQ(options.fixedStepMs, 16);
    EXPECT_EQ(options.screenshotPath, "T/f@x.png");
    EXPECT_EQ(options.screenshotFrame, 119);
    EXPECT_TRUE(options.trace);
    EXPECT_EQ(options.holdPath, "T/hold");
    // Arguments that are not options of the runner are kept in order and joined with a blank, so
    // "/L" and "more" become "/L more".
    EXPECT_EQ(options.commandLine, "/L more");
    EXPECT_FALSE(options.failDeviceCreation);
}

TEST(ProgramOptionsTest, BadOptionsAreRefused) {
    // Each entry breaks one rule: a value missing or empty, a negative count, text after the
    // digits ("12x"), a step out of range (0 and 5000), a screenshot without its path or its
    // frame, or an unknown name.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "12x"}, {"--fixed-step-ms", "0"}, {"--fixed-step-ms", "5000"},
        {"--screenshot", "f.png"}, {"--screenshot", "@3"}, {"--screenshot", "f.png@"}, {"--root="}, {"--hold-file"}, {"--hold-file="}, {"--what"}};
    for (const auto& arguments : bad) {
        // Fresh for each entry, so a message left by the entry before cannot satisfy the check on
        // `error`.
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
    ProgramOptions options;
    std::string error;
    EXPECT_TRUE(ParseProgramOptions({"--help"}, options, error));
    EXPECT_TRUE(options.help);
    EXPECT_NE(ProgramUsage().find("--screenshot FILE@N"), std::string::npos);

    // FILE@script: no frame, the script's "screenshot" takes it.
    options = {};
    // A frame number planted beforehand: the -1 expected below then proves that the parser wrote
    // it, not that the default was left alone.
    options.screenshotFrame = 7;
    ASSERT_TRUE(ParseProgramOptions({"--screenshot", "f@x.png@script"}, options, error)) << error;
    EXPECT_EQ(options.screenshotPath, "f@x.png");
    EXPECT_EQ(options.screenshotFrame, -1);
}

TEST(RunScriptTest, TimedCommandsAndKeys) {
    std::vector<TimedAction> actions;
    std::string error;
    // Nine lines give six actions: the comment, the "answer" line and the last line, which begins
    // with "frames" and not "frame", are passed over without an error. The line ended by "\r\n"
    // parses like the others.
    ASSERT_TRUE(ParseTimedActions("# comment\n"
                                  "answer dialog \"Join Skyfair\" ok\n"
                                  "frame 20: 40006\r\n"
                                  "frame 3: keydown F4\n"
                                  "frame 3: keydown 0x70 repeat\n"
                                  "frame 5: key a ctrl shift\n"
                                  "frame 7: keyup 65 alt\n"
                                  "frame 9: command 40102\n"
                                  "frames are not lines of ours\n",
                                  actions, error))
        << error;
    ASSERT_EQ(actions.size(), 6u);
    // Actions are sorted by frame and equal frames keep their order in the text: the two lines of
    // frame 3 come first as written, and frame 20, the first frame line of the text, comes last.
    EXPECT_EQ(actions[0].frame, 3);
    EXPECT_EQ(actions[0].kind, TimedAction::Kind::KeyDown);
    EXPECT_EQ(actions[0].value, vk::F(4));
    EXPECT_TRUE(actions[1].repeat);
    // A key may be given by name or by code: 0x70 is F1. In the same way "a" below gives 'A'.
    EXPECT_EQ(actions[1].value, vk::F(1));
    EXPECT_EQ(actions[2].kind, TimedAction::Kind::KeyPress);
    EXPECT_EQ(actions[2].value, 'A');
    EXPECT_EQ(actions[2].modifiers, uint32_t {ModifierControl | ModifierShift});
    EXPECT_EQ(actions[3].kind, TimedAction::Kind::KeyUp);
    EXPECT_EQ(actions[3].modifiers, uint32_t {ModifierAlt});
    // "command 40102" and a bare number, as in "frame 20: 40006", are two spellings of the same
    // kind of action.
    EXPECT_EQ(actions[4].value, 40102);
    EXPECT_EQ(actions[5].frame, 20);
    EXPECT_EQ(actions[5].kind, TimedAction::Kind::Command);
    EXPECT_EQ(actions[5].value, 40006);
}

TEST(RunScriptTest, ActionsThatWaitOnAState) {
    std::vector<TimedAction> actions;
    std::string error;
    // The line of frame 5 sorts ahead of the two conditional ones and has no condition. Two blanks
    // after "when" are accepted.
    ASSERT_TRUE(ParseTimedActions("frame 300 when joined: 42001\nframe 700 when  listed: 44000\nframe 5: 40006\n", actions,
                                  error))
        << error;
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].condition, TimedAction::Condition::None);
    EXPECT_EQ(actions[1].frame, 300);
    EXPECT_EQ(actions[1].condition, TimedAction::Condition::Joined);
    EXPECT_EQ(actions[1].value, 42001);
    EXPECT_EQ(actions[2].condition, TimedAction::Condition::Listed);
    // Refused in turn: no state after "when", an unknown state, another word in place of "when",
    // and a word too many after the state.
    for (const char* line : {"frame 3 when: 1", "frame 3 when flying: 1", "frame 3 if joined: 1", "frame 3 when joined x: 1"}) {
        EXPECT_FALSE(ParseTimedActions(line, actions, error)) << line;
    }
}

// Relative lines keep their place after the line before them, whatever the frames of the
// others; the script's first line may be relative too (it counts from frame 0).
TEST(RunScriptTest, RelativeFramesFollowTheLineBeforeThem) {
    std::vector<TimedAction> actions;
    std::string error;
    // A relative line travels with the absolute line it follows. The text forms the groups {+2},
    // {100, +10, +300} and {50, +5}; sorting moves the group of 50 ahead of that of 100 without
    // splitting either.
    ASSERT_TRUE(ParseTimedActions("frame +2: 40001\n"
                                  "frame 100 when joined: 42002\n"
                                  "frame +10: 40046\n"
                                  "frame +300: 40047\n"
                                  "frame 50: 40006\n"
                                  "frame +5 when listed: screenshot\n",
                                  actions, error))
        << error;
    struct Expected {
        long frame;
        bool relative;
        TimedAction::Kind kind;
        int value;
    };
    // `frame` of a relative action holds the offset as written, not a sum: the last row is 300,
    // not 410.
    const Expected expected[] = {{2, true, TimedAction::Kind::Command, 40001},
                                 {50, false, TimedAction::Kind::Command, 40006},
                                 {5, true, TimedAction::Kind::Screenshot, 0},
                                 {100, false, TimedAction::Kind::Command, 42002},
                                 {10, true, TimedAction::Kind::Command, 40046},
                                 {300, true, TimedAction::Kind::Command, 40047}};
    // Must stop the test on a mismatch, because the loop indexes `expected` by the positions of
    // `actions`.
    ASSERT_EQ(actions.size(), std::size(expected));
    for (size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i].frame, expected[i].frame);
        EXPECT_EQ(actions[i].relative, expected[i].relative);
        EXPECT_EQ(actions[i].kind, expected[i].kind);
        if (expected[i].kind == TimedAction::Kind::Command) {
            EXPECT_EQ(actions[i].value, expected[i].value);
        }
    }
    EXPECT_EQ(actions[2].condition, TimedAction::Condition::Listed);
    for (const char* line : {"frame +: 1", "frame ++1: 1", "frame +-1: 1", "frame 1: screenshot now"})
        EXPECT_FALSE(ParseTimedActions(line, actions, error)) << line;
}

TEST(RunScriptTest, KeyNames) {
    struct Case {
        const char* text;
        int key;
    };
    // 0 means "no key". A single letter or digit is the key itself, tried before any number: "7"
    // is '7' and "0" is '0', while "00" is the number 0 and is refused. Function keys end at F24
    // and codes at 255; case does not matter.
    const Case cases[] = {{"a", 'A'}, {"Z", 'Z'}, {"7", '7'}, {"F1", vk::F(1)}, {"f12", vk::F(12)}, {"F24", vk::F(24)},
                          {"F25", 0}, {"0x70", 0x70}, {"112", 112}, {"255", 255}, {"256", 0}, {"0", '0'}, {"00", 0},
                          {"", 0},    {"-", 0},   {"0x", 0},   {"Fx", 0}};
    for (const Case& c : cases) EXPECT_EQ(ParseVirtualKey(c.text), c.key) << c.text;
}

TEST(RunScriptTest, BadFrameLinesNameTheirLine) {
    const char* bad[] = {"frame 1 40006", "frame x: 40006", "frame 1:", "frame 1: 40006 7", "frame 1: keydown",
                         "frame 1: keydown 256", "frame 1: keydown F25", "frame 1: key A hold", "frame 1: jump",
                         "frame -1: 40006", "frame 1: command"};
    for (const char* line : bad) {
        std::vector<TimedAction> actions;
        std::string error;
        EXPECT_FALSE(ParseTimedActions(std::string("\n") + line, actions, error)) << line;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST(FrameTraceTest, ColumnsStayInPlaceWhateverIsKnown) {
    const std::string header = FrameTraceHeader();
    // Counts fields as a CSV reader would: commas within quotes do not separate. A doubled quote
    // inside a field flips `quoted` twice and so leaves it as it was.
    const auto columns = [](const std::string& line) {
        size_t count = 1;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) ++count;
        }
        return count;
    };
    EXPECT_EQ(columns(header), 20u);
    FrameTrace empty;
    // Only the three leading arguments are written; unknown values stay empty but keep their
    // commas, so later columns do not shift.
    EXPECT_EQ(FrameTraceLine(0, 0.0, 0.0, empty), "0,0.000000,0.000000,,,,,,,,,,,,,,,,,");
    FrameTrace full;
    full.hasFlownModel = true;
    full.position[1] = 2.5f;
    full.speed = 12.25;
    full.contactState = 1;
    full.subSteps = 2;
    full.hasCamera = true;
    full.hasStatus = true;
    // Holds both a quote and a comma, so the field must be enclosed in quotes and its inner quotes
    // doubled. The players' text needs quoting for its comma alone.
    full.status = "Status:\"Crash\", 3 m";
    full.players = "ann;b,c";
    std::string line = FrameTraceLine(7, 1.5, 0.016, full);
    EXPECT_EQ(columns(line), 20u);
    EXPECT_EQ(line.rfind("7,1.500000,0.016000,0.000000,2.500000,", 0), 0u);
    // Speed, contact state and sub-steps stand side by side in this order.
    EXPECT_NE(line.find(",12.250000,1,2,"), std::string::npos);
    EXPECT_NE(line.find(",\"Status:\"\"Crash\"\", 3 m\",\"ann;b,c\""), std::string::npos);
}

}  // namespace
