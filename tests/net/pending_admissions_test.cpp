// The count of connections not yet admitted, by address: each case is a short history of
// connections opening and being admitted or ending, and what each step is answered and
// leaves counted.

#include "net/pending_admissions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kA = 0x0100007Fu;  // 127.0.0.1 as the host gives it
constexpr uint32_t kB = 0x0200007Fu;  // 127.0.0.2

struct Step {
    enum { Open, Release } what;
    uint32_t connection;
    uint32_t address;  // Open only
    bool opened;       // Open only: its answer
    int fromA;         // counted afterwards
    int fromB;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

}  // namespace

TEST(PendingAdmissions, OneAddressHoldsOnlyAFewConnectionsThatAreNotAdmitted) {
    static_assert(PendingAdmissions::kMaxPerAddress == 2, "the cases below are written for 2");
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
            const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
            if (step.what == Step::Open) {
                EXPECT_EQ(pending.Open(step.connection, step.address), step.opened) << where;
            } else {
                pending.Release(step.connection);
            }
            EXPECT_EQ(pending.PendingFrom(kA), step.fromA) << where;
            EXPECT_EQ(pending.PendingFrom(kB), step.fromB) << where;
            EXPECT_EQ(pending.Pending(), static_cast<size_t>(step.fromA + step.fromB)) << where;
        }
        pending.Clear();
        EXPECT_EQ(pending.Pending(), 0u) << c.name;
        EXPECT_TRUE(pending.Open(100, kA) && pending.Open(101, kA)) << c.name;
    }
}
