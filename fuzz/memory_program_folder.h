#pragma once
// The program folder of the fuzz targets that load models and scenes: the scratch folder,
// with an empty interface configuration ("default.int") held in memory, so that the
// control channels read nothing from the disk or the current folder.

#include "expr/globals.h"
#include "fuzz/fuzz_folder.h"
#include "platform/system/memory_files.h"

inline void UseMemoryProgramFolder() {
    SetProgramFolder(FuzzFolder());
    SetMemoryFile(FuzzFolder() + "/default.int", "");
}
