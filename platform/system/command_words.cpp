/*
 * Splits a command line into words in one pass, with quoting much like a shell's. Quoted and plain
 * pieces that touch join into one word, so a"b c"d gives ab cd. On failure words keeps those
 * finished before the error.
 */
#include "platform/system/command_words.h"

bool SplitCommandWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        // Set before any character is added, so that a pair of quotes with nothing inside still
        // gives an empty word.
        inWord = true;
        if (c == '\\') {
            if (i + 1 >= line.size()) {
                error = "the line ends in a backslash";
                return false;
            }
            word += line[i + 1];
            i += 2;
        } else if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos) {
                error = "a single quote is not closed";
                return false;
            }
            word.append(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Inside double quotes a backslash escapes just a double quote or another
                // backslash; before anything else it is kept, so "a\b" stays a\b.
                if (d == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                word += d;
                ++i;
            }
            if (!closed) {
                error = "a double quote is not closed";
                return false;
            }
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}
