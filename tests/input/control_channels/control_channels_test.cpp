// Control channels as expression variables: the twelve standard channels registered after
// the system objects, inputs declared by model files, and reading the device tables.

#include "expr/math_line.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

class ControlChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetMessageSink(&messages);
        SystemCalcTable.RegisterSystemObjects();
        for (auto& c : TransmitterChannels) c.store(0.0f);
        for (auto& c : JoystickChannels) c.store(0.0f);
        for (auto& c : MicrophoneChannels) c.store(0.0f);
    }
    void TearDown() override {
        SystemCalcTable.Clear();
        SetMessageSink(previous_);
    }
    CapturingMessageSink messages;

private:
    MessageSink* previous_ = nullptr;
};

TEST_F(ControlChannelsTest, TheTwelveStandardChannelsFollowTheSystemObjects) {
    RegisterControlChannels();
    const char* names[] = {"_Throttle", "_Aileron", "_Elevator", "_Rudder", "_Retract", "_Aux1",
                           "_Aux2",     "_Aux3",    "_Aux4",     "_Aux5",   "_Aux6",    "_Aux7"};
    ASSERT_EQ(SystemCalcTable.Count(), 74);
    EXPECT_EQ(SystemCalcTable.SystemCount(), 74);
    ASSERT_EQ(ControlChannelCount, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(SystemCalcTable.NameAt(62 + i), names[i]);
        EXPECT_EQ(SystemCalcTable.NodeAt(62 + i), ControlChannels[i]);
        EXPECT_EQ(ControlChannels[i]->Name(), names[i]);
        EXPECT_EQ(ControlChannels[i]->ID, i + 1);
        EXPECT_EQ(ControlChannels[i]->Type, InputDeviceType::Transmitter);
    }
}

TEST_F(ControlChannelsTest, ExpressionsNamingChannelsBindAndReadThemLive) {
    RegisterControlChannels();
    MathLine line("(_Elevator-0.5)*2+_Aux7");
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_TRUE(line.HasFlatForm());
    TransmitterChannels[2].store(0.75f);
    EXPECT_EQ(line.Evaluate(), 0.5);
    TransmitterChannels[2].store(1.5f);   // limited to 1
    TransmitterChannels[11].store(-3.0f); // limited to 0
    EXPECT_EQ(line.Evaluate(), 1.0);
    EXPECT_EQ(line.EvaluateByNodes(), 1.0);
    TransmitterChannels[11].store(0.25f);
    EXPECT_EQ(line.Evaluate(), 1.25);
}

TEST_F(ControlChannelsTest, ModelInputsTakeDeviceAndChannelFromTheModelFile) {
    TempFolder folder;
    const std::string model = folder.Write("plane.3dm",
                                           "[Flaps]\nType=Joystick\nID=2\n"
                                           "[Gear]\nType=Keyboard\nID=5\n"
                                           "[Mic]\nType=Microphone\nID=3\n"
                                           "[Smoke]\nType=joystick\nID=4\n"
                                           "[Far]\nID=40\n"
                                           "[Below]\nType=Microphone\nID=-1\n");
    JoystickChannels[2].store(1.5f);
    MicrophoneChannels[3].store(2.0f);
    TransmitterChannels[3].store(0.5f);

    const struct {
        const char* name;
        InputDeviceType type;
        int32_t id;
        double value;
    } rows[] = {
        {"Flaps", InputDeviceType::Joystick, 2, 1.5},      // joystick values are not limited
        {"Gear", InputDeviceType::Keyboard, 0, 0.0},       // the keyboard reads no channel number
        {"Mic", InputDeviceType::Microphone, 3, 1.0},
        {"Smoke", InputDeviceType::Transmitter, 4, 0.5},   // type names compare exactly
        {"Far", InputDeviceType::Transmitter, 40, 0.0},    // outside the table: 0
        {"Below", InputDeviceType::Microphone, -1, 0.0},
        {"Missing", InputDeviceType::Transmitter, 0, 0.0},
    };
    for (const auto& row : rows) {
        auto input = std::make_shared<ObjCalcInputVar>(row.name, model);
        EXPECT_EQ(input->Type, row.type) << row.name;
        EXPECT_EQ(input->ID, row.id) << row.name;
        SystemCalcTable.Register(input);
        MathLine line(row.name);
        EXPECT_EQ(line.Evaluate(), row.value) << row.name;
    }
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ControlChannelsTest, KeyboardInputsReadTheirRampValue) {
    auto input = std::make_shared<ObjCalcInputVar>("_Throttle", 1);
    input->Type = InputDeviceType::Keyboard;
    input->RampValue = 0.3;
    EXPECT_EQ(input->ReadValue(), 0.3);
    EXPECT_EQ(InputDeviceTypeFromText("Keyboard"), InputDeviceType::Keyboard);
    EXPECT_EQ(InputDeviceTypeFromText("Microphone"), InputDeviceType::Microphone);
    EXPECT_EQ(InputDeviceTypeFromText(""), InputDeviceType::Transmitter);
}

}  // namespace
