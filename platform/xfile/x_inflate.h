#pragma once
// The compressed forms of .x files ("tzip", "bzip"): after the 16-byte file header comes
// the size of the whole file once inflated (32 bits, the header included), then blocks:
// the block's inflated size (16 bits), its stored size (16 bits, counting the two-byte
// mark), the mark "CK" and raw deflate data. Each block is a complete deflate stream whose
// back references may reach into the output of the blocks before it (up to 32 KB back).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Inflates what follows the file header. Every block must inflate to exactly its stated
// size and the blocks together to the stated total, which must not exceed maxBytes.
bool InflateXBody(std::span<const uint8_t> afterHeader, std::vector<uint8_t>& out, size_t maxBytes,
                  std::string* error = nullptr);
