#include "platform/system/memory_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The resident set of this process in MiB (second field of /proc/self/statm).
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A large block freed goes back to the system at once, also after other large blocks were
// freed (the allocator's own rule would keep the later, smaller ones in its heap).
TEST(MemoryPolicy, FreedLargeBlocksLeaveTheResidentSet) {
    if (!ReturnLargeBlocksToTheSystem()) GTEST_SKIP() << "the allocator keeps its own policy";
    for (size_t mib : {8u, 4u, 2u}) {
        SCOPED_TRACE(mib);
        const size_t bytes = mib << 20;
        const double before = ResidentMiB();
        auto* block = static_cast<char*>(std::malloc(bytes));
        ASSERT_NE(block, nullptr);
        void* later = std::malloc(64);  // something allocated after it, still in use
        // Each page written through a volatile pointer: the writes cannot be left out.
        volatile char* pages = block;
        for (size_t at = 0; at < bytes; at += 4096) pages[at] = 1;
        const double touched = ResidentMiB();
        std::free(block);
        const double after = ResidentMiB();
        std::free(later);
        EXPECT_GT(touched - before, static_cast<double>(mib) * 0.9);
        EXPECT_LT(after - before, 0.5);
    }
}

// Blocks below the mapping limit that a frame takes and frees again stay in the heap: the
// next frame finds them without faulting pages in anew.
TEST(MemoryPolicy, AFramesSmallerBlocksAreNotHandedBackEveryFrame) {
    if (!ReturnLargeBlocksToTheSystem()) GTEST_SKIP() << "the allocator keeps its own policy";
    const auto frame = [] {
        std::vector<char*> blocks;
        for (int i = 0; i < 12; ++i) {
            auto* block = static_cast<char*>(std::malloc(100 * 1024));
            volatile char* pages = block;
            for (size_t at = 0; at < 100 * 1024; at += 4096) pages[at] = 1;
            blocks.push_back(block);
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    };
    frame();  // the heap grows once
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (int i = 0; i < 20; ++i) frame();
    getrusage(RUSAGE_SELF, &after);
    // Handed back each time, every frame would fault its 1.2 MB (300 pages) in again.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 20 * 30);
}

}  // namespace
