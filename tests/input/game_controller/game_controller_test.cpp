// The game controller on a fake device: axis positions as joystick channel values, how
// control channels of type Joystick read them, a missing controller, an inactive main
// window, a controller unplugged while flying and the polling thread's end.

#include "input/channels.h"
#include "input/game_controller.h"
#include "input/input_var.h"
#include "platform/system/messages.h"
#include "tests/input/game_controller/fake_joystick.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The tests drive a GameControllerPoller by hand: they set axis positions in a shared fake state,
// call PollOnce and read the result from the global JoystickChannels. X lands in channel 1 and Y
// in channel 2. With kNoThreadPolls the poller's own thread stays out of the way, so each explicit
// poll has an exact effect; one test uses a 1 ms interval to exercise the thread itself. The
// fixture resets the global channels before each test and swaps the message sink for a capturing
// one.
class GameControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);
        // The channels are global and outlive a test, so values left by the previous test would
        // otherwise show up in this one.
        for (auto& channel : JoystickChannels) channel.store(0.0f);
    }
    // The sink points at a member of the fixture, so the previous one must be back before the
    // fixture is destroyed.
    void TearDown() override { SetMessageSink(previousSink_); }

    GameControllerPoller::DeviceOpener Opener() {
        // The lambda copies the shared pointer, so the fake device and the test look at the same
        // state, and the state can still be read after the device is gone.
        return [state = state] { return std::make_unique<FakeJoystick>(state); };
    }
    static float X() { return JoystickChannels[1].load(); }
    static float Y() { return JoystickChannels[2].load(); }

    std::shared_ptr<FakeJoystickState> state = std::make_shared<FakeJoystickState>();
    CapturingMessageSink messages;

private:
    MessageSink* previousSink_ = nullptr;
};

// A poller whose thread waits so long that only the test's own polls happen.
constexpr std::chrono::hours kNoThreadPolls{1};

// The ID is the index into JoystickChannels that the input reads, so 1 gives X and 2 gives Y.
ObjCalcInputVar JoystickInput(int32_t id, bool reversed) {
    ObjCalcInputVar input("_Stick", std::string("/nonexistent/model.3dm"));
    input.Type = InputDeviceType::Joystick;
    input.ID = id;
    input.Reversed = reversed;
    return input;
}

TEST_F(GameControllerTest, AxisPositionsBecomeChannelValuesFromZeroToOne) {
    const struct {
        int position;
        // The expected value is (position + 1000) / 2000: -500 gives 500 / 2000 = 0.25, and 1
        // gives 1001 / 2000 = 0.5005, so a single step is not lost.
        float value;
    } rows[] = {{-1000, 0.0f}, {0, 0.5f}, {1000, 1.0f}, {-500, 0.25f}, {250, 0.625f}, {1, 0.5005f}};
    GameControllerPoller poller(Opener(), kNoThreadPolls);
    ASSERT_TRUE(poller.Start());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_FLOAT_EQ(JoystickChannelValue(row.position), row.value);
        // X and Y each go to their own channel; no other channel is written.
        state->SetAxes(row.position, -row.position);
        EXPECT_TRUE(poller.PollOnce());
        EXPECT_FLOAT_EQ(X(), row.value);
        EXPECT_FLOAT_EQ(Y(), 1.0f - row.value);
        EXPECT_EQ(JoystickChannels[0].load(), 0.0f);
        EXPECT_EQ(JoystickChannels[3].load(), 0.0f);
    }
}

TEST_F(GameControllerTest, JoystickInputsReadTheAxesUnclampedAndMirrorWhenReversed) {
    GameControllerPoller poller(Opener(), kNoThreadPolls);
    ASSERT_TRUE(poller.Start());
    // X at -600 becomes 400 / 2000 = 0.2 and Y at 1000 becomes 1.0. A reversed input reads 1 minus
    // the channel, hence 0.8 and 0.0 in the table.
    state->SetAxes(-600, 1000);
    ASSERT_TRUE(poller.PollOnce());
    const struct {
        int32_t id;
        bool reversed;
        double expected;
    } rows[] = {
        {1, false, 0.2}, {1, true, 0.8}, {2, false, 1.0}, {2, true, 0.0},
        // Only channels 1 and 2 carry values; numbers outside the table read 0.
        {3, false, 0.0}, {3, true, 1.0}, {0, false, 0.0}, {-1, false, 0.0}, {500, false, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "id " << row.id << " reversed " << row.reversed);
        ObjCalcInputVar input = JoystickInput(row.id, row.reversed);
        EXPECT_NEAR(input.ReadValue(), row.expected, 1e-6);
    }
}

