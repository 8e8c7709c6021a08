// The automatic recorder configuration and the recording level adjustment against a
// mixer in memory: each kind of source-selection control, a destination without one, a
// card without a microphone line, a mixer that does not open; the level stepped down on
// clipping and up when quiet, and left alone without a capture level.

#include "input/capture_level.h"
#include "input/recorder_configuration.h"
#include "tests/input/microphone/fake_mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = SourceSelectionKind;

std::shared_ptr<FakeMixerState> Card(std::optional<Kind> control, std::vector<MixerSourceLine> lines,
                                     std::vector<bool> values) {
    auto state = std::make_shared<FakeMixerState>();
    state->control = control;
    state->lines = std::move(lines);
    state->values = std::move(values);
    return state;
}

const std::vector<MixerSourceLine> kLines = {{"Line", false}, {"CD", false}, {"Mic", true}, {"Front Mic", true}};

TEST(RecorderConfigurationTest, FindsTheFirstMicrophoneLine) {
    EXPECT_EQ(FindMicrophoneLine(FakeMixerOpener(Card(std::nullopt, kLines, {}))), 2);
    EXPECT_EQ(FindMicrophoneLine(FakeMixerOpener(Card(std::nullopt, {{"Line", false}, {"CD", false}}, {}))), 0);
    auto closed = std::make_shared<FakeMixerState>();
    closed->opens = false;
    EXPECT_EQ(FindMicrophoneLine(FakeMixerOpener(closed)), 0);
    EXPECT_EQ(FindMicrophoneLine(nullptr), 0);
}

TEST(RecorderConfigurationTest, EachRoutineSetsTheMicrophoneItemOfItsControlKindOnly) {
    struct Routine {
        Kind kind;
        int (*select)(const RecordingMixerOpener&);
    } routines[] = {{Kind::Multiplexer, SelectMicrophoneSourceMux},
                    {Kind::Mixer, SelectMicrophoneSourceMixer},
                    {Kind::MultipleSelect, SelectMicrophoneSourceMultiSelect},
                    {Kind::SingleSelect, SelectMicrophoneSourceSingleSelect}};
    for (const Routine& card : routines) {
        for (const Routine& routine : routines) {
            auto state = Card(card.kind, kLines, {true, true, false, true});
            EXPECT_EQ(routine.select(FakeMixerOpener(state)), 0);
            const std::vector<bool> expected =
                routine.kind == card.kind ? std::vector<bool>{false, false, true, false} : std::vector<bool>{true, true, false, true};
            EXPECT_EQ(state->values, expected) << static_cast<int>(card.kind) << " " << static_cast<int>(routine.kind);
            // The routine opened the mixer for the search and once more for the control,
            // and closed both.
            EXPECT_EQ(state->openCount, 2);
            EXPECT_EQ(state->closeCount, 2);
        }
    }
}

TEST(RecorderConfigurationTest, ConfiguringChangesOnlyWhatTheCardHas) {
    // Every kind of control in turn, through the configuration the microphone input runs.
    for (Kind kind : {Kind::Multiplexer, Kind::Mixer, Kind::MultipleSelect, Kind::SingleSelect}) {
        auto state = Card(kind, kLines, {true, false, false, false});
        ConfigureRecorder(FakeMixerOpener(state));
        EXPECT_EQ(state->values, (std::vector<bool>{false, false, true, false}));
        EXPECT_EQ(state->writeCount, 1);
    }
    // No source-selection control (a sound server chooses the source itself): nothing is
    // written.
    auto server = Card(std::nullopt, {}, {});
    ConfigureRecorder(FakeMixerOpener(server));
    EXPECT_EQ(server->writeCount, 0);
    EXPECT_EQ(server->openCount, server->closeCount);
    // No microphone line: item 0 is chosen, as the search yields 0.
    auto noMicrophone = Card(Kind::Multiplexer, {{"Line", false}, {"CD", false}}, {false, true});
    ConfigureRecorder(FakeMixerOpener(noMicrophone));
    EXPECT_EQ(noMicrophone->values, (std::vector<bool>{true, false}));
    // No mixer at all.
    auto none = std::make_shared<FakeMixerState>();
    none->opens = false;
    ConfigureRecorder(FakeMixerOpener(none));
    EXPECT_EQ(none->writeCount, 0);
}

std::vector<int16_t> Tone(int peak, int samples) {
    std::vector<int16_t> tone(static_cast<size_t>(samples));
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 2 ? peak : -peak);
    return tone;
}

TEST(CaptureLevelTest, ClippingLowersTheLevelAQuietSignalRaisesItAGoodOneKeepsIt) {
    auto state = Card(std::nullopt, {}, {});
    state->level = 0.5;
    FakeMixer mixer(state);
    CaptureLevelAdjuster level(mixer, 1000);  // periods of 500 samples
    level.Observe(Tone(20000, 500));
    EXPECT_TRUE(state->levelsSet.empty());
    level.Observe(Tone(32767, 500));  // clipping
    ASSERT_EQ(state->levelsSet.size(), 1u);
    EXPECT_DOUBLE_EQ(state->levelsSet[0], 0.4);
    level.Observe(Tone(32767, 500));  // the period after a change is skipped
    EXPECT_EQ(state->levelsSet.size(), 1u);
    level.Observe(Tone(-32768, 250));
    level.Observe(Tone(100, 250));  // a peak anywhere in the period counts
    ASSERT_EQ(state->levelsSet.size(), 2u);
    EXPECT_NEAR(state->levelsSet[1], 0.3, 1e-9);
    level.Observe(Tone(100, 500));
    level.Observe(Tone(3000, 500));  // quiet
    ASSERT_EQ(state->levelsSet.size(), 3u);
    EXPECT_NEAR(state->levelsSet[2], 0.35, 1e-9);
    EXPECT_EQ(level.Changes(), 3);
}

TEST(CaptureLevelTest, TheLevelStaysWithinItsRangeAndWithoutOneNothingHappens) {
    auto state = Card(std::nullopt, {}, {});
    state->level = 0.02;
    FakeMixer mixer(state);
    CaptureLevelAdjuster level(mixer, 100);
    level.Observe(Tone(32767, 50));
    EXPECT_EQ(state->levelsSet, (std::vector<double>{0.0}));
    state->level = 0.99;
    level.Observe(Tone(0, 100));
    EXPECT_EQ(state->levelsSet.back(), 1.0);

    auto fixed = Card(std::nullopt, {}, {});
    FakeMixer noLevel(fixed);
    CaptureLevelAdjuster none(noLevel, 100);
    none.Observe(Tone(32767, 1000));
    EXPECT_TRUE(fixed->levelsSet.empty());
    EXPECT_EQ(none.Changes(), 0);
}

}  // namespace
