/*
 * Converts a session description between its NUL-separated bytes and a scenery name with aircraft
 * names. ParseSessionBlock splits the block with SessionBlockNames and puts each name through
 * IsSessionFileName before it fills out, so a refused block leaves out empty. EncodeSessionBlock
 * writes the same layout but checks neither the names nor the length.
 */
#include "net/session_block.h"

#include "net/protocol.h"

bool IsSessionFileName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // Compares whole components between separators: "a/../b" is refused, while "a..b/c" passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string> SessionBlockNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != 0) ++end;
        if (end == size) break;  // a name without its NUL is not read
        // An empty name ends the list, and bytes after it are ignored: a, 0, b, 0, 0, c, 0 gives
        // the names a and b.
        if (end == pos) {
            if (names.empty()) names.emplace_back();  // the empty scenery name
            break;
        }
        names.emplace_back(reinterpret_cast<const char*>(data + pos), end - pos);
        pos = end + 1;
    }
    return names;
}

bool ParseSessionBlock(const uint8_t* data, size_t size, SessionBlock& out, std::string& error) {
    out = SessionBlock {};
    if (size > kMaxSessionBlock) {
        error = "the session description is too long";
        return false;
    }
    const std::vector<std::string> names = SessionBlockNames(data, size);
    if (names.empty() || names.front().empty()) {
        error = "the session names no scenery";
        return false;
    }
    for (const std::string& name : names) {
        if (!IsSessionFileName(name)) {
            error = "the session names a file outside the data folders";
            return false;
        }
    }
    out.scenery = names.front();
    out.aircraft.assign(names.begin() + 1, names.end());
    return true;
}

std::vector<uint8_t> EncodeSessionBlock(const SessionBlock& block) {
    std::vector<uint8_t> bytes(block.scenery.begin(), block.scenery.end());
    bytes.push_back(0);
    for (const std::string& name : block.aircraft) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    // The closing empty name is written even without aircraft: scenery "s" alone becomes s, 0, 0.
    bytes.push_back(0);
    return bytes;
}
