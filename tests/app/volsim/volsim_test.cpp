// volsim as a process, on program folders laid out by the tests from data/.

#include "platform/render/png_codec.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"
#include "tests/support/noise_mesh.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the order in which shutdown writes them. Physics.Collisions comes after View.Mode here, so
// the order in the file differs from this one; ExpectTheShutdownKeys works out the file's order
// from this table.
const char* const kShutdownKeys[24][2] = {
    {"Main", "SourceEditor"},       {"Main", "ShowControlPanelOnStart"}, {"Main", "ShowHintsOnStart"},
    {"Main", "InterfaceComm"},      {"MainScreen", "PositionX"},         {"MainScreen", "PositionY"},
    {"MainScreen", "Width"},        {"MainScreen", "Height"},            {"MainScreen", "IsMaximized"},
    {"ControlDisplay", "PositionX"}, {"ControlDisplay", "PositionY"},    {"Graphics", "HighLights"},
    {"Graphics", "Reflections"},    {"Graphics", "Transparency"},        {"Graphics", "LowDetail"},
    {"Graphics", "Shadows"},        {"Graphics", "SurfaceRenderingMode"}, {"Physics", "Mode"},
    {"View", "Mode"},               {"Physics", "Collisions"},           {"Effects", "Volantis"},
    {"Effects", "Crash"},           {"MicInput", "MicRecConfDis"},       {"MicInput", "MicRecALADis"}};

// The answers to the prompts of a normal start; a dialog that finds no answer in the script ends
// the run with status 3. The last line ends in a newline because tests append their own answers
// and timed commands directly to this text.
constexpr const char* kAnswers =
    "answer dialog \"Join Skyfair\" ok name=tester password=pw lan=1\n"
    "answer dialog \"Select Interface Port\" ok port=none\n"
    "answer message \"Scene Not Found\" ok\n";

// gtest builds a new fixture for each test, so each test has its own copy of the data and may
// damage files in it freely. Within one test the folder stays as it is: a second Run starts from
// the VL.INI and lists that the first one left behind.
class VolsimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
        FlushProfileCache();
    }
    void TearDown() override { FlushProfileCache(); }
    // Starts volsim on the test's folder and waits for it to end. The script goes into script.txt,
    // which a later call overwrites; an empty script leaves the --script option out altogether.
    // The callback gets the process id and the output, which lets a test send a signal while the
    // program runs. A run that hangs is cut off by the timeout, and the result's timedOut tells
    // so.
    ProcessResult Run(std::vector<std::string> arguments, const std::string& script,
                      const std::function<void(pid_t, const std::string&)>& onOutput = nullptr,
                      int timeoutSeconds = 240) {
        std::vector<std::string> all = {"--root", folder.Path()};
        if (!script.empty()) all.insert(all.end(), {"--script", folder.Write("script.txt", script)});
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProcess(VOLSIM_PATH, all, onOutput, timeoutSeconds);
    }
    bool Exists(const std::string& relative) {
        struct stat info {};
        return stat(folder.File(relative).c_str(), &info) == 0;
    }
    // The keys of VL.INI outside [Multiplayer], in file order, as "Section.Key".
    std::vector<std::string> SettingsKeys() {
        std::vector<std::string> keys;
        std::string section;
        for (const std::string& line : SplitLines(folder.Read("VL.INI"))) {
            if (line.empty()) continue;
            if (line.front() == '[') {
                // For "[Main]" the bracket is found at 5, so substr(1, 4) gives "Main". The name
                // then holds for the lines below it until the next heading.
                section = line.substr(1, line.find(']') - 1);
            } else if (section != "Multiplayer") {
                keys.push_back(section + "." + line.substr(0, line.find('=')));
            }
        }
        return keys;
    }
    // The 24 keys, written one after the other: each lands in its section, the sections in the
    // order they were first written.
    void ExpectTheShutdownKeys() {
        // Two passes turn the order of writing into the order in the file. The first collects the
        // section names as they first appear, the second lists the keys of each section in turn.
        // So Physics.Collisions is expected straight after Physics.Mode, ahead of View.Mode,
        // although it is written later.
        std::vector<std::string> sections, expected;
        for (const auto& key : kShutdownKeys)
            if (std::find(sections.begin(), sections.end(), key[0]) == sections.end()) sections.push_back(key[0]);
        for (const std::string& section : sections)
            for (const auto& key : kShutdownKeys)
                if (section == key[0]) expected.push_back(section + "." + key[1]);
        EXPECT_EQ(SettingsKeys(), expected);
        struct stat info {};
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // later checks still run.
        ASSERT_EQ(stat(folder.File("VL.INI").c_str(), &info), 0);
        // Exactly read and write for the owner and nothing for others. A test that writes VL.INI
        // beforehand and then calls this helper may have to set that mode itself.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // VL.INI is written by the volsim process, which this process's profile cache knows nothing
    // about, so the cache is flushed before each read. The default "<missing>" tells an absent key
    // from one with an empty value.
    std::string Setting(const char* section, const char* key) {
        FlushProfileCache();
        return ReadProfileString(folder.File("VL.INI"), section, key, "<missing>");
    }

    TempFolder folder;
};

