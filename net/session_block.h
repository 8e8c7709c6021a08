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

// The names of a block as they stand, within its length: the scenery name first (empty
// when the block starts with a NUL or is empty), then each aircraft name up to the empty
// name. A name without its NUL inside the block is not read.
std::vector<std::string> SessionBlockNames(const uint8_t* data, size_t size);

// A name the session may use: not empty, relative (no ":", no leading separator), and no
// ".." component ("\" and "/" both separate).
bool IsSessionFileName(const std::string& name);

// False, with the reason in error, when the block is longer than the session data holds,
// names no scenery, or names a file that is absolute or reaches out of the data folders
// (a ".." component): such a session is not joined.
bool ParseSessionBlock(const uint8_t* data, size_t size, SessionBlock& out, std::string& error);

// The block for a scenery and its aircraft (the server's side, and the tests').
std::vector<uint8_t> EncodeSessionBlock(const SessionBlock& block);
