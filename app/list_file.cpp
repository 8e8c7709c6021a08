#include "app/list_file.h"

#include "platform/system/files.h"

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

std::string DefaultListPath(const std::string& listPath) {
    size_t slash = listPath.find_last_of("/\\");
    size_t dot = listPath.rfind('.');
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
