#pragma once
// Files held in memory that the readers of data files see as regular files on disk: fuzz
// targets hand their inputs over this way instead of writing files for every run. A path
// is matched exactly as given (after "\" becomes "/"); it should name no file on disk.
// Every file read (FindReadableFile, FileOpens, ReadWholeFile, the INI functions) asks
// the table first while it holds anything; writes always go to the disk.
// Every function may be called from any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct MemoryFile {
    std::shared_ptr<const std::string> contents;
    uint64_t generation = 0;  // different for every SetMemoryFile: a changed file
};

// Puts the file into the table (replacing one of that path).
void SetMemoryFile(std::string_view path, std::string_view contents);

// Empties the table.
void ClearMemoryFiles();

// The file of that path; no contents when the table has none.
MemoryFile FindMemoryFile(std::string_view path);
