#pragma once
// A clean world for control-channel tests: the system objects registered, the device
// tables, keys and recording state cleared, a scratch program folder, and a clock for the
// keyboard ramp that only moves when the test moves it.

#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "input/interface_config.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

inline double fakeClockSeconds = 0.0;

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);
        SetProgramFolder(folder.Path());
        SystemCalcTable.RegisterSystemObjects();
        ClearDevices();
        for (int& key : KeyStates) key = 0;
        RecordingState = 0;
        fakeClockSeconds = 100.0;
        SetKeyboardClockSource([] { return fakeClockSeconds; });
        InterfaceConfigPath = folder.File("test.int");
    }

    void TearDown() override {
        SetKeyboardClockSource(nullptr);
        for (auto& channel : ControlChannels) channel.reset();
        ControlChannelCount = 0;
        InterfaceConfigPath.clear();
        RecordingState = 0;
        for (int& key : KeyStates) key = 0;
        SystemCalcTable.Clear();
        SetProgramFolder(".");
        SetMessageSink(previousSink_);
    }

    static void ClearDevices() {
        for (auto& c : TransmitterChannels) c.store(0.0f);
        for (auto& c : JoystickChannels) c.store(0.0f);
        for (auto& c : MicrophoneChannels) c.store(0.0f);
    }

    // Writes the interface configuration file that Reload and Save use.
    std::string WriteConfig(std::string_view text) {
        folder.Write("test.int", text);
        FlushProfileCache();
        return InterfaceConfigPath;
    }
    std::string ReadConfig() const { return folder.Read("test.int"); }

    static void Advance(double seconds) { fakeClockSeconds += seconds; }

    TempFolder folder;
    CapturingMessageSink messages;

private:
    MessageSink* previousSink_ = nullptr;
};
