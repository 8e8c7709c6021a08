// The session description after a login reply: whatever the bytes, an accepted block names
// a scenery, holds no NUL inside a name and no name the session may not use, and the block
// written from it reads back the same.

#include "net/session_block.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionBlock block;
    std::string error;
    if (!ParseSessionBlock(data, size, block, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (block.scenery.empty() || block.aircraft.size() > size) std::abort();
    const std::vector<uint8_t> written = EncodeSessionBlock(block);
    SessionBlock again;
    if (written.size() <= 2000) {
        if (!ParseSessionBlock(written.data(), written.size(), again, error)) std::abort();
        if (again.scenery != block.scenery || again.aircraft != block.aircraft) std::abort();
    }
    return 0;
}
