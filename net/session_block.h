#pragma once
// The session description that follows a login reply: the scenery file name, a NUL, each
// aircraft file name followed by a NUL, and an empty name after the last aircraft. Names
// are read within the block's length; a name must end in its NUL inside the block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SessionBlock {
    std::string scenery;
    std::vector<std::string> aircraft;
};

// False, with the reason in error, when the block is longer than the session data holds,
// names no scenery, or names a file that is absolute or reaches out of the data folders
// (a ".." component): such a session is not joined.
bool ParseSessionBlock(const uint8_t* data, size_t size, SessionBlock& out, std::string& error);

// The block for a scenery and its aircraft (the server's side, and the tests').
std::vector<uint8_t> EncodeSessionBlock(const SessionBlock& block);
