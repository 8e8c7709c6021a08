/*
 * Checks how key presses are looked up as commands and how commands are queued between threads.
 * The table gives a command number for a key with its exact modifiers, or nothing. The queue
 * accepts posts from several threads at once and is emptied here by one thread after the posters
 * have been joined.
 */
#include "platform/ui/accelerators.h"
#include "platform/ui/command_queue.h"
#include "platform/window/key_map.h"
#include "platform/window/window_event.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(AcceleratorTable, ModifiersMustMatchExactlyAndTheFirstEntryWins) {
    AcceleratorTable table({
        {vk::F(12), ModifierNone, 1},
        {vk::F(4), ModifierControl, 2},
        {vk::F(7), ModifierControl | ModifierShift, 3},
        {vk::F(7), ModifierControl | ModifierShift, 4},
        {vk::Return, ModifierAlt, 5},
    });
    EXPECT_EQ(table.Find(vk::F(12), ModifierNone), 1);
    EXPECT_FALSE(table.Find(vk::F(12), ModifierControl));
    EXPECT_EQ(table.Find(vk::F(4), ModifierControl), 2);
    EXPECT_FALSE(table.Find(vk::F(4), ModifierNone));
    // An additional modifier is a mismatch as well: Control+Shift+F4 does not fall back to the
    // Control+F4 entry.
    EXPECT_FALSE(table.Find(vk::F(4), ModifierControl | ModifierShift));
    EXPECT_EQ(table.Find(vk::F(7), ModifierControl | ModifierShift), 3);
    EXPECT_EQ(table.Find(vk::Return, ModifierAlt), 5);
    EXPECT_FALSE(table.Find('A', ModifierNone));
}

TEST(CommandQueue, KeepsTheOrderOfEveryPosterAcrossThreads) {
    CommandQueue queue;
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&queue, t] {
            // The number carries the poster and its position: 30042 is item 42 of thread 3. This
            // works as long as kEach stays below 10000.
            for (int i = 0; i < kEach; ++i) queue.Post(t * 10000 + i);
        });
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(queue.Size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> last(kThreads, -1);
    Command command;
    size_t taken = 0;
    while (queue.Take(command)) {
        int thread = command.id / 10000, index = command.id % 10000;
        // Threads may interleave freely; just the order within one poster is fixed. Starting from
        // -1 lets item 0 pass.
        EXPECT_GT(index, last[thread]);
        last[thread] = index;
        EXPECT_EQ(command.source, CommandSource::Program);
        ++taken;
    }
    EXPECT_EQ(taken, static_cast<size_t>(kThreads * kEach));
    queue.Post(7, CommandSource::Accelerator);
    queue.Clear();
    EXPECT_FALSE(queue.Take(command));
}

}  // namespace
