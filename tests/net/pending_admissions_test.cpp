// The count of connections not yet admitted, by address: each case is a short history of
// connections opening and being admitted or ending, and what each step is answered and
// leaves counted. Then which waiting connection gives way to a newcomer that needs room.

#include "net/pending_admissions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kA = 0x0100007Fu;  // 127.0.0.1 as the host gives it
constexpr uint32_t kB = 0x0200007Fu;  // 127.0.0.2

// One call on the counter and what must hold after it. A Release row still fills address and
// opened, with 0 and true, but the loop reads neither. fromA and fromB are totals after the step,
// not changes made by it.
struct Step {
    enum { Open, Release } what;
    uint32_t connection;
    uint32_t address;  // Open only
    bool opened;       // Open only: its answer
    int fromA;         // counted afterwards
    int fromB;
};

// The steps run in order on one counter, so a connection id keeps its meaning from row to row
// within a case and has none outside it.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

}  // namespace

TEST(PendingAdmissions, OneAddressHoldsOnlyAFewConnectionsThatAreNotAdmitted) {
    static_assert(PendingAdmissions::kMaxPerAddress == 2, "the cases below are written for 2");
    // In the case that frees places, 1 and 2 fill kA, releasing 1 brings the count from 2 to 1,
    // and only then does 3 get in. In the last case id 1 is opened twice from kA and the count
    // stays 1; opening it from kB moves it, leaving 0 and 1.
    const Case cases[] = {
        {"the limit per address",
         {{Step::Open, 1, kA, true, 1, 0}, {Step::Open, 2, kA, true, 2, 0}, {Step::Open, 3, kA, false, 2, 0},
          {Step::Open, 4, kA, false, 2, 0}}},
        {"other addresses are unaffected",
         {{Step::Open, 1, kB, true, 0, 1}, {Step::Open, 2, kB, true, 0, 2}, {Step::Open, 3, kB, false, 0, 2},
          {Step::Open, 4, kA, true, 1, 2}, {Step::Open, 5, kA, true, 2, 2}}},
        {"an admitted or ended connection frees its place",
         {{Step::Open, 1, kA, true, 1, 0}, {Step::Open, 2, kA, true, 2, 0}, {Step::Release, 1, 0, true, 1, 0},
          {Step::Open, 3, kA, true, 2, 0}, {Step::Release, 2, 0, true, 1, 0}, {Step::Release, 3, 0, true, 0, 0},
          {Step::Open, 4, kA, true, 1, 0}}},
        {"a refused connection was never counted, so its end frees nothing",
         {{Step::Open, 1, kA, true, 1, 0}, {Step::Open, 2, kA, true, 2, 0}, {Step::Open, 3, kA, false, 2, 0},
          {Step::Release, 3, 0, true, 2, 0}, {Step::Open, 4, kA, false, 2, 0}}},
        {"releasing twice or an unknown id changes nothing",
         {{Step::Open, 1, kA, true, 1, 0}, {Step::Release, 1, 0, true, 0, 0}, {Step::Release, 1, 0, true, 0, 0},
          {Step::Release, 99, 0, true, 0, 0}, {Step::Open, 2, kB, true, 0, 1}}},
        {"an id opened again is counted once, against its new address",
         {{Step::Open, 1, kA, true, 1, 0}, {Step::Open, 1, kA, true, 1, 0}, {Step::Open, 1, kB, true, 0, 1}}},
    };
    for (const Case& c : cases) {
        PendingAdmissions pending;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Steps are numbered from 1 in the message, so "step 3" is the third row of the case.
            const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
            if (step.what == Step::Open) {
                EXPECT_EQ(pending.Open(step.connection, step.address), step.opened) << where;
            } else {
                pending.Release(step.connection);
            }
            // Both addresses are checked after each step, so a call for one that disturbs the
            // other's count shows at the step that did it.
            EXPECT_EQ(pending.PendingFrom(kA), step.fromA) << where;
            EXPECT_EQ(pending.PendingFrom(kB), step.fromB) << where;
            // The total can be compared with this sum because the cases open connections from kA
            // and kB alone; a row with a third address would need its own count here.
            EXPECT_EQ(pending.Pending(), static_cast<size_t>(step.fromA + step.fromB)) << where;
        }
        pending.Clear();
        EXPECT_EQ(pending.Pending(), 0u) << c.name;
        // Two opens from kA use up its whole limit of 2, so a single connection left behind by
        // Clear would have one of them refused.
        EXPECT_TRUE(pending.Open(100, kA) && pending.Open(101, kA)) << c.name;
    }
}

