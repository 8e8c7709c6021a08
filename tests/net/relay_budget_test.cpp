// A participant's relay budget on a fake clock: the allowance of several intervals, the
// message and the byte budget at a steady pace, bursts that land close together, removal
// only for a sustained excess far over the budget, and a stalled server's backlog.

#include "net/relay_budget.h"

#include <gtest/gtest.h>

namespace {

constexpr double kInterval = 0.15;
constexpr int kBudget = RelayBudget::kMessageBudget;

struct Tally {
    int passed = 0;
    int dropped = 0;
    bool removed = false;
};

// count messages of size bytes, spread evenly over the intervals from start.
Tally Send(RelayBudget& budget, double start, double intervals, int count, size_t bytes) {
    Tally tally;
    for (int i = 0; i < count && !tally.removed; ++i) {
        const double at = start + kInterval * intervals * i / count;
        switch (budget.Charge(at, kInterval, bytes)) {
            case RelayBudget::Verdict::Pass: ++tally.passed; break;
            case RelayBudget::Verdict::Drop: ++tally.dropped; break;
            case RelayBudget::Verdict::Remove: tally.removed = true; break;
        }
    }
    return tally;
}

}  // namespace

TEST(RelayBudget, AFullAllowanceIsSeveralIntervalsAndRefillsAtTheBudget) {
    RelayBudget budget;
    budget.Start(0.0);
    const int allowance = RelayBudget::kBurstIntervals * kBudget;
    // All at once: the allowance passes, the rest is dropped.
    Tally burst = Send(budget, 0.0, 0.0, allowance + 10, 24);
    EXPECT_EQ(burst.passed, allowance);
    EXPECT_EQ(burst.dropped, 10);
    EXPECT_FALSE(burst.removed);
    // One interval later one budget more passes.
    Tally next = Send(budget, kInterval, 0.0, kBudget + 5, 24);
    EXPECT_EQ(next.passed, kBudget);
    EXPECT_EQ(next.dropped, 5);
}

TEST(RelayBudget, ASteadyPaceWithinTheBudgetAlwaysPassesAndTheExcessIsDropped) {
    const struct {
        const char* what;
        int perInterval;
        size_t bytes;
        int passedPerInterval;  // in the long run
    } cases[] = {
        // The most a pilot sends: a position, two stick tests, 96 part messages, flags, sound.
        {"a busy pilot", 140, 40, 140},
        {"the message budget", kBudget, 24, kBudget},
        {"three times the message budget", 3 * kBudget, 24, kBudget},
        // The largest chat lines fill the byte budget before the message budget.
        {"chat lines within the message budget", 200, 89, RelayBudget::kByteBudget / 89},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelayBudget budget;
        budget.Start(0.0);
        constexpr int kIntervals = 100;
        const Tally tally = Send(budget, 0.0, kIntervals, c.perInterval * kIntervals, c.bytes);
        EXPECT_FALSE(tally.removed);
        // The allowance at the start comes on top of the pace.
        EXPECT_NEAR(tally.passed, c.passedPerInterval * kIntervals, RelayBudget::kBurstIntervals * kBudget + 2);
        if (c.passedPerInterval == c.perInterval) {
            EXPECT_EQ(tally.dropped, 0);
        }
    }
}

TEST(RelayBudget, TwoIntervalsOfABusyPilotThatLandTogetherPass) {
    RelayBudget budget;
    budget.Start(0.0);
    // Jitter: two of its intervals' messages come within a few milliseconds, again and again.
    for (int pair = 0; pair < 50; ++pair) {
        const Tally tally = Send(budget, 2 * kInterval * pair, 0.02, 2 * 140, 40);
        ASSERT_EQ(tally.dropped, 0) << pair;
    }
}

TEST(RelayBudget, OnlyASustainedExcessFarOverTheBudgetRemoves) {
    const struct {
        const char* what;
        int perInterval;
        size_t bytes;
        bool removed;
    } cases[] = {
        {"three times the budget", 3 * kBudget, 24, false},
        {"eight times the budget", 8 * kBudget, 24, false},
        {"ten times the budget", 10 * kBudget, 24, true},
        // 250 chat lines of 4000 bytes an interval: within the message budget, far over the bytes.
        {"large messages", 250, 4000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelayBudget budget;
        budget.Start(0.0);
        const Tally tally = Send(budget, 0.0, 50, c.perInterval * 50, c.bytes);
        EXPECT_EQ(tally.removed, c.removed);
    }
    // A burst at once far beyond the allowance removes too.
    RelayBudget budget;
    budget.Start(0.0);
    EXPECT_TRUE(Send(budget, 0.0, 0.0, (RelayBudget::kBurstIntervals + RelayBudget::kRemovalFactor) * kBudget + 1, 3)
                    .removed);
}

TEST(RelayBudget, AStalledServersBacklogPassesAtThePaceKeptBefore) {
    constexpr double kStall = 5.0;
    constexpr int kBacklog = static_cast<int>(kStall / kInterval) * 140;
    for (const bool credited : {false, true}) {
        SCOPED_TRACE(credited ? "credited" : "not credited");
        RelayBudget budget;
        budget.Start(0.0);
        // A busy pilot for two seconds, then five seconds of its messages arrive at once.
        ASSERT_EQ(Send(budget, 0.0, 2.0 / kInterval, static_cast<int>(2.0 / kInterval) * 140, 40).dropped, 0);
        const double resumed = 2.0 + kStall;
        if (credited) budget.Credit(resumed, kInterval, kStall);
        const Tally backlog = Send(budget, resumed, 0.0, kBacklog, 40);
        EXPECT_EQ(backlog.dropped == 0 && !backlog.removed, credited);
    }
    // The credit follows the pace: a participant that sent little gets little.
    RelayBudget quiet;
    quiet.Start(0.0);
    Send(quiet, 0.0, 10, 10, 24);
    quiet.Credit(10.0, kInterval, kStall);
    const Tally flood = Send(quiet, 10.0, 0.0, 2 * RelayBudget::kBurstIntervals * kBudget, 3);
    EXPECT_LT(flood.passed, RelayBudget::kBurstIntervals * kBudget + 100);
    // And what is not used soon is forgotten.
    RelayBudget busy;
    busy.Start(0.0);
    Send(busy, 0.0, 10, 1400, 40);
    busy.Credit(1.5 + kStall, kInterval, kStall);
    const Tally late = Send(busy, 1.5 + kStall + RelayBudget::kCreditSeconds + 1.0, 0.0, kBacklog, 40);
    EXPECT_EQ(late.passed, RelayBudget::kBurstIntervals * kBudget);
}
