// Data-file lookup of arbitrary names: the first half of the input is the name, the
// second the referring file.

#include "expr/globals.h"
#include "expr/locator.h"
#include "fuzz/fuzz_folder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetProgramFolder(FuzzFolder());
        mkdir((FuzzFolder() + "/MAPS").c_str(), 0755);
        mkdir((FuzzFolder() + "/MODELS").c_str(), 0755);
        WriteFuzzFile("MAPS/grass.bmp", "BM");
        WriteFuzzFile("MODELS/plane.3dm", "[Main]");
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string name = text.substr(0, size / 2);
    std::string reference = text.substr(size / 2);
    std::string located = LocateDataFile(name, reference);
    if (located.empty()) std::abort();
    (void)LocateDataFileTrimmed(name, reference);
    (void)MakeDataPathRelative(name, reference);
    return 0;
}
