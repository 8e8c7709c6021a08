// The Configure Inputs window and the channel dialog with scripted answers: the fields read
// from and written to the interface configuration file, calibration, reversing, the bars,
// "SaveAs" and "Cancel".

#include "app/configure_inputs/configure_inputs.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/interface_config.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"
#include "platform/ui/ui_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Answers with the one path it was built with and ignores requests to use another, so the channels
// are registered from the test's own file whatever the code under test asks for.
class FixedList final : public InterfaceConfigList {
public:
    explicit FixedList(std::string path) : path_(std::move(path)) {}
    std::string CurrentPath() const override { return path_; }
    void UsePath(const std::string&) override {}

private:
    std::string path_;
};

// Indexes into ControlChannels, also used as row numbers for BarPosition and SetReversed. The
// values must follow the order in which RegisterControlChannels fills the array.
enum Row { Throttle = 0, Aileron = 1, Elevator = 2, Rudder = 3 };

// The channels, the configuration path, the symbol table and the raw input arrays are globals that
// outlive a test. SetUp and TearDown therefore bring them to a known state around each one.
class ConfigureInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        SystemCalcTable.RegisterSystemObjects();
        // Raw inputs start at zero so that a reading or a calibrated range comes only from values
        // the test itself stores.
        for (auto& c : TransmitterChannels) c.store(0.0f);
        for (auto& c : JoystickChannels) c.store(0.0f);
        RecordingState = 0;
        ui.SetScript(&script);
    }
    void TearDown() override {
        ui.SetScript(nullptr);
        for (auto& channel : ControlChannels) channel.reset();
        ControlChannelCount = 0;
        InterfaceConfigPath.clear();
        SystemCalcTable.Clear();
        FlushProfileCache();
        SetProgramFolder(".");
    }

    // The standard channels read from test.int holding the text.
    void Load(std::string_view text) {
        // The file is written without going through the profile cache, so the cache is flushed
        // before the channels are read. Otherwise text cached from an earlier file could be used
        // instead.
        folder.Write("test.int", text);
        FlushProfileCache();
        FixedList list(folder.File("test.int"));
        RegisterControlChannels(&list);
    }
    // Adds one line to the script and must be called before the window is run. A line that does
    // not parse fails the test, but ASSERT_TRUE returns only from this helper, so the test body
    // carries on.
    void Answer(const std::string& line) {
        std::string error;
        ASSERT_TRUE(script.AddLines(line + "\n", error)) << error;
    }
    // Flushes the cache first so the value comes from the file on disk. An empty path means the
    // current InterfaceConfigPath, and "(none)" stands for a key that is absent.
    std::string Key(std::string_view section, std::string_view key, std::string_view path = {}) {
        FlushProfileCache();
        return ReadProfileString(path.empty() ? std::string_view(InterfaceConfigPath) : path, section, key, "(none)");
    }
    // The pointer is not checked, so Load must have registered the channels first.
    static ObjCalcInputVar& Channel(int row) { return *ControlChannels[row]; }

    TempFolder folder;
    // Declared before the shell, which is given its address: members are destroyed in reverse
    // order, so the script outlives the shell.
    DialogScript script;
    UiShell ui;
};

TEST_F(ConfigureInputsTest, OkWritesTheDescriptionAndEveryChannelCancelWritesNothing) {
    // Only two channels are named here. The others take their defaults, which is how _Aux7 later
    // comes to be written with ID 12.
    Load("[Main]\nShortTitle=My box\n[_Throttle]\nType=Transmitter\nID=3\n[_Aileron]\nType=Joystick\nID=1\n");
    EXPECT_EQ(ConfigureInputsForm().description, "My box");
    const std::string before = folder.Read("test.int");

    // Cancel: the reverse box stays in force in memory, the file is untouched.
    Answer("answer dialog \"Configure Inputs\" cancel desc=Other reverse_Throttle=1");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(Channel(Throttle).Reversed, 1);
    EXPECT_EQ(folder.Read("test.int"), before);

    // The cancelled run left the throttle reversed in memory, so this run has to clear the box for
    // "Reversed" to be written as 0.
    Answer("answer dialog \"Configure Inputs\" ok desc=\"Stick box\" reverse_Aileron=1 reverse_Throttle=0");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"Main", "ShortTitle", "Stick box"}, {"_Throttle", "Type", "Transmitter"}, {"_Throttle", "ID", "3"},
        {"_Throttle", "Reversed", "0"},      {"_Aileron", "Type", "Joystick"},     {"_Aileron", "Reversed", "1"},
        {"_Aux7", "Type", "Transmitter"},    {"_Aux7", "ID", "12"},                {"_Aux7", "Default", "0.000000"},
        {"_Aux7", "KeyUp", "Q"},             {"_Aux7", "CLow", "(none)"},
    };
    for (const auto& row : rows) EXPECT_EQ(Key(row.section, row.key), row.value) << row.section << " " << row.key;
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(ConfigureInputsTest, AMissingFileShowsNoTitleAndOkCreatesIt) {
    Load("");
    // The path is changed after loading, so the channels already exist in memory with default
    // values while the file the window reads its title from does not.
    InterfaceConfigPath = folder.File("new.int");
    EXPECT_EQ(ConfigureInputsForm().description, "*NoTitle*");
    Answer("answer dialog \"Configure Inputs\" ok");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(Key("Main", "ShortTitle"), "*NoTitle*");
    EXPECT_EQ(Key("_Elevator", "ID"), "3");
}

