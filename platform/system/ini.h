#pragma once
// INI ("profile") files with the semantics data files were written against:
// - section and key names compare case-insensitively; the first section of a name and
//   the first key of a name in it win;
// - values are trimmed, a matching pair of outer quotes is removed, and a value is cut
//   at 1999 characters; a key that exists with an empty value reads as "";
// - "\n", "\r\n" and a lone "\r" end a line;
// - a write replaces the value in place, or adds the key at the end of its section, or
//   adds the section at the end of the file, and keeps every other byte of the file,
//   line ends included; it goes through a temporary file and a rename;
// - a name without a folder lives in the profile folder (the program folder).
// A file is read in one pass into its text and views of its sections and keys, with an index
// of its sections (and of the keys of large sections). Parsed files are cached; a file changed
// on disk (size, time or inode) is read afresh. Every function may be called from any thread.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

constexpr size_t kProfileValueLimit = 1999;

// The folder in which bare file names are looked up and created.
void SetProfileFolder(std::string_view folder);

std::string ReadProfileString(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view defaultText);

// Names of keys that many sections are read for alike (ProfileSection::ViewEach), prepared
// once: trimmed, as every lookup trims the names asked for.
class ProfileKeyNames {
public:
    ProfileKeyNames(std::initializer_list<std::string_view> names);
    size_t Size() const { return names_.size(); }

private:
    friend class ProfileSection;
    std::vector<std::string> names_;
    std::vector<uint32_t> signatures_;
};

// One section of a file, found once, whose keys are then read as ReadProfileString reads
// them (the entries of a long list, each a section with several keys). Holds the file as
// it was read when the section was found.
class ProfileSection {
public:
    ProfileSection(std::string_view file, std::string_view section);
    // The file has a section of that name (it may hold no keys).
    bool Exists() const { return section_ != nullptr; }
    std::string Read(std::string_view key, std::string_view defaultText) const;
    // What Read gives, as a view into the file this object holds (or into defaultText):
    // valid while both live.
    std::string_view View(std::string_view key, std::string_view defaultText) const;
    // Finds several keys in one walk over the section (the entries of a long list): where
    // the section gives key i a value, values[i] becomes what View gives for it; the other
    // values stay as they are (the caller's defaults).
    void ViewEach(const ProfileKeyNames& keys, std::span<std::string_view> values) const;

private:
    std::shared_ptr<const void> file_;
    const void* section_ = nullptr;
};

// The value's leading sign and decimal digits, saturated to 32 bits; the default when the
// key is missing; 0 when the value has no digits.
int32_t ReadProfileInt(std::string_view file, std::string_view section, std::string_view key,
                       int32_t defaultValue);

// The line (from 1) that gives the key's value, as ReadProfileString finds it; 0 when the
// key has no value there (missing file, section or key). For messages about a value.
int ProfileKeyLine(std::string_view file, std::string_view section, std::string_view key);

// Names of the keys of a section in file order (first section of that name only).
std::vector<std::string> ReadProfileKeys(std::string_view file, std::string_view section);

// Writes key=value. Line breaks in the value are replaced by blanks. A new file is
// created with newFileMode. False when the file cannot be written; it is then unchanged.
bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value, mode_t newFileMode = 0644);

// Several writes into one file, applied in order (as WriteProfileString each) and stored
// with one atomic write: either all of them reach the file or none does. False, and the
// file unchanged, when any key or section is unusable or the file cannot be written.
// An empty list touches nothing and is true.
struct ProfileWrite {
    std::string section;
    std::string key;
    std::string value;
};
bool WriteProfileStrings(std::string_view file, const std::vector<ProfileWrite>& writes, mode_t newFileMode = 0644);

// While one lives, the reads of its thread check each file on disk once (path and
// identity, at its first read) and then use what they found: a load that reads many keys
// of one file (a scene, a model) holds one. A write, FlushProfileCache or SetProfileFolder
// on the thread forgets what was found. Batches nest.
class ProfileReadBatch {
public:
    ProfileReadBatch();
    ~ProfileReadBatch();
    ProfileReadBatch(const ProfileReadBatch&) = delete;
    ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;
};

// The whole text of a file as ReadWholeFile reads it (null when it cannot be read); while a
// ProfileReadBatch lives, each path is read once on its thread (the list sections of a
// scene or model file).
std::shared_ptr<const std::string> ReadFileInBatch(std::string_view path);

// Forgets every cached file: once a scene and its models are loaded (their files are read
// again when asked for), and in tests that rewrite files within one timestamp tick.
void FlushProfileCache();
// The files the cache holds.
size_t CachedProfileFileCount();