// The three keys written beforehand are the first three of kShutdownKeys, in the same order. With
// ShowHintsOnStart alone in the file, that key would stand first in [Main] and the order check
// would fail. The mode 0600 is set because ExpectTheShutdownKeys asks for exactly that.
TEST_F(VolsimTest, AScriptedRunDrawsItsFramesAndWritesTheSettings) {
    // No hints window over the picture; the keys stay in the order that shutdown writes.
    chmod(folder.Write("VL.INI", "[Main]\nSourceEditor=notepad\nShowControlPanelOnStart=1\nShowHintsOnStart=0\n").c_str(),
          0600);
    // Frames count from 0, so 119 is the last of the 120 frames and the picture shows the scene at
    // the end of the run.
    ProcessResult run = Run({"--frames", "120", "--fixed-step-ms", "16", "--screenshot",
                             folder.File("f.png") + "@119", "--trace"},
                            kAnswers);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectTheShutdownKeys();
    EXPECT_EQ(Setting("Main", "InterfaceComm"), "none");
    EXPECT_EQ(Setting("Multiplayer", "PlayerName"), "tester");
    EXPECT_EQ(Setting("Multiplayer", "LANGame"), "1");
    EXPECT_TRUE(Exists("scene.lst"));
    EXPECT_EQ(folder.Read("inter.lst"), folder.Path() + "/default.int\n");

    // The trace: a header and one line per frame; the first frame steps nothing.
    std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 121u);
    EXPECT_EQ(lines[0].rfind("frame,time,step,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("0,0.000000,0.000000,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("1,0.016000,0.016000,", 0), 0u);
    // With a fixed step the time is exact: frame 119 has made 119 steps of 0.016 s, which is 1.904
    // s.
    EXPECT_EQ(lines[120].rfind("119,1.904000,0.016000,", 0), 0u);

    std::string png = folder.Read("f.png");
    std::optional<Image> image = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 640u);
    ASSERT_EQ(image->height, 480u);
    // Four bytes a pixel in the order blue, green, red, with no padding between rows; the result
    // is 0xRRGGBB. There is no range check here: the asserts on 640 x 480 above are what keeps the
    // positions used below inside the picture.
    auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &image->bgra[(static_cast<size_t>(y) * image->width + x) * 4];
        return (uint32_t {p[2]} << 16) | (uint32_t {p[1]} << 8) | p[0];
    };
    // The menu bar is drawn over the scene.
    EXPECT_NE(pixel(2, 2), pixel(320, 240));
    // The default field is drawn: the sky (blue) at the top, the ground in another colour
    // below the horizon, and no uniform picture.
    const uint32_t sky = pixel(320, 60);
    // Compares channel by channel, so that a large change in one colour is not averaged away. A
    // difference of 8 in red still counts as near, 9 does not.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
        return true;
    };
    // Blue has to exceed red by more than 20, so a grey or white picture does not pass as sky.
    EXPECT_GT(static_cast<int>(sky & 0xFF), static_cast<int>((sky >> 16) & 0xFF) + 20) << std::hex << sky;
    // The grid takes every seventh pixel from y = 40 down: 63 rows of 92, or 5796 samples. More
    // than 500 of them, about one in eleven, must differ from the sky.
    uint32_t differing = 0;
    for (uint32_t y = 40; y < 480; y += 7)
        for (uint32_t x = 0; x < 640; x += 7)
            if (!near(pixel(x, y), sky)) ++differing;
    EXPECT_GT(differing, 500u) << "not a uniform colour";
    EXPECT_FALSE(near(pixel(320, 420), sky)) << "the ground's colour differs from the sky's";
}

