#pragma once
// How the program's allocator hands memory back to the system.

// Blocks of 128 KiB and more get mappings of their own, which go back to the system as soon
// as they are freed. Without this the allocator raises that limit each time such a block is
// freed, and later large blocks (decoded pictures, font data, file contents) stay resident in
// the heap after their owners let go. Up to 2 MiB of free space at the top of the heap is
// kept for the next frame's blocks. Call once at start, before other threads exist. False
// when the allocator does not take the setting (it keeps its own policy then).
bool ReturnLargeBlocksToTheSystem();
