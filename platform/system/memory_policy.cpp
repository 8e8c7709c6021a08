#include "platform/system/memory_policy.h"

#include <malloc.h>

// Under a sanitizer the allocator is the sanitizer's own, which does not take the setting.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VL_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VL_OWN_ALLOCATOR 0
#endif
#endif
#ifndef VL_OWN_ALLOCATOR
#define VL_OWN_ALLOCATOR 1
#endif

bool ReturnLargeBlocksToTheSystem() {
    if (!VL_OWN_ALLOCATOR) return false;
    constexpr int kLargeBlock = 128 * 1024;
    // A fixed mapping limit also fixes the limit above which the free top of the heap is
    // handed back; left at its 128 KiB, the blocks a frame takes and frees (the GL driver's
    // among them) would be handed back and faulted in again at every frame.
    constexpr int kKeptHeapTop = 2 * 1024 * 1024;
    return mallopt(M_MMAP_THRESHOLD, kLargeBlock) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptHeapTop) == 1;
}
