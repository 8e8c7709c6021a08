#include "platform/system/memory_policy.h"

#include <malloc.h>

bool ReturnLargeBlocksToTheSystem() {
    constexpr int kLargeBlock = 128 * 1024;
    return mallopt(M_MMAP_THRESHOLD, kLargeBlock) == 1;
}
