/*
 * Exercises the reading and writing of the program's settings against a VL.INI in a temporary
 * folder. A test puts text into that file, lets ReadSettings fill the global variables, checks or
 * changes those globals, and lets WriteSettings carry them back to be compared. The globals and
 * the profile cache are shared by the whole process, so the fixture sets its starting state before
 * each test and the cache is flushed whenever the file changes behind it. The placement rule and
 * the command line rule are also driven directly, from tables of cases.
 */
#include "app/globals.h"
#include "app/settings.h"
#include "expr/globals.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"
#include "scene/globals.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include "platform/system/messages.h"

#include <fcntl.h>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own folder, so a test that writes no VL.INI starts without a settings file.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before any read or write: the tests expect SettingsFilePath to name the
        // VL.INI of this folder.
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        // The port name is a global that a test may overwrite, so TearDown puts it back for the
        // tests that follow.
        savedPort = InterfacePortName;
        ShowSplash = 1;
        QuickStartRequested = 0;
    }
    void TearDown() override {
        InterfacePortName = savedPort;
        FlushProfileCache();
    }
    // The text goes to disk without passing through the profile functions, so the flush is needed
    // for the next read to see it.
    void WriteIni(const std::string& text) {
        folder.Write("VL.INI", text);
        FlushProfileCache();
    }
    // key=value lines of the file in order, sections as "[name]".
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        // Blank lines are left out, so comparisons do not depend on the spacing between sections.
        for (const std::string& line : SplitLines(folder.Read("VL.INI")))
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    TempFolder folder;
    std::string savedPort;
};

TEST_F(SettingsTest, WithoutASettingsFileEveryKeyHasItsDefault) {
    ReadSettings();
    EXPECT_EQ(SourceEditorCommand, "notepad");
    EXPECT_EQ(ShowControlPanelAtStart, 1);
    EXPECT_EQ(ShowHintsAtStart, 1);
    EXPECT_EQ(WindowPlacement.PositionX, 0);
    EXPECT_EQ(WindowPlacement.PositionY, 0);
    EXPECT_EQ(WindowPlacement.Width, 640);
    EXPECT_EQ(WindowPlacement.Height, 480);
    EXPECT_EQ(WindowPlacement.IsMaximized, 0);
    EXPECT_EQ(ControlDisplayPosition.x, 0);
    EXPECT_EQ(ControlDisplayPosition.y, 0);
    // Each of the four is a switch held as 0 or 1, so a sum of 4 means that they are all on.
    EXPECT_EQ(HighLights + Reflections + Transparency + Shadows, 4);
    EXPECT_EQ(LowDetail, 0);
    EXPECT_EQ(RenderMode, 4);
    EXPECT_EQ(PhysicsAccuracy, 2);
    EXPECT_EQ(ViewMode, 1);
    EXPECT_EQ(CollisionsEnabled, 1);
    EXPECT_EQ(AutoOrbitEnabled, 1);
    EXPECT_EQ(CrashExamination, 1);
    EXPECT_EQ(MicRecConfDisabled, 0);
    EXPECT_EQ(MicRecALADisabled, 0);
}

