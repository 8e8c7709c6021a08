/*
 * Keeps a table of in-memory file contents by path, guarded by one mutex, with an atomic flag that
 * lets lookups return early while nothing is stored. Setting and finding both pass the path
 * through ToInternalPath, so their keys agree.
 */
#include "platform/system/memory_files.h"

#include "platform/system/files.h"
#include "platform/system/string_map.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex tableMutex;
StringMap<MemoryFile> table;
uint64_t nextGeneration = 1;
// Lets the readers skip the lock while the table is empty (every run of the program).
std::atomic<bool> anyFiles{false};

}  // namespace

void SetMemoryFile(std::string_view path, std::string_view contents) {
    std::lock_guard lock(tableMutex);
    MemoryFile& file = table[ToInternalPath(path)];
    // A new string is made rather than the old one changed, so a reader that still holds the
    // previous contents keeps them intact.
    file.contents = std::make_shared<const std::string>(contents);
    file.generation = nextGeneration++;
    anyFiles.store(true, std::memory_order_release);
}

void ClearMemoryFiles() {
    std::lock_guard lock(tableMutex);
    table.clear();
    anyFiles.store(false, std::memory_order_release);
}

MemoryFile FindMemoryFile(std::string_view path) {
    if (!anyFiles.load(std::memory_order_acquire)) return {};
    const std::string internal = ToInternalPath(path);
    std::lock_guard lock(tableMutex);
    auto it = table.find(std::string_view(internal));
    return it == table.end() ? MemoryFile{} : it->second;
}