// Offline the simulator logs in to its in-process server, and the connection log holds the
// login lines.
TEST_F(VolsimTest, OfflineTheLoginToTheInProcessServerIsLogged) {
    // This folder lies outside the test's own folder and is shared by the runs of one user: user
    // id 1000 gives DirectPlayMaze-1000. Earlier runs may have left logs in it, so its entries are
    // noted first and the new log is found by comparison.
    const std::string logFolder = std::string(std::getenv("TMPDIR")) + "/DirectPlayMaze-" + std::to_string(geteuid());
    std::vector<std::string> before;
    if (std::filesystem::exists(logFolder))
        for (const auto& entry : std::filesystem::directory_iterator(logFolder)) before.push_back(entry.path());
    ProcessResult run = Run({"--frames", "30", "--fixed-step-ms", "16"}, kAnswers);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a directory would fail the directory
    // check below.
    ASSERT_EQ(lstat(logFolder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::string written;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder))
        if (std::find(before.begin(), before.end(), entry.path().string()) == before.end()) {
            // A second new file stops the test, since it would be unclear which of the two to
            // read.
            ASSERT_TRUE(written.empty()) << "one new log file per run";
            written = entry.path();
        }
    ASSERT_FALSE(written.empty());
    std::ifstream in(written, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Server assigned ID: 0x00000002\r\n"), std::string::npos);
    const std::vector<std::string> lines = SplitLines(text);
    const char* const expected[] = {"Adding player DPNID 00000002 to Slot 0", "Got MazeServer config settings",
                                    "UpdateRate=150ms Timeout=150", "DPNID 00000002: Client version=200 (Accepted)",
                                    "tester has been admitted as a Flyer.", "Server assigned ID: 0x00000002",
                                    "Server accepted client version"};
    // The expected lines must appear in this order, but others may stand between them: next moves
    // on only when the awaited text is met. Each log line starts with a bracketed part, and the
    // comparison takes what follows the first "] ".
    size_t next = 0;
    for (const std::string& line : lines) {
        ASSERT_EQ(line.front(), '[') << line;
        if (next < std::size(expected) && line.substr(line.find("] ") + 2) == expected[next]) ++next;
    }
    // If this fails, next is the index of the first expected line that was not found in its place.
    EXPECT_EQ(next, std::size(expected)) << text;
}

// Cancelling the login is a normal way out, hence status 0. It comes before anything is saved, so
// neither the settings nor the scene list may appear in the folder.
TEST_F(VolsimTest, ACancelledJoinEndsTheProgramWithoutSettings) {
    ProcessResult run = Run({"--frames", "10"}, "answer dialog \"Join Skyfair\" cancel\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Exists("VL.INI"));
    EXPECT_FALSE(Exists("scene.lst"));
}

// Status 3 sets a gap in the script apart from a failure of the program itself. The error output
// names the dialog, which shows what answer to add.
TEST_F(VolsimTest, ADialogWithoutAnAnswerFailsTheRun) {
    ProcessResult run = Run({"--frames", "10"}, "# no answers\n");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("script: dialog \"Join Skyfair\" UNANSWERED"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("VL.INI"));
}

// A failed device gives status 1, yet shutdown still runs: unlike after a cancelled login, the
// settings and the scene list are both written.
TEST_F(VolsimTest, ADeviceThatCannotBeMadeEndsWithTheFrameworksMessageAndTheSettingsWritten) {
    ProcessResult run = Run({"--frames", "10", "--fail-device-creation"},
                            std::string(kAnswers) + "answer message Volantis ok\n");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("script: message \"Volantis\": Generic application error."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("This sample will now exit."), std::string::npos);
    ExpectTheShutdownKeys();
    EXPECT_TRUE(Exists("scene.lst"));
}

// Without a sound output: one message, then the trainer with its engine sound loads and
// flies silently. (With the null output of the other runs there is no message at all: an
// unanswered one would fail them.)
TEST_F(VolsimTest, WithoutASoundOutputOneMessageThenSilence) {
    const char* previous = std::getenv("ALSOFT_DRIVERS");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved = previous ? previous : "";
    setenv("ALSOFT_DRIVERS", "no-such-output", 1);
    ProcessResult run = Run({"--frames", "40", "--fixed-step-ms", "16"},
                            std::string(kAnswers) + "answer message \"Sound Definition Error\" ok\n" +
                                "answer file Open ok path=trainer.3dm\nframe 2: command 40030\n");
    // Put back before the first assertion, so that a failing check cannot leave the false driver
    // name to the tests that follow in this process. A variable that was not set before is
    // removed, not set to an empty string.
    if (previous)
        setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
    else
        unsetenv("ALSOFT_DRIVERS");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string message = "script: message \"Sound Definition Error\": Cannot initialize sound";
    const size_t first = run.err.find(message);
    ASSERT_NE(first, std::string::npos) << run.err;
    // The search starts behind the first message, so the title turning up again anywhere later,
    // answered or not, fails the test.
    EXPECT_EQ(run.err.find("Sound Definition Error", first + message.size()), std::string::npos) << run.err;
    ExpectTheShutdownKeys();
}

TEST_F(VolsimTest, TimedCommandsAndAcceleratorKeysReachTheProgram) {
    // The limit of 1000 frames is far beyond the point where the script ends the program, so the
    // number of trace lines shows which frame the command arrived in.
    ProcessResult byCommand = Run({"--frames", "1000", "--fixed-step-ms", "16", "--trace"},
                                  std::string(kAnswers) + "frame 10: 40006\n");
    ASSERT_EQ(byCommand.status, 0) << byCommand.err;
    EXPECT_EQ(SplitLines(byCommand.out).size(), 11u);  // header and frames 0 to 9

    ProcessResult byKey = Run({"--frames", "1000", "--fixed-step-ms", "16", "--trace"},
                              std::string(kAnswers) + "frame 5: key X alt\n");
    ASSERT_EQ(byKey.status, 0) << byKey.err;
    // Header and frames 0 to 4: the frame in which the program is told to end writes no row. Alt+X
    // acts like command 40006 above.
    EXPECT_EQ(SplitLines(byKey.out).size(), 6u);
    ExpectTheShutdownKeys();
}

TEST_F(VolsimTest, MenuCommandsChangeTheSettingsWrittenAtExitAndLoadScenesAndModels) {
    folder.Write("SCENES/lake/lake.sce", "[Main]\nShortTitle=Lake\n");
    // The two answers for the file dialog Open share one title and are used in the order written:
    // the scene for command 40029 at frame 4, then the model for 40030 at frame 6. Swapping them
    // would hand the model file to the scene command. The eight commands at frame 2 belong to the
    // eight settings checked below.
    ProcessResult run = Run({"--frames", "1000", "--fixed-step-ms", "16", "--trace"},
                            std::string(kAnswers) +
                                "answer file Open ok path=SCENES/lake/lake.sce\n"
                                "answer file Open ok path=trainer.3dm\n"
                                "frame 2: 40085\nframe 2: 40089\nframe 2: 40105\nframe 2: 40079\n"
                                "frame 2: 40082\nframe 2: 40101\nframe 2: 40098\nframe 2: 40099\n"
                                "frame 4: 40029\nframe 6: 40030\nframe 8: 40033\nframe 10: 40006\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectTheShutdownKeys();
    EXPECT_EQ(Setting("Graphics", "SurfaceRenderingMode"), "2");
    EXPECT_EQ(Setting("Physics", "Mode"), "2");
    EXPECT_EQ(Setting("View", "Mode"), "2");
    EXPECT_EQ(Setting("Graphics", "HighLights"), "0");
    EXPECT_EQ(Setting("Graphics", "LowDetail"), "1");
    EXPECT_EQ(Setting("Physics", "Collisions"), "0");
    EXPECT_EQ(Setting("Effects", "Volantis"), "0");
    EXPECT_EQ(Setting("Effects", "Crash"), "0");
    // The opened scene heads the scene list; each load skips the step of its frame.
    std::vector<std::string> scenes = SplitLines(folder.Read("scene.lst"));
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.front(), folder.File("SCENES/lake/lake.sce"));
    std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 11u);
    // The header is lines[0], so frame n is lines[n + 1]. Frame 0 is left out because it has no
    // step in any run.
    for (int frame = 1; frame < 10; ++frame) {
        const std::string& line = lines[frame + 1];
        // Finds the third column by passing two commas. In "1,0.016000,0.016000," they stand at 1
        // and 10, so the step begins at 11 and its 8 characters are compared.
        const size_t stepStart = line.find(',', line.find(',') + 1) + 1;
        const bool skipped = frame == 4 || frame == 6 || frame == 8;
        EXPECT_EQ(line.substr(stepStart, 8), skipped ? "0.000000" : "0.016000") << line;
    }
}

// A scene file cut short, or empty, is reported and is not the start scene of the next run.
TEST_F(VolsimTest, ASceneCutShortIsReportedAndNotKeptAsTheStartScene) {
    // The cut falls three characters before the heading [Models], so the file loses that whole
    // list. The size check makes sure that the shipped scene was really read.
    const std::string whole = folder.Read("SCENES/default/default.sce");
    ASSERT_GT(whole.size(), 700u);
    const struct {
        const char* name;
        std::string text;
        const char* said;
    } cases[] = {
        {"cut short", whole.substr(0, whole.find("[Models]") - 3), "its list [Models] is missing or empty"},
        {"empty", "", "the file is empty (0 bytes)"},
    };
    // Both cases run in the same folder, so the second starts with the scene list the first one
    // left. A broken scene kept at the head of that list would be loaded again at the next start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("SCENES/cut/cut.sce", c.text);
        ProcessResult run = Run({"--frames", "6"}, std::string(kAnswers) +
                                                      "answer file Open ok path=SCENES/cut/cut.sce\n"
                                                      "answer message \"Scene Definition Error\" ok\n"
                                                      "frame 2: command 40029\n");
        ASSERT_EQ(run.status, 0) << run.err;
        // The full path and the exact finding are both compared, so naming the wrong file or
        // giving the wrong reason fails the test.
        EXPECT_NE(run.err.find("script: message \"Scene Definition Error\": Scene " + folder.File("SCENES/cut/cut.sce") +
                               " is incomplete (is the file cut short?):\n- " + c.said),
                  std::string::npos)
            << run.err;
        std::vector<std::string> scenes = SplitLines(folder.Read("scene.lst"));
        ASSERT_FALSE(scenes.empty());
        // Only the head of the list matters here, as it is the scene the next run starts with.
        EXPECT_EQ(scenes.front().find("cut.sce"), std::string::npos) << scenes.front();
    }
}

