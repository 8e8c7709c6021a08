// The log lines of drops: a lone drop gets its own line at once, a flood one counted line
// per interval.

#include "net/drop_tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double kInterval = 0.15;

// The lines a caller writes: "drop" for a drop's own line, "N" for a count.
struct Writer {
    DropTally tally;
    std::vector<std::string> lines;
    void Drop(double now) {
        Upkeep(now);
        if (tally.Count(now, kInterval)) lines.push_back("drop");
    }
    void Upkeep(double now) {
        if (const int n = tally.TakeDue(now, kInterval)) lines.push_back(std::to_string(n));
    }
};

}  // namespace

TEST(DropTally, ALoneDropIsWrittenAtOnceAndAFloodAsOneCountPerInterval) {
    Writer w;
    w.Drop(0.0);
    EXPECT_EQ(w.lines, (std::vector<std::string> {"drop"}));
    // Drops a long while apart each get their own line.
    w.Drop(1.0);
    w.Drop(2.0);
    EXPECT_EQ(w.lines, (std::vector<std::string> {"drop", "drop", "drop"}));

    // 250 drops in each of 20 intervals (the flood of one participant).
    w.lines.clear();
    const double start = 10.0;
    for (int i = 0; i < 20 * 250; ++i) w.Drop(start + i * kInterval / 250.0);
    w.Upkeep(start + 21 * kInterval);
    ASSERT_GE(w.lines.size(), 20u);
    ASSERT_LE(w.lines.size(), 22u);
    EXPECT_EQ(w.lines[0], "drop");
    int counted = 0;
    for (size_t i = 1; i < w.lines.size(); ++i) counted += std::stoi(w.lines[i]);
    EXPECT_EQ(counted, 20 * 250 - 1);
    // Nothing is due until an interval has passed; TakeAll takes what is counted.
    w.lines.clear();
    w.Drop(100.0);
    w.Drop(100.01);
    w.Upkeep(100.02);
    EXPECT_EQ(w.lines, (std::vector<std::string> {"drop"}));
    EXPECT_EQ(w.tally.TakeAll(), 1);
    EXPECT_EQ(w.tally.TakeAll(), 0);
}
