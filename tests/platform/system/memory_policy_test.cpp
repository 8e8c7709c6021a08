#include "platform/system/memory_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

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

}  // namespace