TEST_F(ConfigureInputsTest, TheChannelDialogShowsAndChangesTheChannelInMemory) {
    Load("[_Rudder]\nType=Keyboard\nRate=2.5\nDefault=0.5\nKeyUp=e\nKeyDown=d\nKeyCenter=s\nKeyAutoCenter=1\n");
    // Built directly, without a script, to check the texts shown. The file gives no ID, so the
    // rudder shows its default 4; numbers appear with six decimals and the lower-case key letters
    // as capitals.
    InputConfigDialog shown(Channel(Rudder));
    EXPECT_EQ(shown.Title(), "Configure _Rudder:");
    EXPECT_EQ(shown.typeIndex, 2);
    EXPECT_EQ(shown.channelText, "4");
    EXPECT_EQ(shown.rateText, "2.500000");
    EXPECT_EQ(shown.defaultText, "0.500000");
    EXPECT_EQ(shown.upText + shown.centerText + shown.downText, "ESD");
    EXPECT_TRUE(shown.autoCenter);

    // The rows run in order on one channel, and a field left out keeps the value of the row
    // before. Channel 123 gives 12, as only two characters are kept, while 40 is limited to 16 and
    // 0 is raised to 1. The long rate keeps its first eleven digits, and "abc" gives 0. A key that
    // is a digit or empty becomes A.
    const struct {
        const char* fields;
        InputDeviceType type;
        int32_t id;
        double rate, defaultValue;
        const char* keys;  // up, center, down
        uint8_t autoCenter;
    } rows[] = {
        {"type=Transmitter channel=7", InputDeviceType::Transmitter, 7, 2.5, 0.5, "ESD", 1},
        {"type=microphone channel=123 rate=abc default=0.25 autocenter=0", InputDeviceType::Microphone, 12, 0.0, 0.25,
         "ESD", 0},
        // Channel numbers stay within the channels a configuration file may name; a text
        // that is not digits only keeps the number the channel has.
        {"type=Joystick channel=40 rate=123456789012345 up=q center=7 down=\"\"", InputDeviceType::Joystick, 16,
         12345678901.0, 0.25, "QAA", 0},
        {"channel=3", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=x", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=-5", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=-", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=+5", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=5.", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=.5", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=\"\"", InputDeviceType::Joystick, 3, 12345678901.0, 0.25, "QAA", 0},
        {"channel=0", InputDeviceType::Joystick, 1, 12345678901.0, 0.25, "QAA", 0},
        {"channel=09", InputDeviceType::Joystick, 9, 12345678901.0, 0.25, "QAA", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fields);
        // The inner dialog opens while the outer window is running, through edit=_Rudder, so its
        // answer must be in the script before the run starts.
        Answer(std::string("answer dialog \"Configure _Rudder:\" ok ") + row.fields);
        // The window itself is cancelled, yet the values accepted in the inner dialog stay in
        // memory. The next row depends on that.
        Answer("answer dialog \"Configure Inputs\" cancel edit=_Rudder");
        ASSERT_TRUE(RunScriptedConfigureInputs(ui));
        const ObjCalcInputVar& rudder = Channel(Rudder);
        EXPECT_EQ(rudder.Type, row.type);
        EXPECT_EQ(rudder.ID, row.id);
        EXPECT_DOUBLE_EQ(rudder.Rate, row.rate);
        EXPECT_DOUBLE_EQ(rudder.Default, row.defaultValue);
        EXPECT_EQ(std::string({rudder.KeyUp, rudder.KeyCenter, rudder.KeyDown}), row.keys);
        EXPECT_EQ(rudder.KeyAutoCenter, row.autoCenter);
    }
    // A cancelled dialog changes nothing.
    Answer("answer dialog \"Configure _Rudder:\" cancel channel=5");
    Answer("answer dialog \"Configure Inputs\" cancel edit=_Rudder");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(Channel(Rudder).ID, 9);
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(ConfigureInputsTest, AChannelNumberTypedInTheDialogIsReadAtOnceAndSavedWithinTheRange) {
    Load("[_Throttle]\nID=1\n");
    // Transmitter channel numbers count from one, so ID 7 reads element 6. Joystick ID 1, in
    // contrast, reads element 1.
    TransmitterChannels[6].store(0.7f);
    Answer("answer dialog \"Configure _Throttle:\" ok channel=7");
    Answer("answer dialog \"Configure Inputs\" cancel edit=_Throttle");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_NEAR(Channel(Throttle).ReadValue(), 0.7, 1e-6);

    Answer("answer dialog \"Configure _Throttle:\" ok channel=40");
    Answer("answer dialog \"Configure Inputs\" ok edit=_Throttle");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(Key("_Throttle", "ID"), "16");
    // Without the flush, Reload could be answered from the cache rather than from the saved file.
    FlushProfileCache();
    Channel(Throttle).Reload();
    EXPECT_EQ(Channel(Throttle).ID, 16);
}

TEST_F(ConfigureInputsTest, CalibrationSamplesEveryTickAndOkWritesTheRanges) {
    Load("[_Throttle]\nID=1\n[_Aileron]\nID=2\n[_Elevator]\nType=Joystick\nID=1\n");
    ConfigureInputsForm form;
    form.BeginCalibration();
    // The lowest and highest samples lie in the middle of the sequence, so a range taken from just
    // the first and last ticks would fail: 0.5 and 0.4 instead of 0.1 and 0.9.
    for (float raw : {0.5f, 0.1f, 0.9f, 0.4f}) {
        TransmitterChannels[0].store(raw);
        form.Tick();
    }
    form.EndCalibration();
    EXPECT_NEAR(Channel(Throttle).CLow, 0.1, 1e-6);
    EXPECT_NEAR(Channel(Throttle).CHi, 0.9, 1e-6);
    // A channel that did not move has an empty range at its one value.
    EXPECT_EQ(Channel(Aileron).CLow, Channel(Aileron).CHi);
    // Joystick channels are marked calibrated too, and read as before.
    JoystickChannels[1].store(0.3f);
    EXPECT_EQ(Channel(Elevator).Calibrated, 1);
    EXPECT_NEAR(Channel(Elevator).ReadValue(), 0.3, 1e-6);
    TransmitterChannels[0].store(0.5f);
    // Raw 0.5 lies halfway through the range: (0.5 - 0.1) / (0.9 - 0.1) = 0.5.
    EXPECT_NEAR(Channel(Throttle).ReadValue(), 0.5, 1e-6);

    // Scripted: three ticks while the box is open, then OK writes the ranges.
    TransmitterChannels[1].store(0.25f);
    Answer("answer message \"Calibrating All Inputs...\" ok");
    // The second calibration starts afresh. The aileron's earlier range was 0 to 0, and had it
    // been kept, CLow would be written as 0 and not 0.25.
    Answer("answer dialog \"Configure Inputs\" ok calibrate=3");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(Key("_Aileron", "CLow"), "0.250000");
    EXPECT_EQ(Key("_Aileron", "CHi"), "0.250000");
    ASSERT_EQ(script.Log().size(), 2u);
    // The window is logged first and the calibration message it opens second.
    EXPECT_EQ(script.Log()[1].text, kCalibrationText);
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(ConfigureInputsTest, CalibrationEndedBeforeAnyTickLeavesTheBeginRange) {
    Load("[_Throttle]\nID=1\n[_Aileron]\nID=2\nReversed=1\n");
    TransmitterChannels[0].store(0.5f);
    TransmitterChannels[1].store(0.5f);
    Answer("answer message \"Calibrating All Inputs...\" ok");
    // With no ticks, no sample ever replaces the range set when calibration begins.
    Answer("answer dialog \"Configure Inputs\" cancel calibrate=0");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(Channel(Throttle).Calibrated, 1);
    // The low end starts at a huge value so that any ordinary first sample falls below it. The
    // tolerance, a millionth of that value, leaves room for float rounding.
    EXPECT_NEAR(Channel(Throttle).CLow, 1e38, 1e32);
    // Raw 0.5 is far below the low end, so the reading is 0.0. The reversed aileron gives 1 - 0 =
    // 1.0.
    EXPECT_DOUBLE_EQ(Channel(Throttle).ReadValue(), 0.0);
    EXPECT_DOUBLE_EQ(Channel(Aileron).ReadValue(), 1.0);
}

TEST_F(ConfigureInputsTest, BarsFollowTheChannelsReversingAndStayWithinTheirRange) {
    Load("[_Throttle]\nID=1\n[_Aileron]\nType=Joystick\nID=1\n");
    ConfigureInputsForm form;
    // Bars run from 0 to 100: 0.25 gives 25, or 75 when reversed. Readings outside 0 to 1 stop at
    // the ends. NaN needs its own row because it fails every ordered comparison, and converting it
    // to an integer is undefined in C++.
    const struct {
        float raw;
        float joystick;
        bool reversed;
        int throttleBar, aileronBar;
    } rows[] = {
        {0.25f, 0.5f, false, 25, 50},
        {0.25f, 0.5f, true, 75, 50},
        {2.0f, 7.0f, false, 100, 100},
        {0.0f, -3.0f, false, 0, 0},
        {0.0f, std::numeric_limits<float>::quiet_NaN(), false, 0, 0},
    };
    for (const auto& row : rows) {
        TransmitterChannels[0].store(row.raw);
        JoystickChannels[1].store(row.joystick);
        form.SetReversed(Throttle, row.reversed);
        // Tick comes after the inputs and the reverse box are set, so the bars reflect this row
        // and not the one before.
        form.Tick();
        EXPECT_EQ(form.BarPosition(Throttle), row.throttleBar) << row.raw;
        EXPECT_EQ(form.BarPosition(Aileron), row.aileronBar) << row.joystick;
    }
    // Rows outside the table give 0 rather than reading past the array; the last valid row is 11.
    EXPECT_EQ(form.BarPosition(-1), 0);
    EXPECT_EQ(form.BarPosition(12), 0);
}

TEST_F(ConfigureInputsTest, SaveAsChangesThePathAndOkWritesThere) {
    Load("[Main]\nShortTitle=First\n");
    const std::string first = InterfaceConfigPath;
    folder.Write("second.int", "[Main]\nShortTitle=Second\n");
    const std::string second = folder.File("second.int");

    Answer("answer file \"Save As\" ok path=" + second);
    Answer("answer dialog \"Configure Inputs\" cancel saveas=1");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(InterfaceConfigPath, second);  // kept after Cancel
    // Choosing an existing file does not write to it: only OK in the window does, so the old title
    // is still there.
    EXPECT_EQ(Key("Main", "ShortTitle", second), "Second");

    // A cancelled file dialog changes nothing.
    Answer("answer file \"Save As\" cancel");
    Answer("answer dialog \"Configure Inputs\" ok saveas=1 desc=Copy");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(InterfaceConfigPath, second);
    EXPECT_EQ(Key("Main", "ShortTitle", second), "Copy");
    // second.int never held this key, so the value comes from the channels in memory.
    EXPECT_EQ(Key("_Throttle", "ID", second), "1");
    EXPECT_EQ(Key("Main", "ShortTitle", first), "First");
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(ConfigureInputsTest, SaveAsNamesANewFileThatOkCreates) {
    Load("[Main]\nShortTitle=First\n[_Throttle]\nID=4\n");
    const std::string fresh = folder.File("fresh.int");
    Answer("answer file \"Save As\" ok path=" + fresh);
    Answer("answer dialog \"Configure Inputs\" ok saveas=1 desc=Fresh");
    ASSERT_TRUE(RunScriptedConfigureInputs(ui));
    EXPECT_EQ(InterfaceConfigPath, fresh);
    EXPECT_EQ(Key("Main", "ShortTitle", fresh), "Fresh");
    // ID 4 differs from the throttle's default of 1, which shows that the loaded settings are
    // carried into the new file.
    EXPECT_EQ(Key("_Throttle", "ID", fresh), "4");
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(ConfigureInputsTest, WithoutAScriptTheWindowIsLeftToTheUser) {
    Load("");
    // Undoes the SetScript call in SetUp. The function then returns false, telling the caller that
    // no scripted run took place.
    ui.SetScript(nullptr);
    EXPECT_FALSE(RunScriptedConfigureInputs(ui));
}

}  // namespace
