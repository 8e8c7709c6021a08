// Interface configuration files: what Reload takes from a channel's section (limits,
// defaults, odd texts), what Save writes, the round trip through the INI layer, and the
// shipped default.int.

#include "platform/system/files.h"
#include "tests/input/control_channels/channel_fixture.h"

#include <cmath>
#include <set>

namespace {

using InterfaceConfigTest = ChannelTest;

// Each section isolates one rule. Building a channel from a name and a number loads its section at
// once from the current interface configuration, and the number serves when the section gives no
// ID.
TEST_F(InterfaceConfigTest, ReloadTakesEachKeyWithItsDefaultAndLimits) {
    WriteConfig(
        "[Main]\nShortTitle=Test\n"
        "[_Zero]\nID=0\n"
        "[_Negative]\nID=-5\n"
        "[_Forty]\nID=40\n"
        "[_Twenty]\nType=Transmitter\nID=20\n"
        "[_NotANumber]\nID=abc\n"
        "[_Lower]\nType=joystick\nID=3\n"
        "[_Mic]\nType=Microphone\nID=12\nDefault=0.375\n"
        "[_Keys]\nType=Keyboard\nID=5\nKeyUp=q\nKeyDown=7\nKeyCenter=\nRate=0.5\nDefault=0.25\n"
        "[_LowOnly]\nCLow=0.1\n"
        "[_HighOnly]\nCHi=0.9\n"
        "[_Range]\nCLow=0.2\nCHi=0.8\n"
        "[_Flags]\nReversed=2\nKeyAutoCenter=-1\n"
        "[_Big]\nID=4\nDefault=1.5\nRate=fast\n"
        "[_NaN]\nID=6\nType=Keyboard\nDefault=nan\n"
        "[_Spaces]\nType = Joystick \nID= 2 \n");
    TransmitterChannels[8].store(0.7f);  // the missing section's channel

    const struct {
        const char* name;
        int32_t channelNumber;  // the channel's number before the file is read
        InputDeviceType type;
        int32_t id;
        bool reversed, calibrated;
        double rate, defaultValue;
        char up, down, center;
        bool autoCenter;
    } rows[] = {
        {"_Zero", 7, InputDeviceType::Transmitter, 1, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_Negative", 7, InputDeviceType::Transmitter, 1, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_Forty", 7, InputDeviceType::Transmitter, 16, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_Twenty", 7, InputDeviceType::Transmitter, 16, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_NotANumber", 7, InputDeviceType::Transmitter, 1, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_Lower", 7, InputDeviceType::Transmitter, 3, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_Mic", 7, InputDeviceType::Microphone, 12, false, false, 0, 0.375, 'Q', 'Z', 'A', false},
        {"_Keys", 7, InputDeviceType::Keyboard, 5, false, false, 0.5, 0.25, 'Q', 'A', 'A', false},
        {"_Missing", 9, InputDeviceType::Transmitter, 9, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_MissingHigh", 30, InputDeviceType::Transmitter, 16, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_LowOnly", 7, InputDeviceType::Transmitter, 7, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_HighOnly", 7, InputDeviceType::Transmitter, 7, false, false, 0, 0, 'Q', 'Z', 'A', false},
        {"_Range", 7, InputDeviceType::Transmitter, 7, false, true, 0, 0, 'Q', 'Z', 'A', false},
        {"_Flags", 7, InputDeviceType::Transmitter, 7, true, false, 0, 0, 'Q', 'Z', 'A', true},
        {"_Big", 7, InputDeviceType::Transmitter, 4, false, false, 0, 1.5, 'Q', 'Z', 'A', false},
        {"_NaN", 7, InputDeviceType::Keyboard, 6, false, false, 0, NAN, 'Q', 'Z', 'A', false},
        {"_Spaces", 7, InputDeviceType::Joystick, 2, false, false, 0, 0, 'Q', 'Z', 'A', false},
    };
    // Transmitter numbers end up between 1 and 16: 0, -5 and the text abc give 1, while 20, 40 and
    // a preset number of 30 give 16. Keys are made upper case, and a digit or an empty text
    // becomes A. A channel counts as calibrated only when both CLow and CHi are present.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ObjCalcInputVar input(row.name, row.channelNumber);
        EXPECT_EQ(input.Type, row.type);
        EXPECT_EQ(input.ID, row.id);
        // Flags are compared as zero or not zero, because the file holds 2 and -1 for them.
        EXPECT_EQ(input.Reversed != 0, row.reversed);
        EXPECT_EQ(input.Calibrated != 0, row.calibrated);
        // A text that is no number, such as Rate=fast, gives 0.
        EXPECT_EQ(input.Rate, row.rate);
        EXPECT_EQ(input.LastKeyTime, 0.0);
        EXPECT_EQ(input.PlaybackValue, 0.0);
        // NaN is unequal even to itself, so this row needs isnan instead of EXPECT_EQ.
        if (std::isnan(row.defaultValue)) {
            EXPECT_TRUE(std::isnan(input.Default));
            EXPECT_EQ(input.RampValue, 0.0);  // a default that is not a number starts the ramp at 0
            EXPECT_EQ(input.ReadValue(), 0.0);
        } else {
            EXPECT_EQ(input.Default, row.defaultValue);
            EXPECT_EQ(input.RampValue, row.defaultValue);
        }
        EXPECT_EQ(input.KeyUp, row.up);
        EXPECT_EQ(input.KeyDown, row.down);
        EXPECT_EQ(input.KeyCenter, row.center);
        EXPECT_EQ(input.KeyAutoCenter != 0, row.autoCenter);
    }
    // The defaults went into the raw channels.
    EXPECT_EQ(TransmitterChannels[8].load(), 0.0f);
    EXPECT_EQ(MicrophoneChannels[12].load(), 0.375f);
    // _Big stores its default of 1.5 unlimited in slot 3 for channel 4. The limit to 1 is applied
    // when the channel is read, as the next check shows.
    EXPECT_EQ(TransmitterChannels[3].load(), 1.5f);
    EXPECT_EQ(ObjCalcInputVar("_Big", 7).ReadValue(), 1.0);

    ObjCalcInputVar low("_LowOnly", 7);
    // A lone CLow is still taken over, although the channel stays uncalibrated.
    EXPECT_EQ(low.CLow, 0.1);
    ObjCalcInputVar range("_Range", 7);
    EXPECT_EQ(range.CLow, 0.2);
    EXPECT_EQ(range.CHi, 0.8);
    // Written as the same subtraction because the comparison is exact; in floating point 0.8 - 0.2
    // need not equal the literal 0.6.
    EXPECT_EQ(range.Range, 0.8 - 0.2);

    // A calibrated channel reloaded from a section without a range: uncalibrated, and the
    // rest of the old range stays.
    range.CLow = 0.3;
    WriteConfig("[_Range]\nCHi=0.6\n");
    // The file now has CHi but no CLow, so its 0.6 is ignored and 0.8 stays. The 0.3 set in memory
    // differs from the 0.2 loaded earlier, which shows that CLow is not touched either.
    range.Reload();
    EXPECT_FALSE(range.Calibrated);
    EXPECT_EQ(range.CLow, 0.3);
    EXPECT_EQ(range.CHi, 0.8);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(InterfaceConfigTest, SaveWritesTheSectionInOrder) {
    // Starts from an empty file, so the complete text can be compared at the end.
    WriteConfig("");
    ObjCalcInputVar keys("_Throttle", 1);
    keys.Type = InputDeviceType::Keyboard;
    // A number is set, yet the expected text has no ID line for this section, because Save leaves
    // it out for a keyboard channel.
    keys.ID = 5;
    keys.Rate = 2.0;
    keys.Default = 0.25;
    keys.KeyUp = 'Q';
    keys.KeyDown = 'A';
    keys.KeyCenter = 'A';
    keys.Save();

    ObjCalcInputVar tx("_Elevator", 3);
    tx.Reversed = 1;
    // Calibrated decides whether Save writes CLow and CHi; the other two sections end without
    // them.
    tx.Calibrated = 1;
    tx.CLow = 0.1;
    tx.CHi = 0.9;
    tx.Save();

    ObjCalcInputVar mic("_Aux7", 12);
    mic.Type = InputDeviceType::Microphone;
    mic.KeyAutoCenter = 1;
    mic.Save();

    // The exact text pins the key order, six decimals, CRLF line ends and one blank line between
    // sections.
    EXPECT_EQ(ReadConfig(),
              "[_Throttle]\r\nType=Keyboard\r\nReversed=0\r\nRate=2.000000\r\nDefault=0.250000\r\n"
              "KeyUp=Q\r\nKeyDown=A\r\nKeyCenter=A\r\nKeyAutoCenter=0\r\n"
              "\r\n"
              "[_Elevator]\r\nType=Transmitter\r\nID=3\r\nReversed=1\r\nRate=0.000000\r\nDefault=0.000000\r\n"
              "KeyUp=Q\r\nKeyDown=Z\r\nKeyCenter=A\r\nKeyAutoCenter=0\r\nCLow=0.100000\r\nCHi=0.900000\r\n"
              "\r\n"
              "[_Aux7]\r\nType=Microphone\r\nID=12\r\nReversed=0\r\nRate=0.000000\r\nDefault=0.000000\r\n"
              "KeyUp=Q\r\nKeyDown=Z\r\nKeyCenter=A\r\nKeyAutoCenter=1\r\n");

    // No longer calibrated: the range in the file stays, and comes back with the next reload.
    tx.Calibrated = 0;
    // Save skips the range of an uncalibrated channel but does not delete the lines already there.
    // Because both are still present, the channel loaded next is calibrated again.
    tx.Save();
    FlushProfileCache();
    ObjCalcInputVar again("_Elevator", 3);
    EXPECT_TRUE(again.Calibrated);
}

TEST_F(InterfaceConfigTest, SaveAndReloadRoundTripKeepTheChannelsAndTheFile) {
    // The numbers already have six decimals and the keys stand in the order Save uses, so an
    // unchanged save can reproduce the text exactly. The comment, the Comment key and [Other]
    // belong to nobody here and must survive.
    const std::string original =
        "; kept comment\n[Main]\nShortTitle=Round trip\n\n"
        "[_Throttle]\nType=Keyboard\nReversed=0\nRate=1.500000\nDefault=0.000000\nKeyUp=Q\nKeyDown=A\n"
        "KeyCenter=A\nKeyAutoCenter=0\nComment=not ours\n\n"
        "[_Aileron]\nType=Transmitter\nID=2\nReversed=1\nRate=0.000000\nDefault=0.500000\nKeyUp=Q\n"
        "KeyDown=Z\nKeyCenter=A\nKeyAutoCenter=0\nCLow=0.125000\nCHi=0.875000\n\n"
        "[_Elevator]\nType=Joystick\nID=2\nReversed=0\nRate=0.000000\nDefault=0.000000\nKeyUp=Q\nKeyDown=Z\n"
        "KeyCenter=A\nKeyAutoCenter=0\n\n"
        "[_Rudder]\nType=Microphone\nID=16\nReversed=0\nRate=0.000000\nDefault=0.333333\nKeyUp=Q\nKeyDown=Z\n"
        "KeyCenter=A\nKeyAutoCenter=1\n\n[Other]\nKey=value\n";
    WriteConfig(original);
    const char* names[] = {"_Throttle", "_Aileron", "_Elevator", "_Rudder"};
    // Each temporary loads its section and writes it straight back. The LF line ends have to stay,
    // although a new file gets CRLF. The number 1 matters only for _Throttle, whose section has no
    // ID.
    for (const char* name : names) ObjCalcInputVar(name, 1).Save();
    EXPECT_EQ(ReadConfig(), original);

    // Changed channels written and read back.
    std::vector<ObjCalcInputVar> saved;
    for (const char* name : names) saved.emplace_back(name, 1);
    saved[0].KeyUp = 'W';
    saved[0].Rate = 0.75;
    saved[1].BeginCalibration();
    // _Aileron has ID=2, so sampling reads slot 1; the two samples give the calibration a low and
    // a high end.
    for (float raw : {0.25f, 0.75f}) {
        TransmitterChannels[1].store(raw);
        saved[1].SampleCalibration();
    }
    saved[2].Reversed = 1;
    saved[2].ID = 1;
    // Save writes no ID for a keyboard channel, but the old ID=16 line stays in the file. That is
    // how the reloaded channel gets 16 again and not the 1 passed to its constructor.
    saved[3].Type = InputDeviceType::Keyboard;
    for (const auto& channel : saved) channel.Save();
    const std::string written = ReadConfig();
    EXPECT_NE(written.find("; kept comment\n[Main]\nShortTitle=Round trip\n"), std::string::npos);
    EXPECT_NE(written.find("Comment=not ours\n"), std::string::npos);
    EXPECT_NE(written.find("[Other]\nKey=value\n"), std::string::npos);

    FlushProfileCache();
    for (const auto& before : saved) {
        SCOPED_TRACE(before.Name());
        ObjCalcInputVar after(before.Name(), 1);
        EXPECT_EQ(after.Type, before.Type);
        EXPECT_EQ(after.ID, before.ID);
        EXPECT_EQ(after.Reversed, before.Reversed);
        EXPECT_EQ(after.Calibrated, before.Calibrated);
        // Six decimals round a value by up to half a millionth, so the numbers are compared with a
        // tolerance.
        EXPECT_NEAR(after.CLow, before.CLow, 1e-6);
        EXPECT_NEAR(after.CHi, before.CHi, 1e-6);
        EXPECT_NEAR(after.Rate, before.Rate, 1e-6);
        EXPECT_NEAR(after.Default, before.Default, 1e-6);
        EXPECT_EQ(after.KeyUp, before.KeyUp);
        EXPECT_EQ(after.KeyDown, before.KeyDown);
        EXPECT_EQ(after.KeyCenter, before.KeyCenter);
        EXPECT_EQ(after.KeyAutoCenter, before.KeyAutoCenter);
        // Saving what was just loaded must change nothing, which the comparison with the earlier
        // text checks after the loop.
        after.Save();
    }
    EXPECT_EQ(ReadConfig(), written);
}

TEST_F(InterfaceConfigTest, ShortTitles) {
    EXPECT_EQ(ReadInterfaceShortTitle(folder.File("absent.int")), "*NoTitle*");
    const std::string path = WriteConfig("[_Throttle]\nType=Keyboard\n");
    EXPECT_EQ(ReadInterfaceShortTitle(path), "*NoTitle*");
    ASSERT_TRUE(WriteInterfaceShortTitle(path, std::string(300, 'x')));
    // A title reads back with at most 255 characters, so 45 of the 300 are lost.
    EXPECT_EQ(ReadInterfaceShortTitle(path), std::string(255, 'x'));
    EXPECT_EQ(ReadProfileString(path, "_Throttle", "Type", ""), "Keyboard");
}

// The shipped interface configuration puts every standard channel on letter keys that do
// not fight each other, and a save keeps the file as it is.
TEST_F(InterfaceConfigTest, TheShippedDefaultFliesWithTheKeyboard) {
    std::string shipped;
    ASSERT_TRUE(ReadWholeFile(std::string(VOLANTIS_DATA_FOLDER) + "/default.int", shipped));
    // Works on a copy in the test folder, because the save at the end writes to the file in use.
    folder.Write("default.int", shipped);
    FlushProfileCache();
    RegisterControlChannels();
    ASSERT_EQ(InterfaceConfigPath, folder.Path() + "/default.int");
    EXPECT_NE(ReadInterfaceShortTitle(InterfaceConfigPath), "*NoTitle*");

    std::set<char> moving;  // up and down keys of all channels
    for (int i = 0; i < ControlChannelCount; ++i) {
        const ObjCalcInputVar& channel = *ControlChannels[i];
        SCOPED_TRACE(channel.Name());
        EXPECT_EQ(channel.Type, InputDeviceType::Keyboard);
        EXPECT_GT(channel.Rate, 0.0);
        EXPECT_GE(channel.Default, 0.0);
        EXPECT_LE(channel.Default, 1.0);
        EXPECT_FALSE(channel.Calibrated);
        EXPECT_NE(channel.KeyUp, channel.KeyDown);
        // insert reports false for a key that is already in the set, so a letter shared by two
        // channels fails here, whether it moves them up or down.
        EXPECT_TRUE(moving.insert(channel.KeyUp).second) << channel.KeyUp;
        EXPECT_TRUE(moving.insert(channel.KeyDown).second) << channel.KeyDown;
        // Loading changes case and replaces unusable keys with A, so the loaded value alone would
        // hide a badly written key. The raw text is compared for that reason.
        const std::string section = ReadProfileString(InterfaceConfigPath, channel.Name(), "KeyUp", "");
        EXPECT_EQ(section, std::string(1, channel.KeyUp));  // written as the letters they are
    }
    // Centre keys either centre the sticks or are a channel's own down key.
    for (int i = 0; i < ControlChannelCount; ++i) {
        const ObjCalcInputVar& channel = *ControlChannels[i];
        // This needs the full set of moving keys and therefore a second loop. A centre key may
        // equal its own channel's down key, but must not move another channel.
        if (channel.KeyCenter != channel.KeyDown) {
            EXPECT_EQ(moving.count(channel.KeyCenter), 0u) << channel.Name();
        }
    }
    // The stick channels centre themselves; the throttle stays where it is left.
    EXPECT_FALSE(ControlChannels[0]->KeyAutoCenter);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(ControlChannels[i]->KeyAutoCenter);
        // 0.5 is also where auto-centring comes to rest, so these channels start where they return
        // to.
        EXPECT_EQ(ControlChannels[i]->Default, 0.5);
    }

    SaveControlChannels();
    // Holds only if the shipped file already has every key that Save writes, in the same number
    // format.
    EXPECT_EQ(folder.Read("default.int"), shipped);
}

}  // namespace
