/*
 * Drives FrameClock from a fake time source, so seconds can be compared without sleeping, and
 * checks the program clock and message capture from several threads. Each frame clock test starts
 * with the source at five seconds and a Reset, then moves fakeNow and sends commands whose order
 * matters, because the clock keeps its state between calls. TearDown takes the fake source out
 * again.
 */
#include "platform/system/clock.h"
#include "platform/system/messages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

int64_t fakeNow = 0;
int64_t FakeSource() { return fakeNow; }
constexpr int64_t kSecond = 1000000000;

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 5 * kSecond;
        SetFrameClockSource(&FakeSource);
        FrameClock(TimerCommand::Reset);
    }
    void TearDown() override { SetFrameClockSource(nullptr); }
};

TEST_F(FrameClockTest, StoppedPeriodIsLeftOutOfApplicationTime) {
    fakeNow += 2 * kSecond;
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::ApplicationTime), 2.0f);
    FrameClock(TimerCommand::Stop);
    fakeNow += 10 * kSecond;
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::ApplicationTime), 2.0f);
    // 5 + 2 + 10: the absolute time also counts the five seconds before the reset.
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::AbsoluteTime), 17.0f);  // ignores the stop
    FrameClock(TimerCommand::Start);
    fakeNow += kSecond / 2;
    // The source stands at 17.5 s; less the 5 s start and the 10 s stop, 2.5 s remain.
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::ApplicationTime), 2.5f);
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::ElapsedTime), 0.5f);  // measured from the start
}

TEST_F(FrameClockTest, AdvanceMovesAStoppedClockByATenth) {
    FrameClock(TimerCommand::ElapsedTime);
    FrameClock(TimerCommand::Stop);
    FrameClock(TimerCommand::Advance);
    // fakeNow has not moved, so the tenth comes from Advance alone.
    EXPECT_NEAR(FrameClock(TimerCommand::ElapsedTime), 0.1f, 1e-6);
    FrameClock(TimerCommand::Advance);
    EXPECT_NEAR(FrameClock(TimerCommand::ApplicationTime), 0.2f, 1e-6);
}

TEST_F(FrameClockTest, StartingARunningClockChangesNothing) {
    fakeNow += 3 * kSecond;
    FrameClock(TimerCommand::Start);
    FrameClock(TimerCommand::Advance);  // a running clock has nothing to advance
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::ApplicationTime), 3.0f);
    // An unknown command gives -1.
    EXPECT_FLOAT_EQ(FrameClock(9), -1.0f);
}

TEST(ProgramClock, IsMonotonic) {
    double a = ProgramClockSeconds();
    double b = ProgramClockSeconds();
    EXPECT_LE(a, b);
    EXPECT_GE(a, 0.0);
}

TEST(Messages, CaptureFromManyThreads) {
    CapturingMessageSink sink;
    MessageSink* previous = SetMessageSink(&sink);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 100; ++k) ShowMessageBox("text", "Title");
        });
    for (auto& t : threads) t.join();
    // The sink is a local object, so the previous one is put back before it goes out of scope.
    SetMessageSink(previous);
    EXPECT_EQ(sink.Count(), 400u);
    EXPECT_EQ(sink.Messages().front().title, "Title");
}

}  // namespace
