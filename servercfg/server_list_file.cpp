/*
 * Reads and writes the session list as plain lines. A file is read up to a byte limit and split by
 * ParseServerList; writing goes through FormatServerList, which makes each name exactly one line,
 * and then replaces the file atomically.
 */
#include "servercfg/server_list_file.h"

#include "platform/system/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The line as written: within the length limit, without line breaks or NUL bytes.
std::string WritableLine(std::string_view name) {
    std::string line(name.substr(0, kServerLineLimit));
    // Each unwanted character is replaced by one blank, so the length set by the cut still holds.
    for (char& c : line)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    return line;
}

// At most maxBytes of a readable regular file.
bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::string& contents) {
    contents.clear();
    std::optional<std::string> found = FindReadableFile(path);
    if (!found) return false;
    std::ifstream in(*found, std::ios::binary);
    if (!in) return false;
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(*found, error);
    if (error) return false;
    contents.resize(static_cast<size_t>(std::min<uintmax_t>(size, maxBytes)));
    in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    // The file may have shrunk since its size was taken, so the buffer is cut to what arrived. A
    // short read is no failure; only a bad stream is.
    contents.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

}  // namespace

ServerList ParseServerList(std::string_view contents) {
    ServerList list;
    bool haveScenery = false;
    auto take = [&](std::string_view line) {
        // A flag marks the scenery as taken, since an empty first line is a valid, empty scenery.
        if (!haveScenery) {
            list.scenery.assign(line);
            haveScenery = true;
        } else if (list.aircraft.size() < kServerAircraftLimit) {
            // The limit is tested here as well as in the loop, because one long line can bring
            // several entries.
            list.aircraft.emplace_back(line);
        }
    };
    size_t position = 0;
    while (position < contents.size() && list.aircraft.size() < kServerAircraftLimit) {
        size_t end = contents.find('\n', position);
        std::string_view line =
            contents.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        position = end == std::string_view::npos ? contents.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
        // The loop below yields nothing for an empty line, so it is taken here.
        if (line.empty()) {
            take(line);
            continue;
        }
        // A line of 4000 characters becomes three entries of 1998, 1998 and 4.
        for (size_t start = 0; start < line.size(); start += kServerLineLimit) take(line.substr(start, kServerLineLimit));
    }
    return list;
}

std::string FormatServerList(const ServerList& list) {
    // Written even when empty, so that the first aircraft stays on the second line.
    std::string text = WritableLine(list.scenery) + "\n";
    for (const std::string& name : list.aircraft) {
        text += WritableLine(name);
        text += '\n';
    }
    return text;
}

bool ReadServerList(const std::string& path, ServerList& list) {
    list = ServerList {};
    std::string contents;
    if (!ReadFilePrefix(path, kServerListByteLimit, contents)) return false;
    list = ParseServerList(contents);
    return true;
}

bool WriteServerList(const std::string& path, const ServerList& list) {
    return WriteFileAtomic(ResolvePathCase(path), FormatServerList(list));
}
