#pragma once
// How the program's allocator hands memory back to the system.

// Blocks of 128 KiB and more get mappings of their own, which go back to the system as soon
// as they are freed. Without this the allocator raises that limit each time such a block is
// freed, and later large blocks (decoded pictures, font data, file contents) stay resident in
// the heap after their owners let go. Call once at start, before other threads exist. False
// when the allocator does not take the setting (it keeps its own policy then).
bool ReturnLargeBlocksToTheSystem();
