// Command lines of settings (the source editor): any text splits into words or is refused
// with a reason, and the words, each quoted again, split back into the same words.

#include "platform/system/command_words.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A word in single quotes, its own single quotes written as '\''.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    std::string error;
    if (!SplitCommandWords(text, words, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::string line;
    for (const std::string& word : words) line += Quoted(word) + " ";
    std::vector<std::string> again;
    if (!SplitCommandWords(line, again, error) || again != words) std::abort();
    return 0;
}
