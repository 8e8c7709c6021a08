/*
 * Reads and writes menu lists as text with one path per line. ParseListFile holds the splitting
 * rules; ReadListFile reports plain success or failure, while ReadListFileChecked also tells why a
 * read failed or whether entries were dropped. Both clear the caller's entries first, so a failure
 * never leaves old ones behind.
 */
#include "app/list_file.h"

#include "platform/system/files.h"

#include <cerrno>

#include <sys/stat.h>

// The text "a\r\n\nb" gives "a", an empty entry and "b". A final line end adds no extra entry,
// because position has then reached the end.
std::vector<std::string> ParseListFile(std::string_view contents) {
    std::vector<std::string> entries;
    size_t position = 0;
    while (position < contents.size() && entries.size() < kListFileEntryLimit) {
        size_t end = contents.find('\n', position);
        std::string_view line =
            contents.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        position = end == std::string_view::npos ? contents.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t nul = line.find('\0');
        if (nul != std::string_view::npos) line = line.substr(0, nul);
        if (line.empty()) {
            entries.emplace_back();
            continue;
        }
        // The limit is tested here too, since one long line can yield many entries: 600 characters
        // give pieces of 255, 255 and 90.
        for (size_t start = 0; start < line.size() && entries.size() < kListFileEntryLimit; start += kListLineLimit)
            entries.emplace_back(line.substr(start, kListLineLimit));
    }
    return entries;
}

bool ReadListFile(const std::string& path, std::vector<std::string>& entries) {
    entries.clear();
    std::string contents;
    if (!ReadWholeFile(path, contents, kListFileByteLimit)) return false;
    entries = ParseListFile(contents);
    return true;
}

ListFileState ReadListFileChecked(const std::string& path, std::vector<std::string>& entries) {
    entries.clear();
    const std::optional<std::string> found = FindReadableFile(path);
    if (!found) {
        // Something that is there but may not be read is not missing: it must not be rebuilt.
        struct stat info {};
        if (::stat(ResolvePathCase(path).c_str(), &info) == 0)
            return S_ISREG(info.st_mode) ? ListFileState::Unreadable : ListFileState::NotAFile;
        // stat follows symbolic links, so a loop shows up as ELOOP. errno must be read before
        // another call can change it.
        if (errno == ELOOP) return ListFileState::LinkLoop;
        return errno == ENOENT || errno == ENOTDIR ? ListFileState::Missing : ListFileState::Unreadable;
    }
    std::string contents;
    if (!ReadWholeFile(*found, contents, kListFileByteLimit)) {
        struct stat info {};
        // A second stat tells an oversized file from a read error; a file of exactly the limit is
        // not too large.
        if (::stat(found->c_str(), &info) == 0 && static_cast<size_t>(info.st_size) > kListFileByteLimit)
            return ListFileState::TooLarge;
        return ListFileState::Unreadable;
    }
    if (contents.empty()) return ListFileState::Empty;
    entries = ParseListFile(contents);
    // Fewer entries than the limit prove that parsing reached the end of the file. Exactly 999 may
    // be the whole list or a cut one, so the lines are counted again, by the same rules as in
    // ParseListFile; a change to one must be made in both.
    if (entries.size() < kListFileEntryLimit) return ListFileState::Read;
    // Full: anything left after the last entry taken means entries were dropped.
    size_t counted = 0, position = 0;
    // Count the entries of the whole file without keeping them.
    while (position < contents.size()) {
        size_t end = contents.find('\n', position);
        size_t length = (end == std::string::npos ? contents.size() : end) - position;
        std::string_view line(contents.data() + position, length);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
        // Rounds up to whole pieces: 255 characters count as 1, 256 as 2 and 600 as 3.
        counted += line.empty() ? 1 : (line.size() + kListLineLimit - 1) / kListLineLimit;
        if (counted > kListFileEntryLimit) return ListFileState::Truncated;
        position = end == std::string::npos ? contents.size() : end + 1;
    }
    return ListFileState::Read;
}

std::string ListBackupPath(const std::string& listPath) { return listPath + ".bak"; }

std::string DefaultListPath(const std::string& listPath) {
    size_t slash = listPath.find_last_of("/\\");
    size_t dot = listPath.rfind('.');
    // A dot before the last slash belongs to a folder: "my.lists/models" becomes
    // "my.lists/models.def", while "data/models.lst" becomes "data/models.def".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return listPath + ".def";
    return listPath.substr(0, dot) + ".def";
}

bool WriteListFile(const std::string& path, const std::vector<std::string>& entries) {
    std::string contents;
    for (const std::string& entry : entries) {
        contents += entry;
        contents += '\n';
    }
    return WriteFileAtomic(path, contents);
}