TEST_F(SettingsTest, ShutdownWritesTheTwentyFourKeysInOrderIntoAPrivateNewFile) {
    ReadSettings();
    InterfacePortName = "COM1";
    RenderMode = 7;  // written as held, whatever its value
    // Unlike the rendering mode, a switch is normalised on the way out: the 5 is expected in the
    // file as ShowHintsOnStart=1.
    ShowHintsAtStart = 5;
    ASSERT_TRUE(WriteSettings());
    const std::vector<std::string> expected = {
        "[Main]", "SourceEditor=notepad", "ShowControlPanelOnStart=1", "ShowHintsOnStart=1", "InterfaceComm=COM1",
        "[MainScreen]", "PositionX=0", "PositionY=0", "Width=640", "Height=480", "IsMaximized=0",
        "[ControlDisplay]", "PositionX=0", "PositionY=0",
        "[Graphics]", "HighLights=1", "Reflections=1", "Transparency=1", "LowDetail=0", "Shadows=1",
        "SurfaceRenderingMode=7",
        "[Physics]", "Mode=2", "Collisions=1",
        "[View]", "Mode=1",
        "[Effects]", "Volantis=1", "Crash=1",
        "[MicInput]", "MicRecConfDis=0", "MicRecALADis=0"};
    EXPECT_EQ(Lines(), expected);
    struct stat info {};
    ASSERT_EQ(stat(SettingsFilePath.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type; 0600 lets the owner read and
    // write and gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Every key read at start comes back at exit with the value read: none is read and then
// dropped. Each read key of the table needs a value here that differs from its default.
TEST_F(SettingsTest, EveryKeyReadAtStartIsWrittenBackWithTheValueRead) {
    // The window values must pass the placement rule, or they would come back as the default
    // placement: 10 and 20 are within the position limits, 800 x 600 is above the minimum size.
    // InterfaceComm has no entry, so the test holds only while the table marks that key as not
    // read at start.
    const std::map<std::string, std::string> values = {
        {"Main/SourceEditor", "vim -p"}, {"Main/ShowControlPanelOnStart", "0"}, {"Main/ShowHintsOnStart", "0"},
        {"MainScreen/PositionX", "10"}, {"MainScreen/PositionY", "20"}, {"MainScreen/Width", "800"},
        {"MainScreen/Height", "600"}, {"MainScreen/IsMaximized", "1"}, {"ControlDisplay/PositionX", "33"},
        {"ControlDisplay/PositionY", "44"}, {"Graphics/HighLights", "0"}, {"Graphics/Reflections", "0"},
        {"Graphics/Transparency", "0"}, {"Graphics/LowDetail", "1"}, {"Graphics/Shadows", "0"},
        {"Graphics/SurfaceRenderingMode", "2"}, {"Physics/Mode", "3"}, {"View/Mode", "2"},
        {"Physics/Collisions", "0"}, {"Effects/Volantis", "0"}, {"Effects/Crash", "0"},
        {"MicInput/MicRecConfDis", "1"}, {"MicInput/MicRecALADis", "1"}};
    const std::vector<SettingsKeyName> names = SettingsKeyNames();
    // Collecting by section keeps one header each even if the table does not list a section's keys
    // side by side.
    std::map<std::string, std::string> sections;  // a section's lines: one header per section
    size_t read = 0;
    for (const SettingsKeyName& name : names) {
        if (!name.readAtStart) continue;
        ++read;
        const auto value = values.find(name.section + "/" + name.key);
        // Stops the test before the end iterator is dereferenced when a key was added to the table
        // without a value here.
        ASSERT_NE(value, values.end()) << "no test value for " << name.section << "/" << name.key;
        sections[name.section] += name.key + "=" + value->second + "\r\n";
    }
    // The opposite check: an entry in the map that no longer belongs to a key read at start makes
    // the counts differ.
    EXPECT_EQ(read, values.size());
    std::string ini;
    for (const auto& [section, lines] : sections) ini += "[" + section + "]\r\n" + lines;
    WriteIni(ini);
    ReadSettings();
    // With the old file left in place, a key that WriteSettings forgot would survive from it and
    // look as if it had been written. Removing the file and flushing the cache leaves the globals
    // as the source of the values.
    ASSERT_EQ(::unlink(SettingsFilePath.c_str()), 0);
    FlushProfileCache();
    ASSERT_TRUE(WriteSettings());
    FlushProfileCache();
    for (const SettingsKeyName& name : names) {
        if (!name.readAtStart) continue;
        // The fallback text equals none of the test values, so an absent key shows up as a
        // mismatch.
        EXPECT_EQ(ReadProfileString(SettingsFilePath, name.section, name.key, "<missing>"),
                  values.at(name.section + "/" + name.key))
            << name.section << "/" << name.key;
    }
}

// The settings reach the file in one replacement (one rename into place), not one per key.
TEST_F(SettingsTest, ShutdownReplacesTheFileOnceForAllKeys) {
    WriteIni("[Main]\nInterfaceComm=none\n");
    ReadSettings();
    // Non-blocking, so the read loop below ends with an error result once the queue is empty
    // instead of waiting for another event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after WriteIni and ReadSettings, so only what WriteSettings does is
    // counted. IN_MOVED_TO reports a name that was renamed into the folder.
    ASSERT_GE(inotify_add_watch(watch, folder.Path().c_str(), IN_MOVED_TO), 0);
    ASSERT_TRUE(WriteSettings());
    int replacements = 0;
    // The bytes are read through inotify_event pointers, so the buffer needs that type's
    // alignment; one read may return several events.
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::string(event->name) == "VL.INI") ++replacements;
            // Records vary in size: the header is followed by len bytes of padded name, and both
            // must be stepped over to reach the next event.
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(replacements, 1);
    FlushProfileCache();
    // The file began with one key in this section; the single replacement brought in the other
    // three.
    EXPECT_EQ(ReadProfileKeys(SettingsFilePath, "Main").size(), 4u);
}

// Settings that cannot be written give one message naming the file, and a file that
// cannot be read is never replaced.
TEST_F(SettingsTest, SettingsThatCannotBeWrittenSaySoOnceAndLeaveTheFileAlone) {
    CapturingMessageSink messages;
    MessageSink* previous = SetMessageSink(&messages);
    ReadSettings();

    // The program folder is gone (as a folder nobody may write to).
    SettingsFilePath = folder.File("gone/VL.INI");
    // The subfolder "gone" is not created, so the system's reason is a missing file or directory.
    // One message is expected although many keys fail to be stored.
    EXPECT_FALSE(WriteSettings());
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Settings");
    EXPECT_NE(messages.Messages()[0].text.find("\"" + SettingsFilePath + "\": No such file or directory"),
              std::string::npos)
        << messages.Messages()[0].text;

    // A file too large to read (also for root, who reads every file).
    messages.Clear();
    SettingsFilePath = folder.File("VL.INI");
    const int fd = open(SettingsFilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Extends the empty file to 300 MiB, 314572800 bytes. The same size afterwards shows that the
    // failed write did not replace it.
    ASSERT_EQ(ftruncate(fd, off_t{300} << 20), 0);  // sparse: no space used
    close(fd);
    EXPECT_FALSE(WriteSettings());
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_NE(messages.Messages()[0].text.find("\"" + SettingsFilePath + "\" cannot be read"), std::string::npos)
        << messages.Messages()[0].text;
    struct stat info {};
    ASSERT_EQ(stat(SettingsFilePath.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, off_t{300} << 20);

    // A file without read permission (root reads it anyway).
    if (geteuid() != 0) {
        messages.Clear();
        folder.Write("VL.INI", "[Main]\nSourceEditor=vi\n");
        // Write permission without read permission: the refusal must come from the failed read,
        // since writing by itself would be allowed.
        chmod(SettingsFilePath.c_str(), 0200);
        EXPECT_FALSE(WriteSettings());
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_NE(messages.Messages()[0].text.find("Permission denied"), std::string::npos);
        // Reading must be allowed again before the test can compare the content.
        chmod(SettingsFilePath.c_str(), 0600);
        EXPECT_EQ(folder.Read("VL.INI"), "[Main]\nSourceEditor=vi\n");
    }
    SetMessageSink(previous);
}

TEST_F(SettingsTest, BadValuesReadAsTheirNumbersOrTheDefaults) {
    // Garbage, a switch of 7, an out-of-range rendering mode, CRLF line ends.
    WriteIni("[Main]\r\nShowControlPanelOnStart=5\r\nShowHintsOnStart=abc\r\nSourceEditor=  \"vi\"  \r\n"
             "[Graphics]\r\nHighLights=7\r\nShadows=-3\r\nLowDetail=0x1\r\nSurfaceRenderingMode=7\r\n"
             "[Physics]\r\nMode=99999999999\r\n[View]\r\nMode=\r\n\x01\x02garbage line\r\n");
    ReadSettings();
    EXPECT_EQ(ShowControlPanelAtStart, 1);
    EXPECT_EQ(ShowHintsAtStart, 0);  // text without a number reads 0
    // The blanks around the value and the pair of quotes are both removed.
    EXPECT_EQ(SourceEditorCommand, "vi");
    EXPECT_EQ(HighLights, 1);
    // Any non-zero number turns a switch on, negative ones included: -3 reads as 1.
    EXPECT_EQ(Shadows, 1);
    EXPECT_EQ(LowDetail, 0);  // "0x1" is the number 0
    // The rendering mode is not a switch and is kept as read, so 7 also goes back into the file
    // unchanged.
    EXPECT_EQ(RenderMode, 7);
    // 99999999999 does not fit 32 bits and stops at the largest int instead of wrapping.
    EXPECT_EQ(PhysicsAccuracy, 2147483647);
    // A key that is present with nothing after the equals sign reads 0; the default of 1 is for an
    // absent key.
    EXPECT_EQ(ViewMode, 0);
    ASSERT_TRUE(WriteSettings());
    FlushProfileCache();
    EXPECT_EQ(ReadProfileString(SettingsFilePath, "Main", "ShowControlPanelOnStart", ""), "1");
    EXPECT_EQ(ReadProfileString(SettingsFilePath, "Graphics", "HighLights", ""), "1");
    EXPECT_EQ(ReadProfileString(SettingsFilePath, "Graphics", "SurfaceRenderingMode", ""), "7");
    // The file keeps its own line ends and its other lines.
    std::string text = folder.Read("VL.INI");
    EXPECT_NE(text.find("ShowControlPanelOnStart=1\r\n"), std::string::npos);
    // In the literal, g ends the \x02 escape because it is not a hex digit; a letter from a to f
    // there would become part of the number.
    EXPECT_NE(text.find("\x01\x02garbage line\r\n"), std::string::npos);
}

// The limits are inclusive: 640, 480 as position and 640 x 480 as size are kept, while 641, 481,
// 639 or 479 in its field replaces the placement. Moderately negative positions stay, as for a
// window partly off the screen, but extreme ones do not.
TEST_F(SettingsTest, PlacementRule) {
    struct Case {
        WindowPlacementSettings in;
        bool replaced;
    };
    const Case cases[] = {
        {{10, 20, 800, 600, 1}, false},
        {{640, 480, 640, 480, 0}, false},
        {{641, 0, 800, 600, 1}, true},
        {{0, 481, 800, 600, 0}, true},
        {{0, 0, 639, 600, 0}, true},
        {{0, 0, 800, 479, 0}, true},
        {{-100, -50, 1024, 768, 0}, false},
        {{0, 0, 100000, 600, 0}, true},
        {{-2000000000, 0, 800, 600, 0}, true},
    };
    for (const Case& c : cases) {
        // The rule edits its argument, so it works on a copy and the case stays available for
        // comparison.
        WindowPlacementSettings placement = c.in;
        EXPECT_EQ(ApplyPlacementRule(placement), c.replaced) << c.in.PositionX << "," << c.in.Width;
        if (c.replaced) {
            EXPECT_EQ(placement.PositionX, 0);
            EXPECT_EQ(placement.PositionY, 0);
            EXPECT_EQ(placement.Width, 640);
            EXPECT_EQ(placement.Height, 480);
        } else {
            EXPECT_EQ(placement.Width, c.in.Width);
        }
        // The maximized flag survives in both outcomes; a replacement concerns position and size.
        EXPECT_EQ(placement.IsMaximized, c.in.IsMaximized);
    }
    // One bad field discards the others too: PositionX=641 also resets the acceptable 5 and 900 x
    // 700. IsMaximized=3 is normalised to 1.
    WriteIni("[MainScreen]\nPositionX=641\nPositionY=5\nWidth=900\nHeight=700\nIsMaximized=3\n");
    ReadSettings();
    EXPECT_EQ(WindowPlacement.PositionX, 0);
    EXPECT_EQ(WindowPlacement.PositionY, 0);
    EXPECT_EQ(WindowPlacement.Width, 640);
    EXPECT_EQ(WindowPlacement.IsMaximized, 1);
}

// Leading slashes are skipped and the next character decides, in either case: "//Lx/y" and "lower"
// match, "/x/L" and "x /L" do not, and neither does a line with nothing after the slash.
TEST_F(SettingsTest, CommandLineRule) {
    struct Case {
        const char* line;
        bool quickStart;
    };
    const Case cases[] = {{"/L", true},     {"/l", true},  {"/load", true}, {"L", true},      {"x /L", false},
                          {"//Lx/y", true}, {"", false},   {"/", false},    {"/x/L", false}, {"lower", true}};
    for (const Case& c : cases) {
        // Both globals are reset for each case, or a match would still show in the cases after it.
        ShowSplash = 1;
        QuickStartRequested = 0;
        ApplyCommandLine(c.line);
        EXPECT_EQ(QuickStartRequested, c.quickStart ? 1 : 0) << c.line;
        EXPECT_EQ(ShowSplash, c.quickStart ? 0 : 1) << c.line;
    }
}

}  // namespace
