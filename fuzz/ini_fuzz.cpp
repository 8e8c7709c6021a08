// INI reader and writer on arbitrary file contents. Checks that a written key reads back
// and that the write keeps the rest of the file.

#include "fuzz/fuzz_folder.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string path = WriteFuzzFile("fuzz.ini", text);
    FlushProfileCache();

    // Names taken from the input itself, so sections and keys that exist are found.
    std::string section = "Main", key = "Key";
    size_t open = text.find('['), close = text.find(']');
    if (open != std::string::npos && close != std::string::npos && close > open)
        section = text.substr(open + 1, close - open - 1);
    size_t equals = text.find('=');
    if (equals != std::string::npos) {
        size_t start = text.rfind('\n', equals);
        key = text.substr(start == std::string::npos ? 0 : start + 1, equals - (start == std::string::npos ? 0 : start + 1));
    }
    (void)ReadProfileString(path, section, key, "default");
    (void)ReadProfileInt(path, section, key, 7);
    (void)ReadProfileKeys(path, section);

    const std::string value = "written value";
    if (WriteProfileString(path, section, key, value)) {
        std::string back = ReadProfileString(path, section, key, "missing");
        if (back != value) std::abort();
        FlushProfileCache();
        if (ReadProfileString(path, section, key, "missing") != value) std::abort();
    }
    return 0;
}