TEST_F(GameControllerTest, WithoutAControllerNothingRunsAndJoystickChannelsReadZero) {
    // An empty pointer from the opener stands for no controller found.
    GameControllerPoller poller([] { return std::unique_ptr<JoystickDevice>(); }, kNoThreadPolls);
    EXPECT_FALSE(poller.Start());
    EXPECT_FALSE(poller.HasDevice());
    // Polls, activation changes and release do nothing without a device.
    EXPECT_TRUE(poller.PollOnce());
    poller.SetActive(false);
    poller.SetActive(true);
    poller.Release();
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(Y(), 0.0f);
    EXPECT_DOUBLE_EQ(JoystickInput(1, false).ReadValue(), 0.0);
    // The channel holds 0, and reversing turns that into 1.
    EXPECT_DOUBLE_EQ(JoystickInput(2, true).ReadValue(), 1.0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(GameControllerTest, AnInactiveMainWindowFreezesTheValuesUntilItIsActiveAgain) {
    GameControllerPoller poller(Opener(), kNoThreadPolls);
    ASSERT_TRUE(poller.Start());
    state->SetAxes(1000, -1000);
    poller.PollOnce();
    poller.SetActive(false);
    EXPECT_FALSE(state->acquired);
    // Centred axes would read 0.5, so the polls below would show at once if they still reached the
    // device.
    state->SetAxes(0, 0);
    for (int i = 0; i < 3; ++i) poller.PollOnce();
    EXPECT_FLOAT_EQ(X(), 1.0f);
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    poller.SetActive(true);
    // One poll is enough here, while a controller plugged in again needs two.
    poller.PollOnce();
    EXPECT_FLOAT_EQ(X(), 0.5f);
    EXPECT_FLOAT_EQ(Y(), 0.5f);
}

TEST_F(GameControllerTest, AControllerUnpluggedWhileFlyingKeepsTheLastValuesAndIsTakenBackWhenPluggedIn) {
    GameControllerPoller poller(Opener(), kNoThreadPolls);
    ASSERT_TRUE(poller.Start());
    state->SetAxes(-1000, 500);
    poller.PollOnce();
    state->SetPlugged(false);
    // The axes move while unplugged, so a poll that still read them would change X from 0.0 to
    // 1.0.
    state->SetAxes(1000, 1000);
    // A lost device still counts as a successful poll, unlike a state that cannot be read, which
    // makes PollOnce return false.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(poller.PollOnce());
    EXPECT_FLOAT_EQ(X(), 0.0f);
    EXPECT_FLOAT_EQ(Y(), 0.75f);
    EXPECT_TRUE(messages.Messages().empty());
    // Plugged in again: the failed poll acquires it, the next one reads.
    state->SetPlugged(true);
    poller.PollOnce();
    EXPECT_FLOAT_EQ(X(), 0.0f);
    poller.PollOnce();
    EXPECT_FLOAT_EQ(X(), 1.0f);
    EXPECT_FLOAT_EQ(Y(), 1.0f);
}

TEST_F(GameControllerTest, AStateThatCannotBeReadIsAFailedPollThatChangesNothing) {
    GameControllerPoller poller(Opener(), kNoThreadPolls);
    ASSERT_TRUE(poller.Start());
    state->SetAxes(500, 500);
    poller.PollOnce();
    state->readFails = true;
    // A poll that wrote anyway would put 0.25 in X in place of the 0.75 from position 500.
    state->SetAxes(-500, -500);
    EXPECT_FALSE(poller.PollOnce());
    EXPECT_FLOAT_EQ(X(), 0.75f);
}

TEST_F(GameControllerTest, ThePollingThreadWritesTheChannelsAndStopsBeforeTheDeviceIsClosed) {
    {
        GameControllerPoller poller(Opener(), std::chrono::milliseconds(1));
        // The axes are set before Start so that the thread's first poll already finds them.
        state->SetAxes(1000, -1000);
        ASSERT_TRUE(poller.Start());
        EXPECT_FALSE(poller.Start());  // the search runs once
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // The poll count is checked under the state's mutex, which wait_for gives up while it
            // sleeps. The wait ends at the third poll; 30 seconds is only the limit for a thread
            // that never polls. The inner block drops the lock before Release is called.
            ASSERT_TRUE(state->polled.wait_for(lock, std::chrono::seconds(30), [&] { return state->polls >= 3; }));
        }
        poller.Release();
        EXPECT_FALSE(poller.Polling());
        EXPECT_FALSE(poller.HasDevice());
        EXPECT_FLOAT_EQ(X(), 1.0f);
        EXPECT_FLOAT_EQ(Y(), 0.0f);
        poller.Release();  // a second release does nothing
    }
    // These checks come after the block because the poller is destroyed at its end; the shared
    // state outlives it.
    EXPECT_TRUE(state->closed);
    EXPECT_FALSE(state->usedAfterClose);
    EXPECT_FALSE(state->acquired);
}

TEST_F(GameControllerTest, ReleaseBeforeStartMeansPollingNeverStarts) {
    GameControllerPoller poller(Opener(), std::chrono::milliseconds(1));
    poller.Release();
    EXPECT_FALSE(poller.Start());
    // With a 1 ms interval a thread started by mistake could soon raise this count.
    EXPECT_EQ(state->polls, 0);
}

}  // namespace
