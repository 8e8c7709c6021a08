// Control channels as expression variables: the twelve standard channels registered after
// the system objects from the chosen interface configuration, inputs declared by model
// files, and the helpers that reload, reset and save all standard channels.

#include "expr/math_line.h"
#include "tests/input/control_channels/channel_fixture.h"

#include <vector>

namespace {

// The order is part of the test: index i is also the index into ControlChannels, the offset from
// table slot 62, and one less than the default channel number. _Elevator is index 2 and channel 3,
// _Aux7 is index 11 and channel 12.
const char* const kNames[] = {"_Throttle", "_Aileron", "_Elevator", "_Rudder", "_Retract", "_Aux1",
                              "_Aux2",     "_Aux3",    "_Aux4",     "_Aux5",   "_Aux6",    "_Aux7"};

// The application's menu list of interface configurations, as the channels see it.
class FakeConfigList : public InterfaceConfigList {
public:
    explicit FakeConfigList(std::string current) : current_(std::move(current)) {}
    std::string CurrentPath() const override { return current_; }
    // Only records the path and leaves current_ alone, so a test can count the calls and see which
    // path registration settled on.
    void UsePath(const std::string& path) override { used.push_back(path); }
    std::vector<std::string> used;

private:
    std::string current_;
};

using ControlChannelsTest = ChannelTest;

TEST_F(ControlChannelsTest, TheTwelveStandardChannelsFollowTheSystemObjects) {
    RegisterControlChannels();
    // 62 system objects plus the 12 channels. A wrong count stops the test here, because the loop
    // below indexes slots 62 to 73.
    ASSERT_EQ(SystemCalcTable.Count(), 74);
    EXPECT_EQ(SystemCalcTable.SystemCount(), 74);
    ASSERT_EQ(ControlChannelCount, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(SystemCalcTable.NameAt(62 + i), kNames[i]);
        // The table and ControlChannels must hold the same object, not two equal ones; otherwise a
        // reload or a changed setting would not reach the expressions.
        EXPECT_EQ(SystemCalcTable.NodeAt(62 + i), ControlChannels[i]);
        EXPECT_EQ(ControlChannels[i]->Name(), kNames[i]);
        // No default.int in the program folder: the default channel numbers.
        EXPECT_EQ(ControlChannels[i]->ID, i + 1);
        EXPECT_EQ(ControlChannels[i]->Type, InputDeviceType::Transmitter);
        EXPECT_FALSE(ControlChannels[i]->Calibrated);
    }
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ControlChannelsTest, TheInterfaceConfigurationComesFromTheListOrTheProgramFolder) {
    folder.Write("default.int", "[_Elevator]\nType=Joystick\nID=2\n");
    folder.Write("other.int", "[_Elevator]\nType=Microphone\nID=7\n");
    // The two files were written directly, so cached profile text is dropped before registration
    // reads them.
    FlushProfileCache();
    const std::string defaultPath = folder.Path() + "/default.int";
    const struct {
        const char* listed;  // nullptr: no list
        std::string expectedPath;
        InputDeviceType elevatorType;
        int32_t elevatorId;
    } cases[] = {
        {nullptr, defaultPath, InputDeviceType::Joystick, 2},
        {"", defaultPath, InputDeviceType::Joystick, 2},
        {"other", folder.File("other.int"), InputDeviceType::Microphone, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedPath);
        // A path that matches no case, so the check on InterfaceConfigPath below can only pass if
        // registration set it in this round.
        InterfaceConfigPath = "stale.int";
        if (c.listed == nullptr) {
            RegisterControlChannels();
        } else {
            // An empty current path makes registration fall back to default.int, and the list is
            // still told once which path is in use.
            FakeConfigList list(std::string(c.listed) == "other" ? folder.File("other.int") : "");
            RegisterControlChannels(&list);
            ASSERT_EQ(list.used.size(), 1u);
            EXPECT_EQ(list.used[0], c.expectedPath);
        }
        EXPECT_EQ(InterfaceConfigPath, c.expectedPath);
        EXPECT_EQ(ControlChannels[2]->Type, c.elevatorType);
        EXPECT_EQ(ControlChannels[2]->ID, c.elevatorId);
        // Neither file has a [_Throttle] section, so this channel keeps its own number whichever
        // file is chosen.
        EXPECT_EQ(ControlChannels[0]->ID, 1);
        EXPECT_EQ(SystemCalcTable.Count(), 74);  // registered again under the same names
    }
}

TEST_F(ControlChannelsTest, ExpressionsNamingChannelsBindAndReadThemLive) {
    RegisterControlChannels();
    // Names are bound while the line is built, so the channels have to be registered first; an
    // unknown name would show up in messages.
    MathLine line("(_Elevator-0.5)*2+_Aux7");
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_TRUE(line.HasFlatForm());
    TransmitterChannels[2].store(0.75f);
    // _Elevator is transmitter channel 3, stored in slot 2: (0.75 - 0.5) * 2 + 0 = 0.5.
    EXPECT_EQ(line.Evaluate(), 0.5);
    TransmitterChannels[2].store(1.5f);    // limited to 1
    TransmitterChannels[11].store(-3.0f);  // limited to 0
    // With the raw values limited to 1 and 0 this is (1 - 0.5) * 2 + 0 = 1. Without the limits it
    // would be 2 - 3 = -1.
    EXPECT_EQ(line.Evaluate(), 1.0);
    EXPECT_EQ(line.EvaluateByNodes(), 1.0);
    TransmitterChannels[11].store(0.25f);
    EXPECT_EQ(line.Evaluate(), 1.25);
    ControlChannels[11]->Reversed = 1;  // the mapping is applied at every read
    // Reversing turns 0.25 into 1 - 0.25 = 0.75, added to the 1.0 from the elevator.
    EXPECT_EQ(line.Evaluate(), 1.75);
}

// The flat form calls the channel at every evaluation: a keyboard channel's ramp moves
// with each one, by the time since the previous read.
TEST_F(ControlChannelsTest, TheFlatFormReadsKeyboardChannelsAtEveryEvaluation) {
    WriteConfig("[_Throttle]\nType=Keyboard\nRate=4\nDefault=0\nKeyUp=Q\n");
    RegisterControlChannels();
    MathLine line("_Throttle*1");
    ASSERT_TRUE(line.HasFlatForm());
    // Registration used the absent default.int, so the line was built while _Throttle was still a
    // transmitter channel. The reload switches that same object to the keyboard, and the existing
    // flat form has to follow.
    InterfaceConfigPath = folder.File("test.int");
    ReloadControlChannels();
    KeyStates['Q'] = 2;
    EXPECT_EQ(line.Evaluate(), 0.0);  // the first read after a reload does not move
    Advance(1.0);
    // Rate is the time in seconds for the full travel from 0 to 1, so one second at rate 4 moves
    // the value by 1/4.
    EXPECT_EQ(line.Evaluate(), 0.25);
    Advance(1.0);
    EXPECT_EQ(line.Evaluate(), 0.5);
    Advance(1.0);
    // Evaluating by nodes moves the same ramp on from where the flat form left it: 0.5 + 0.25.
    EXPECT_EQ(line.EvaluateByNodes(), 0.75);
}

TEST_F(ControlChannelsTest, ModelInputsTakeDeviceAndChannelFromTheModelFile) {
    const std::string model = folder.Write("plane.3dm",
                                           "[Flaps]\nType=Joystick\nID=2\n"
                                           "[Gear]\nType=Keyboard\nID=5\n"
                                           "[Mic]\nType=Microphone\nID=3\n"
                                           "[Smoke]\nType=joystick\nID=4\n"
                                           "[Far]\nID=40\n"
                                           "[Below]\nType=Microphone\nID=-1\n"
                                           "[Lowest]\nID=-2147483648\n"
                                           "[JoyFar]\nType=Joystick\nID=99\n");
    // A model's inputs never read the interface configuration.
    WriteConfig("[Flaps]\nType=Keyboard\nReversed=1\nDefault=0.7\nCLow=0\nCHi=0.5\n");
    // Joystick and microphone numbers index their tables directly, while transmitter numbers start
    // at 1. So ID=2 and ID=3 read slots 2 and 3 here, but the transmitter's ID=4 reads slot 3.
    JoystickChannels[2].store(1.5f);
    MicrophoneChannels[3].store(2.0f);
    TransmitterChannels[3].store(0.5f);

    const struct {
        const char* name;
        InputDeviceType type;
        int32_t id;
        double value;
    } rows[] = {
        {"Flaps", InputDeviceType::Joystick, 2, 1.5},     // joystick values are not limited
        {"Gear", InputDeviceType::Keyboard, 0, 0.0},      // the keyboard reads no channel number
        {"Mic", InputDeviceType::Microphone, 3, 1.0},
        {"Smoke", InputDeviceType::Transmitter, 4, 0.5},  // type names compare exactly
        {"Far", InputDeviceType::Transmitter, 40, 0.0},   // outside the table: 0
        {"Below", InputDeviceType::Microphone, -1, 0.0},
        {"Lowest", InputDeviceType::Transmitter, INT32_MIN, 0.0},
        {"JoyFar", InputDeviceType::Joystick, 99, 0.0},
        {"Missing", InputDeviceType::Transmitter, 0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Passing a file path instead of a channel number makes a model input, which takes only
        // Type and ID from that file. The conflicting [Flaps] section in the interface
        // configuration must leave no trace in the checks below.
        auto input = std::make_shared<ObjCalcInputVar>(row.name, model);
        EXPECT_EQ(input->Type, row.type);
        EXPECT_EQ(input->ID, row.id);
        EXPECT_FALSE(input->Reversed);
        EXPECT_FALSE(input->Calibrated);
        EXPECT_EQ(input->Default, 0.0);
        EXPECT_EQ(input->KeyUp, 'Q');
        EXPECT_EQ(input->KeyDown, 'Z');
        EXPECT_EQ(input->KeyCenter, 'A');
        // The input must be in the table before the MathLine is built, since the line looks it up
        // by name.
        SystemCalcTable.Register(input);
        MathLine line(row.name);
        EXPECT_EQ(line.Evaluate(), row.value);
    }
    EXPECT_EQ(messages.Count(), 0u);
}

// Channel numbers outside a device's table: reads give 0 (before reversing), writes of the
// default and calibration samples touch no table entry.
TEST_F(ControlChannelsTest, ChannelNumbersOutsideTheTablesReadZeroAndWriteNothing) {
    // Filling the tables with 0.25 exposes both kinds of slip: a stray read would give 0.25
    // instead of 0, and a stray write would change an entry.
    for (auto& c : TransmitterChannels) c.store(0.25f);
    for (auto& c : MicrophoneChannels) c.store(0.25f);
    for (auto& c : JoystickChannels) c.store(0.25f);
    // The numbers sit just past both ends of the tables and at the limits of int32_t. For
    // INT32_MIN the range has to be checked before 1 is subtracted to get the slot, as the
    // subtraction would overflow.
    const struct {
        InputDeviceType type;
        int32_t id;
    } rows[] = {
        {InputDeviceType::Transmitter, 0},  {InputDeviceType::Transmitter, 33},
        {InputDeviceType::Transmitter, -5}, {InputDeviceType::Transmitter, INT32_MIN},
        {InputDeviceType::Microphone, -1},  {InputDeviceType::Microphone, 17},
        {InputDeviceType::Microphone, INT32_MAX}, {InputDeviceType::Joystick, 33},
        {InputDeviceType::Joystick, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        ObjCalcInputVar input("_Out", folder.File("none.3dm"));
        input.Type = row.type;
        input.ID = row.id;
        input.Default = 0.9;
        // For a number inside the table this stores Default in the raw channel; here the 0.9 must
        // go nowhere.
        input.ResetToDefault();
        EXPECT_EQ(input.ReadValue(), 0.0);
        input.Reversed = 1;
        EXPECT_EQ(input.ReadValue(), 1.0);
        input.BeginCalibration();
        input.SampleCalibration();
        input.Calibrated = 1;
        EXPECT_EQ(input.ReadValue(), 1.0);  // raw 0 at the edge of an empty range, reversed
    }
    for (auto& c : TransmitterChannels) EXPECT_EQ(c.load(), 0.25f);
    for (auto& c : MicrophoneChannels) EXPECT_EQ(c.load(), 0.25f);
    for (auto& c : JoystickChannels) EXPECT_EQ(c.load(), 0.25f);
}

TEST_F(ControlChannelsTest, ResetReloadAndSaveReachEveryStandardChannel) {
    WriteConfig("[_Throttle]\nDefault=0.2\n[_Aux7]\nType=Microphone\nID=16\nDefault=0.4\n");
    RegisterControlChannels();  // no list: the program folder's default.int, which is absent
    EXPECT_EQ(ControlChannels[11]->Type, InputDeviceType::Transmitter);

    InterfaceConfigPath = folder.File("test.int");
    // A reload also stores each Default in the raw channel: 0.2 in transmitter slot 0 for channel
    // 1, and 0.4 in microphone slot 16 for ID=16.
    ReloadControlChannels();
    EXPECT_EQ(ControlChannels[11]->Type, InputDeviceType::Microphone);
    EXPECT_FLOAT_EQ(TransmitterChannels[0].load(), 0.2f);
    EXPECT_FLOAT_EQ(MicrophoneChannels[16].load(), 0.4f);

    // Moves both raw values away from their defaults, so that the checks after the reset cannot
    // pass on what the reload left behind.
    TransmitterChannels[0].store(0.9f);
    MicrophoneChannels[16].store(0.9f);
    ResetControlChannelsToDefault();
    EXPECT_FLOAT_EQ(TransmitterChannels[0].load(), 0.2f);
    EXPECT_FLOAT_EQ(MicrophoneChannels[16].load(), 0.4f);

    // Index 4 is _Retract, which has no section in the file yet; the save has to create one.
    ControlChannels[4]->Reversed = 1;
    SaveControlChannels();
    // Forces the reads below to come from the file and not from cached text.
    FlushProfileCache();
    for (const char* name : kNames)
        EXPECT_EQ(ReadProfileString(InterfaceConfigPath, name, "Type", "absent"),
                  std::string(name) == "_Aux7" ? "Microphone" : "Transmitter");
    EXPECT_EQ(ReadProfileString(InterfaceConfigPath, "_Retract", "Reversed", ""), "1");
}

}  // namespace
