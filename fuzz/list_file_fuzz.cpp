// Menu list files: whatever the bytes, the entries are bounded, hold no line ends or NUL
// bytes, and a list written from them reads back the same.

#include "app/list_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view contents(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> entries = ParseListFile(contents);
    if (entries.size() > kListFileEntryLimit) std::abort();
    std::string written;
    for (const std::string& entry : entries) {
        if (entry.size() > kListLineLimit || entry.find_first_of(std::string("\n\0", 2)) != std::string::npos)
            std::abort();
        written += entry + "\n";
    }
    // Entries ending in CR lose it when read again; every other entry comes back unchanged.
    std::vector<std::string> again = ParseListFile(written);
    if (again.size() != entries.size()) std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string expected = entries[i];
        if (!expected.empty() && expected.back() == '\r') expected.pop_back();
        if (again[i] != expected) std::abort();
    }
    std::string path(contents.substr(0, 300));
    std::string def = DefaultListPath(path);
    if (def.size() < 4 || def.compare(def.size() - 4, 4, ".def") != 0) std::abort();
    return 0;
}