// The trainer's file damaged as a pilot may meet it, flown from the control panel: cut short
// or empty it says so in one message; full of "nan" it gives the first few messages and one for the
// rest, which comes last, after the first flight step.
TEST_F(VolsimTest, ADamagedModelFileSaysSoWhenItIsFlown) {
    const std::string whole = folder.Read("MODELS/trainer.3dm");
    // Every number of a value made "nan" (the digits of names stay).
    static const std::regex number("([^A-Za-z_$0-9.]|^)[0-9]+(\\.[0-9]+)?(?![A-Za-z_0-9.])");
    std::string nan;
    for (const std::string& line : SplitLines(whole)) {
        // Only the text after the equals sign is changed, so digits in key names stay. Lines
        // without one, headings and empty lines among them, are kept whole, as are those that
        // begin with a semicolon. The pattern also takes the character before a number, and $1
        // puts it back: "12.5, 3" becomes "nan, nan", while the digit in "wheel2" is left alone.
        const size_t equals = line.find('=');
        const bool kept = equals == std::string::npos || line.front() == ';';
        nan += (kept ? line : line.substr(0, equals + 1) + std::regex_replace(line.substr(equals + 1), number, "$1nan")) +
               "\n";
    }
    const std::string model = folder.File("MODELS/trainer.3dm");
    // The first cut keeps the bracket and two letters of a heading: if the next "[" after the
    // middle stands at 2100, 2103 bytes remain and the file ends inside a line. For the nan file
    // three messages name the model, and a fourth that starts with "... and " stands for the rest.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> said;  // the beginnings of the messages about the file, in order
    } cases[] = {
        {"cut inside the first header after half its bytes", whole.substr(0, whole.find('[', whole.size() / 2) + 3),
         {"Model " + model + " is incomplete (is the file cut short?):\n- it ends inside line "}},
        {"cut at 3000 bytes", whole.substr(0, 3000),
         {"Model " + model + " is incomplete (is the file cut short?):\n- it ends inside line "}},
        {"empty", "", {"Model " + model + " is incomplete (is the file cut short?):\n- the file is empty (0 bytes)"}},
        {"every value nan", nan, {"Model " + model + ": ", "Model " + model + ": ", "Model " + model + ": ", "... and "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("MODELS/trainer.3dm", c.text);
        // The status is not checked here: the script answers Model Definition Error once, while
        // the nan case expects four messages. What counts is which messages appear.
        ProcessResult run = Run({"--frames", "20", "--fixed-step-ms", "16"},
                                std::string(kAnswers) +
                                    "answer dialog \"Control Panel\" ok aircraft=0\n"
                                    "answer message \"Model Definition Error\" ok\n");
        // The messages' texts, answered or not, in the order they were shown.
        std::vector<std::string> said;
        // The pattern stops before the title, so messages of any title are collected and an
        // unexpected one changes the count.
        const std::string head = "script: message \"";
        for (size_t at = run.err.find(head); at != std::string::npos; at = run.err.find(head, at + 1)) {
            // Finds the quote that closes the title, then the text behind the following ": ". The
            // text runs up to the next line that starts with "script: ", because a message may
            // itself hold line breaks. For the last message there is no such line, and substr then
            // takes all that is left.
            const size_t text = run.err.find(": ", run.err.find('"', at + head.size())) + 2;
            said.push_back(run.err.substr(text, run.err.find("\nscript: ", text) - text));
        }
        // The count has to match before the loop, which indexes c.said by the same number.
        ASSERT_EQ(said.size(), c.said.size()) << run.err;
        for (size_t i = 0; i < said.size(); ++i) EXPECT_EQ(said[i].rfind(c.said[i], 0), 0u) << said[i];
    }
}

// Models opened from the File menu whose loads said nothing, or hid what they found: an
// aircraft left with nothing to draw, a mesh of random bytes, and a child that is empty under
// a parent cut short. Each message box, in the order shown.
TEST_F(VolsimTest, AModelOpenedFromTheFileMenuSaysWhatItsLoadFinds) {
    const std::string trainer = folder.Read("MODELS/trainer.3dm");
    // The trainer whose only 3D object is a mesh of random bytes.
    const std::string withNoiseMesh = noise_mesh::TrainerDrawnFrom(trainer, "noise.3df");
    // An empty result would be written as an empty model, and the case would then test another
    // kind of damage than the one it names.
    ASSERT_FALSE(withNoiseMesh.empty());
    folder.Write("MODELS/noise.3df", noise_mesh::NoiseBytes(2000, 7));
    // The child of the third case. It is empty on purpose and stays so for all the cases.
    folder.Write("MODELS/kid.3dm", "");
    // The glider with a child model.
    const std::string parent =
        folder.Read("MODELS/glider.3dm") + "\n[Models]\nKid\n[Kid]\nFileName=kid.3dm\n[Spare]\nNote=1\n";
    const std::string invisible = ": the aircraft has nothing to draw, so it cannot be seen:\n- ";
    // The parent's text ends with a spare section just so that the cut can fall in its heading,
    // leaving "[Sp". The sections [Models] and [Kid] stand whole before it, so the child is still
    // loaded and its own message follows the parent's.
    const struct {
        const char* name;
        const char* file;
        std::string text;
        std::vector<std::string> said;  // the beginnings of the messages, in order
    } cases[] = {
        {"the trainer cut at half its bytes", "trainer.3dm", trainer.substr(0, trainer.size() / 2),
         {"Model " + folder.File("MODELS/trainer.3dm") + invisible + "the file has no list [3DObjects]"}},
        {"a mesh of random bytes", "noise.3dm", withNoiseMesh,
         {"3D MeshFile " + folder.File("MODELS/noise.3df") + " is damaged: it does not start with a mesh file's header",
          "Model " + folder.File("MODELS/noise.3dm") + invisible + "[Hull] gives no triangles"}},
        {"an empty child under a parent cut in the next header", "parent.3dm",
         parent.substr(0, parent.find("[Spare]") + 3),
         {"Model " + folder.File("MODELS/parent.3dm") + " is incomplete (is the file cut short?):",
          "Model " + folder.File("MODELS/kid.3dm") + " is incomplete (is the file cut short?):\n- the file is empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case overwrites trainer.3dm in the folder. The other texts were built from the
        // undamaged files before the loop, so the order of the cases does not affect them.
        folder.Write(std::string("MODELS/") + c.file, c.text);
        // With "repeat" the answer serves each message of that title, so a case with two messages
        // still ends with status 0.
        ProcessResult run = Run({"--frames", "8", "--fixed-step-ms", "16"},
                                std::string(kAnswers) + "answer file Open ok path=" + c.file +
                                    "\n"
                                    "answer message \"Model Definition Error\" ok repeat\n"
                                    "frame 2: command 40030\n");
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> said;
        // Here the title is part of the pattern, so messages with other titles are not counted,
        // unlike in the test above.
        const std::string head = "script: message \"Model Definition Error\": ";
        for (size_t at = run.err.find(head); at != std::string::npos; at = run.err.find(head, at + 1)) {
            const size_t text = at + head.size();
            said.push_back(run.err.substr(text, run.err.find("\nscript: ", text) - text));
        }
        EXPECT_EQ(said.size(), c.said.size()) << run.err;
        // The count above is only expected, not asserted, so a mismatch still shows the texts that
        // did arrive. The double bound keeps both lists in range.
        for (size_t i = 0; i < said.size() && i < c.said.size(); ++i)
            EXPECT_EQ(said[i].rfind(c.said[i], 0), 0u) << said[i];
    }
}

// Feeds the program broken values, an overlong list and a stale temporary file all at once. The
// start must succeed, and what is written back must be usable again.
TEST_F(VolsimTest, BadSettingsAndListsStillStartAndAreWrittenBackSane) {
    // A settings write that a second signal killed half-way left its temporary file.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const std::string leftOver = "VL.INI.tmp" + std::to_string(child);
    folder.Write(leftOver, "[Main]\r\nInterf");
    folder.Write("VL.INI",
                 "[Main]\r\nInterfaceComm=none\r\nShowHintsOnStart=7\r\n\x01\x02\xff garbage\r\n"
                 "[MainScreen]\r\nPositionX=99999\r\nPositionY=-5\r\nWidth=abc\r\nHeight=480\r\nIsMaximized=7\r\n"
                 "[Graphics]\r\nSurfaceRenderingMode=7\r\nShadows=x\r\n");
    std::string list;
    // The length 6 is needed because the piece starts with a zero byte, which would otherwise end
    // the string at once. Each entry thus reads SCENES\s0, a zero byte, then ".sce".
    for (int i = 0; i < 10000; ++i) list += "SCENES\\s" + std::to_string(i) + std::string("\0.sce\n", 6);
    folder.Write("scene.lst", list);
    folder.Write("inter.lst", std::string(300, 'i') + "\n\n\0\0\n");
    ProcessResult run = Run({"--frames", "5"}, std::string(kAnswers) + "answer message \"SpeedList\" ok\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Most bad values fall back: a position of 99999 becomes 0, the width "abc" becomes 640, and 7
    // for a yes-or-no setting becomes 1. The rendering mode is different, since its 7 is written
    // back unchanged.
    EXPECT_EQ(Setting("MainScreen", "PositionX"), "0");
    EXPECT_EQ(Setting("MainScreen", "Width"), "640");
    EXPECT_EQ(Setting("MainScreen", "IsMaximized"), "1");
    EXPECT_EQ(Setting("Main", "ShowHintsOnStart"), "1");
    EXPECT_EQ(Setting("Graphics", "SurfaceRenderingMode"), "7");
    EXPECT_EQ(Setting("Graphics", "Shadows"), "0");
    // The missing start scene was reported; the lists are written back bounded.
    EXPECT_NE(run.err.find("script: message \"Scene Not Found\""), std::string::npos) << run.err;
    std::vector<std::string> scenes = SplitLines(folder.Read("scene.lst"));
    EXPECT_EQ(scenes.size(), 999u);
    // The name ends at its zero byte, so the ".sce" behind it is gone.
    EXPECT_EQ(scenes.front(), "SCENES\\s0");
    // The scene list's entries past 999 were said, and the whole file kept first.
    EXPECT_NE(run.err.find("script: message \"SpeedList\""), std::string::npos) << run.err;
    // Compared byte for byte, zero bytes included: the backup holds all 10000 entries as they were
    // before the list was cut to 999.
    EXPECT_EQ(folder.Read("scene.lst.bak"), list);
    EXPECT_EQ(folder.Read("inter.lst").find('\0'), std::string::npos);
    // The stale temporary file must be gone after the run, although a different process left it.
    EXPECT_FALSE(Exists(leftOver));
}

// The run has no --frames limit, so it is the signal that has to end it. Status 0 and the full set
// of keys show that it went through the ordinary shutdown and was not simply killed.
TEST_F(VolsimTest, ATerminationSignalLeavesThroughTheNormalShutdown) {
    bool signalled = false;
    ProcessResult run = Run({"--trace"}, kAnswers, [&](pid_t pid, const std::string& out) {
        // The row of frame 3 proves that the main loop is running. The comma keeps "\n3," from
        // matching frame 30, and the flag sends the signal only once although the callback is
        // called again.
        if (!signalled && out.find("\n3,") != std::string::npos) {
            kill(pid, SIGTERM);
            signalled = true;
        }
    });
    ASSERT_TRUE(signalled) << run.err;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectTheShutdownKeys();
}

// True once the process's main thread blocks SIGTERM (from /proc: its "SigBlk" mask).
bool HoldsTerminationSignal(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The mask is hexadecimal, with signal n at bit n - 1: SIGTERM is 15, so bit 14 is tested, and
    // a mask of 0000000000004000 gives true. stoull skips the tab after the colon. If the process
    // is gone the file cannot be opened, no line is read and the answer is false.
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    return false;
}

// Start-up shows its dialogs one after the other before the main loop runs: a signal while
// one is open ends the program normally, whichever dialogs still follow.
TEST_F(VolsimTest, ATerminationSignalDuringTheStartUpDialogsEndsTheProgramNormally) {
    folder.Write("VL.INI", "");
    // The scene named here does not exist, so the start has one more message to show after the two
    // dialogs.
    folder.Write("scene.lst", "SCENES\\missing\\missing.sce\n");
    const auto start = std::chrono::steady_clock::now();
    bool signalled = false;
    // The large after= values keep the second dialog and the message on screen, so the signal
    // meets an open prompt and not the main loop. If the program did not react, the limit of 60
    // seconds would end the run and timedOut would show it.
    ProcessResult run = Run({}, "answer dialog \"Join Skyfair\" ok name=tester password=pw lan=1\n"
                                "answer dialog \"Select Interface Port\" ok port=none after=100000\n"
                                "answer message \"Scene Not Found\" ok after=100000\n",
                            [&](pid_t pid, const std::string&) {
                                // Once the program holds the signal for its own shutdown (a
                                // signal before that ends any process at once) and has had
                                // time to reach its dialogs.
                                if (!signalled && std::chrono::steady_clock::now() - start > std::chrono::seconds(2) &&
                                    HoldsTerminationSignal(pid)) {
                                    kill(pid, SIGTERM);
                                    signalled = true;
                                }
                            },
                            60);
    // Checked first, because without a signal sent the two results below would say nothing about
    // how it is handled.
    ASSERT_TRUE(signalled) << run.err;
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
}

// Calls RunProcess directly, since neither the folder nor a script plays a part.
TEST_F(VolsimTest, HelpListsTheTestOptions) {
    ProcessResult run = RunProcess(VOLSIM_PATH, {"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--root", "--script", "--frames", "--fixed-step-ms", "--screenshot", "--trace"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // An option without its value gives status 2, apart from 1 for a device that cannot be made
    // and 3 for a dialog without an answer.
    EXPECT_EQ(RunProcess(VOLSIM_PATH, {"--frames"}).status, 2);
}

}  // namespace

// The trainer flown on the default field: the model is opened by its command at frame 2.
class VolsimFlightTest : public VolsimTest {
protected:
    // The model's position in world metres, with y as the height.
    struct Row {
        double x = 0, y = 0, z = 0;
    };
    // The rows from the one after the model was loaded on; each has a finite position.
    std::vector<Row> Fly(const std::string& keys, int frames) {
        // Each flight starts the program anew and opens the trainer by script; keys holds further
        // script lines, such as "frame 10: keydown Q\n", each with its own newline.
        ProcessResult run = Run({"--frames", std::to_string(frames), "--fixed-step-ms", "16", "--trace"},
                                std::string(kAnswers) + "answer file Open ok path=trainer.3dm\n" +
                                    "frame 2: command 40030\n" + keys);
        // An EXPECT because the function returns a value: a failing ASSERT can only be used where
        // nothing is returned.
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<Row> rows;
        std::vector<std::string> lines = SplitLines(run.out);
        for (size_t i = 1; i < lines.size(); ++i) {
            std::vector<std::string> fields;
            std::string field;
            // A plain split at commas is enough here. The position is in fields 3 to 5, ahead of
            // the text columns, so a comma inside a quoted text could only shift fields that are
            // not read.
            for (char c : lines[i]) {
                if (c == ',') {
                    fields.push_back(field);
                    field.clear();
                } else {
                    field += c;
                }
            }
            fields.push_back(field);
            // An empty field 3 means that no model is loaded yet. Such lines are left out, so an
            // index into the result is not a frame number: it counts from the first row with a
            // model.
            if (fields.size() < 6 || fields[3].empty()) continue;
            Row row {ParseDouble(fields[3]), ParseDouble(fields[4]), ParseDouble(fields[5])};
            EXPECT_TRUE(std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z)) << lines[i];
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(VolsimFlightTest, TheTrainerRestsOnTheGroundAndRollsAwayUnderThrottle) {
    std::vector<Row> resting = Fly("", 120);
    // The model arrives at frame 2, so close to 120 rows are expected. The check also makes the
    // index 40 below valid.
    ASSERT_GT(resting.size(), 100u);
    // Once the wheels have settled (the position is then the contact pivot) it stays put.
    const Row& settled = resting[40];
    for (const Row& row : resting) EXPECT_LT(std::fabs(row.y), 1.0) << "the model rests on the field";
    // Row 40 lies 0.64 s after the first row with a model. From there on each coordinate may
    // differ by at most 1 cm from that row, so a slow creep fails as well as a jump.
    for (size_t i = 40; i < resting.size(); ++i) {
        EXPECT_NEAR(resting[i].x, settled.x, 0.01);
        EXPECT_NEAR(resting[i].y, settled.y, 0.01);
        EXPECT_NEAR(resting[i].z, settled.z, 0.01);
    }

    // Q goes down at frame 10 and is never released, so the throttle is held for about 390 frames,
    // or 6.2 s.
    std::vector<Row> rolling = Fly("frame 10: keydown Q\n", 400);
    ASSERT_GT(rolling.size(), 350u);
    // Distance over the ground only: the height is left out, so bouncing on the spot does not
    // count as moving. The start point is the settled row of the first flight, which works because
    // both flights begin at the same place.
    double moved = std::hypot(rolling.back().x - settled.x, rolling.back().z - settled.z);
    EXPECT_GT(moved, 0.3) << "with the throttle held the trainer moves";
}

namespace {

// Uses its own answers instead of kAnswers, because the port has to be Microphone and the message
// about the device needs an answer too.
TEST_F(VolsimTest, TheMicrophonePortWithoutARecordingDeviceSaysSoOnceAndFliesOn) {
    // The sound card's recorder is SDL's disk driver reading a file that is not there.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // Names the file that SDL's disk driver reads as its recording. It lies in the test's folder
    // and is never created, so opening the device fails.
    setenv("SDL_DISKAUDIOFILEIN", folder.File("no-recording.raw").c_str(), 1);
    ProcessResult run = Run({"--frames", "60", "--fixed-step-ms", "16"},
                            "answer dialog \"Join Skyfair\" ok name=tester password=pw lan=1\n"
                            "answer dialog \"Select Interface Port\" ok port=Microphone\n"
                            "answer message \"Scene Not Found\" ok\n"
                            "answer message \"Microphone Input\" ok\n"
                            "frame 5: keydown Q\nframe 10: keyup Q\n");
    // Set back before the first assertion, so a failure here does not pass the disk driver on to
    // later tests. They get SDL's dummy driver, which needs no hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILEIN");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string message = "script: message \"Microphone Input\": The recording device \"";
    const size_t first = run.err.find(message);
    ASSERT_NE(first, std::string::npos) << run.err;
    // One message for the whole run: the frames and key presses after it must not bring up a
    // second one.
    EXPECT_EQ(run.err.find("Microphone Input", first + message.size()), std::string::npos) << run.err;
    // The chosen port is saved even though its device could not be opened.
    EXPECT_EQ(Setting("Main", "InterfaceComm"), "Microphone");
    ExpectTheShutdownKeys();
}

}  // namespace
