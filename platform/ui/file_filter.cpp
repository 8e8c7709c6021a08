/*
 * Matches file names against wildcard patterns separated by ";". SplitPatterns cuts the list into
 * trimmed, non-empty views, and MatchesFilter tries them in order until MatchesPattern takes the
 * name. The views point into the filter's patterns string, which must outlive them.
 */
#include "platform/ui/file_filter.h"

#include <cctype>
#include <vector>

namespace {

// tolower is undefined for most negative values, which a plain char above 127 can have.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::vector<std::string_view> SplitPatterns(std::string_view patterns) {
    std::vector<std::string_view> result;
    size_t start = 0;
    // The last part sets start to size + 1, which ends the loop; "*.sce; ;*.rec;" gives just
    // "*.sce" and "*.rec".
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) end = patterns.size();
        std::string_view part = patterns.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) result.push_back(part);
        start = end + 1;
    }
    return result;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one back-track point for the last "*".
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // Lets the last "*" take one more character and retries: for "abb" and "*b", the first
            // b uses up the pattern too early, so the star grows from "a" to "ab" and the second b
            // matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool MatchesFilter(std::string_view name, const FileFilter& filter) {
    std::vector<std::string_view> patterns = SplitPatterns(filter.patterns);
    if (patterns.empty()) return true;
    for (std::string_view pattern : patterns)
        if (MatchesPattern(name, pattern)) return true;
    return false;
}

std::string DefaultExtension(const FileFilter& filter) {
    std::vector<std::string_view> patterns = SplitPatterns(filter.patterns);
    if (patterns.empty()) return "";
    std::string_view first = patterns.front();
    if (first.substr(0, 2) != "*.") return "";
    std::string_view extension = first.substr(2);
    // "*.*" gives no extension, while "*.tar.gz" gives "tar.gz".
    if (extension.empty() || extension.find_first_of("*?") != std::string_view::npos) return "";
    return std::string(extension);
}
