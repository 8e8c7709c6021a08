#pragma once
// File-name filters of the file dialog: a description and patterns such as "*.int" or
// "*.sce;*.rec". Matching ignores case, so "*.int" also takes "DEFAULT.INT".

#include <string>
#include <string_view>

struct FileFilter {
    std::string description;  // "Interface Conf. Files"
    std::string patterns;     // "*.int", several separated by ";"
};

// "*" matches any run of characters, "?" any one character; case is ignored (ASCII).
bool MatchesPattern(std::string_view name, std::string_view pattern);
// True when any of the filter's patterns matches (an empty pattern list matches all).
bool MatchesFilter(std::string_view name, const FileFilter& filter);
// The extension of the filter's first pattern without "*." ("int" for "*.int"), or "" when
// it has none or a wildcard in it.
std::string DefaultExtension(const FileFilter& filter);
