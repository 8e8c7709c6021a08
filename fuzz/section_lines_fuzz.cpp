// List sections read from arbitrary file contents.

#include "expr/component.h"
#include "fuzz/fuzz_folder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Writes the input to a file, reads four section names from it through one component, and aborts
// if a read fails or a line breaks the length, blank or leading-character rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    BaseComponent component(WriteFuzzFile("fuzz.3dm", text), "Main");
    for (const char* section : {"Models", "Forces", "", "]"}) {
        // A section the input lacks must still read successfully.
        if (!component.ReadSectionLines(section)) std::abort();
        for (const std::string& line : component.sectionLines)
            if (line.empty() || line.size() > 1998 || line.front() == ' ' || line.front() == ';' ||
                line.front() == '[' || line.back() == ' ')
                std::abort();
    }
    return 0;
}
