#pragma once
// Menu list files (".lst" and their ".def" defaults): plain text, one data-file path per
// line, the most recently used first. Reading is bounded: a line is cut at its first NUL
// byte, "\n" and "\r\n" end a line, a line longer than 255 characters is read as several
// entries of at most 255 characters, a blank line is an entry with an empty path (a last
// line without a line end is read whole), and at most kListFileEntryLimit entries are
// taken from a file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kListLineLimit = 255;
constexpr size_t kListFileEntryLimit = 999;
constexpr size_t kListFileByteLimit = 16u << 20;

// The entries of a list file's contents.
std::vector<std::string> ParseListFile(std::string_view contents);

// The entries of a list file; false (and none) when it cannot be read.
bool ReadListFile(const std::string& path, std::vector<std::string>& entries);

// What reading a list file found.
enum class ListFileState {
    Read,       // read whole
    Missing,    // no regular file of that name
    Unreadable, // a regular file that cannot be read (another user's, a read error)
    NotAFile,   // a folder (or another kind of file) in the list file's place
    LinkLoop,   // a symbolic link that leads round in a loop (to itself, say)
    Empty,      // a file of 0 bytes
    TooLarge,   // larger than kListFileByteLimit: not read
    Truncated,  // more than kListFileEntryLimit entries: the first ones were read
};

// Reads a list file like ReadListFile and says what it found.
ListFileState ReadListFileChecked(const std::string& path, std::vector<std::string>& entries);

// The backup of a list file that is about to be replaced: the path followed by ".bak".
std::string ListBackupPath(const std::string& listPath);

// The default list of a list file: the path up to its last "." (of the file name) followed
// by ".def"; the whole path followed by ".def" when the name has no ".".
std::string DefaultListPath(const std::string& listPath);

// Writes every entry followed by "\n". False when the file cannot be written (it is then
// left as it was).
bool WriteListFile(const std::string& path, const std::vector<std::string>& entries);