TEST(PendingAdmissions, AConnectionGivesWayOnlyToANewcomerFromAnAddressThatHoldsFewerOrOnceItOutlivedALogin) {
    constexpr uint32_t kM = 0x0300007Fu;  // a machine that keeps reconnecting
    constexpr uint32_t kN = 0x0400007Fu;  // another
    constexpr uint32_t kP = 0x0500007Fu;  // a pilot
    // Connection ids: the address's letter and a number; since: the order they came in.
    const struct {
        // An entry of waiting is the connection id, its address, its place in the order, and, in
        // the rows that turn on it, whether it outlived a login. A smaller place means a longer
        // wait, whatever the order in the list: of {11, kM, 5} and {12, kM, 3}, 12 goes.
        const char* name;
        std::vector<WaitingConnection> waiting;
        uint32_t newcomer;
        // No value means that nobody gives way. A young connection goes only if its address holds
        // at least two more than the newcomer's: with 2 against 1 the counts would merely swap.
        // One that outlived a login goes already when its address holds one more.
        std::optional<uint32_t> givingWay;
    } cases[] = {
        {"nothing waits", {}, kP, std::nullopt},
        {"the machine's longest-waiting connection, for a pilot", {{11, kM, 5}, {12, kM, 3}}, kP, 12},
        {"the only connection of an address stays", {{11, kM, 1}}, kP, std::nullopt},
        {"a pilot's only connection stays, for a machine that holds none",
         {{21, kP, 1}, {11, kM, 2}},
         kN,
         std::nullopt},
        {"no address loses a connection to one of its own", {{11, kM, 1}, {12, kM, 2}}, kM, std::nullopt},
        {"nor to one that would only swap the counts", {{11, kM, 1}, {12, kM, 2}, {31, kN, 3}}, kN, std::nullopt},
        {"the address that holds the most gives way, not an older one that holds fewer",
         {{21, kP, 1}, {11, kM, 2}, {12, kM, 3}},
         kN,
         11},
        {"of two that hold as many, the one with the longest-waiting connection",
         {{11, kM, 4}, {12, kM, 5}, {31, kN, 2}, {32, kN, 6}},
         kP,
         31},
        {"the newcomer's address may hold some, so long as it holds fewer",
         {{21, kP, 1}, {11, kM, 2}, {12, kM, 3}, {13, kM, 4}},
         kP,
         11},
        // A connection that has waited longer than a pilot takes to log in.
        {"the only connection of an address, once it outlived a pilot's login",
         {{11, kM, 1, true}, {31, kN, 2, true}},
         kP,
         11},
        {"not while it is younger", {{11, kM, 1, false}, {31, kN, 2, true}}, kP, 31},
        {"nor to a newcomer of an address that holds one already", {{11, kM, 1, true}, {21, kP, 2}}, kP, std::nullopt},
        {"nor to one of its own", {{11, kM, 1, true}}, kM, std::nullopt},
        {"an address that holds more than the newcomer's would goes first",
         {{11, kM, 1, true}, {31, kN, 2}, {32, kN, 3}},
         kP,
         31},
        {"of two, the one whose address holds as many as the newcomer's would",
         {{11, kM, 1, true}, {12, kM, 2, true}, {21, kP, 3}, {31, kN, 4, true}},
         kP,
         11},
        {"none where the newcomer's would hold more", {{11, kM, 1, true}, {21, kP, 2}, {22, kP, 3}}, kP, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectionGivingWay(c.waiting, c.newcomer), c.givingWay) << c.name;
}

TEST(PendingAdmissions, TheConnectionsItCountsGiveWayInTheOrderTheyOpened) {
    PendingAdmissions pending;
    ASSERT_TRUE(pending.Open(1, kB));
    ASSERT_TRUE(pending.Open(2, kB));
    ASSERT_TRUE(pending.Open(3, kA));
    EXPECT_EQ(pending.AddressOf(2), kB);
    EXPECT_EQ(pending.AddressOf(9), 0u);
    constexpr uint32_t kC = 0x0300007Fu;
    // kB holds two, kA one and kC none, so kB gives way with its older connection. The call only
    // names it: 1 stays counted until it is released.
    EXPECT_EQ(pending.GivingWay(kC), 1u);
    // Opened afresh, the first waits the shortest.
    ASSERT_TRUE(pending.Open(1, kB));
    // Opening 1 again put it behind 2 and 3, while kB still holds two, so 2 is now the older of
    // kB's.
    EXPECT_EQ(pending.GivingWay(kC), 2u);
    // One each: nobody gives way.
    pending.Release(2);
    EXPECT_EQ(pending.GivingWay(kC), std::nullopt);
    EXPECT_EQ(pending.AddressOf(2), 0u);
    // Until one has waited longer than a pilot takes to log in, on the clock it was opened by.
    ASSERT_TRUE(pending.Open(4, kC, 10.0));
    // Waiting exactly kPilotLoginSeconds is not yet enough; a second later the next check names 3,
    // which comes before 1 because 1 was opened again after it.
    EXPECT_EQ(pending.GivingWay(0x0400007Fu, PendingAdmissions::kPilotLoginSeconds), std::nullopt);
    EXPECT_EQ(pending.GivingWay(0x0400007Fu, 1.0 + PendingAdmissions::kPilotLoginSeconds), 3u);
    // By now 4, opened at 10.0, has waited half a second too long as well, but 3 opened earlier
    // and still goes first.
    EXPECT_EQ(pending.GivingWay(0x0400007Fu, 10.5 + PendingAdmissions::kPilotLoginSeconds), 3u);
    pending.Release(3);
    pending.Release(1);
    // Only 4 is left. Its wait is measured from its own 10.0, which makes it kPilotLoginSeconds
    // and a half second.
    EXPECT_EQ(pending.GivingWay(0x0400007Fu, 10.5 + PendingAdmissions::kPilotLoginSeconds), 4u);
}
