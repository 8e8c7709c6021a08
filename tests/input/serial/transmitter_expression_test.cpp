// The whole road of a transmitter input: bytes written to the port reach the value that an
// expression naming a standard channel returns, through the reader thread, the channel
// table and the interface configuration's mapping.

#include "expr/globals.h"
#include "expr/math_line.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "input/interface_config.h"
#include "input/serial_transmitter.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "tests/platform/serial/pseudo_terminal.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Evaluates (on this thread, as the main thread does) until the value is reached.
bool EvaluatesTo(MathLine& line, double expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::abs(line.Evaluate() - expected) > 1e-12) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A frame of `count` channels: channel 13 holds `value`, every other channel `others`.
std::vector<uint8_t> Frame(uint8_t count, uint8_t value, uint8_t others) {
    std::vector<uint8_t> frame = {1, count};
    for (int channel = 1; channel <= count; ++channel) frame.push_back(channel == 13 ? value : others);
    return frame;
}

class TransmitterExpression : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);  // the pty's missing DTR line is reported
        SetProgramFolder(folder.Path());
        SystemCalcTable.RegisterSystemObjects();
        SerialGlobalsInit();
    }
    void TearDown() override {
        CloseSerialPort();
        SerialGlobalsCleanup();
        for (auto& channel : ControlChannels) channel.reset();
        ControlChannelCount = 0;
        InterfaceConfigPath.clear();
        SystemCalcTable.Clear();
        SetProgramFolder(".");
        SetMessageSink(previousSink_);
    }
    CapturingMessageSink messages;
    TempFolder folder;
    PseudoTerminal pty;

private:
    MessageSink* previousSink_ = nullptr;
};

TEST_F(TransmitterExpression, BytesOnThePortChangeWhatElevatorReturns) {
    folder.Write("default.int",
                 "[Main]\nShortTitle=Transmitter\n"
                 "[_Elevator]\nType=Transmitter\nID=13\nReversed=1\nDefault=0.5\nCLow=0.2\nCHi=0.8\n");
    FlushProfileCache();
    RegisterControlChannels();
    ASSERT_EQ(ControlChannels[2]->ID, 13);  // no other channel writes its default there

    MathLine elevator("_Elevator");
    EXPECT_DOUBLE_EQ(elevator.Evaluate(), 0.5);  // the default, mapped and reversed

    ASSERT_TRUE(pty.Valid());
    InterfacePortName = pty.SlavePath();
    ReopenTransmitterPort();
    ASSERT_EQ(SerialConnected.load(), 1);

    auto mapped = [](int byte) { return 1.0 - (static_cast<double>(static_cast<float>(byte) / 255.0f) - 0.2) / (0.8 - 0.2); };
    ASSERT_TRUE(pty.Write(Frame(16, 102, 0)));
    EXPECT_TRUE(EvaluatesTo(elevator, mapped(102))) << elevator.Evaluate();
    ASSERT_TRUE(pty.Write(Frame(13, 250, 0)));  // above CHi: 1, reversed 0
    EXPECT_TRUE(EvaluatesTo(elevator, 0.0)) << elevator.Evaluate();
    ASSERT_TRUE(pty.Write(Frame(13, 20, 255)));  // below CLow: 0, reversed 1
    EXPECT_TRUE(EvaluatesTo(elevator, 1.0)) << elevator.Evaluate();
}

}  // namespace
