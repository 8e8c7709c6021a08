#include "platform/system/ini.h"

#include "platform/system/files.h"
#include "platform/system/memory_files.h"
#include "platform/system/string_map.h"
#include "platform/system/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <sys/stat.h>

namespace {

// TrimBlanks, inline: the parse and the lookups of a long list use it for every line and key.
inline std::string_view Trimmed(std::string_view text) {
    auto blank = [](char c) {
        return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// EqualsNoCase, quick when the names are spelt alike (as they mostly are).
inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a == b || EqualsNoCase(a, b));
}

// Case-insensitive hash of a name: ASCII letters count as lower case (as EqualsNoCase
// compares).
uint32_t HashNoCase(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + 32);
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

// What two names equal without case must share: length, first and last letter. Cheap to
// take from a name; filters the comparisons in small sections.
inline uint32_t NameSignature(std::string_view name) {
    if (name.empty()) return 0;
    auto lower = [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return static_cast<uint32_t>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
    };
    const auto length = static_cast<uint32_t>(std::min<size_t>(name.size(), 0xffff));
    return length | lower(name.front()) << 16 | lower(name.back()) << 24;
}

// The first item of each name among many, found by hashing (open addressing).
class NameIndex {
public:
    // name(i) for i in [0, count) gives the names in order; the first of each name is kept.
    template <typename NameOf>
    void Build(size_t count, NameOf name) {
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
        for (size_t i = 0; i < count; ++i) {
            const std::string_view itemName = name(i);
            const uint32_t hash = HashNoCase(itemName);
            size_t at = hash & (capacity - 1);
            for (;; at = (at + 1) & (capacity - 1)) {
                Slot& slot = slots_[at];
                if (slot.item == 0) {
                    slot = {hash, static_cast<uint32_t>(i + 1)};
                    break;
                }
                if (slot.hash == hash && SameName(name(slot.item - 1), itemName)) break;  // a later duplicate
            }
        }
    }

    bool Empty() const { return slots_.empty(); }

    // The first item named so, or SIZE_MAX.
    template <typename NameOf>
    size_t Find(std::string_view wanted, NameOf name) const {
        if (slots_.empty()) return SIZE_MAX;
        const uint32_t hash = HashNoCase(wanted);
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.item == 0) return SIZE_MAX;
            if (slot.hash == hash && SameName(name(slot.item - 1), wanted)) return slot.item - 1;
        }
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t item = 0;  // index + 1; 0: free
    };
    std::vector<Slot> slots_;
};

// A key line of a section; the names and values are views into the file's text.
struct Entry {
    std::string_view key;
    std::string_view value;  // as a read gives it: trimmed, outer quotes removed, cut
    size_t line = 0;         // from 0
    uint32_t signature = 0;  // NameSignature(key)
    bool hasValue = false;   // false: the line had no "="
};

// Sections with more entries than this find their keys through an index.
constexpr size_t kKeyIndexThreshold = 8;

struct Section {
    std::string_view name;
    size_t headerLine = 0;   // SIZE_MAX for the nameless part before the first header
    size_t lastLine = 0;     // last line that belongs to the section
    size_t lastLineEnd = 0;  // where that line's text ends in the file (its line end follows)
    size_t firstEntry = 0;
    size_t entryCount = 0;
    NameIndex keyIndex;  // large sections only
};

// The value as a read gives it: a matching pair of outer quotes removed, cut at the limit.
std::string_view Unquote(std::string_view value) {
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kProfileValueLimit) value = value.substr(0, kProfileValueLimit);
    return value;
}

// A file read in one pass: its text, and its sections and keys as views into it. Never
// copied or moved (the views point into its own text).
struct ParsedFile {
    std::string text;
    std::vector<Section> sections;
    std::vector<Entry> entries;
    NameIndex sectionIndex;  // first section of each name (not the nameless part)

    ParsedFile() = default;
    explicit ParsedFile(std::string fileText);
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    const Section* Find(std::string_view name) const {
        const size_t found =
            sectionIndex.Find(Trimmed(name), [this](size_t i) { return sections[i + 1].name; });
        return found == SIZE_MAX ? nullptr : &sections[found + 1];
    }

    const Entry* FindKey(const Section& section, std::string_view key) const {
        key = Trimmed(key);
        const Entry* first = entries.data() + section.firstEntry;
        if (!section.keyIndex.Empty()) {
            const size_t found = section.keyIndex.Find(key, [first](size_t i) { return first[i].key; });
            return found == SIZE_MAX ? nullptr : first + found;
        }
        const uint32_t signature = NameSignature(key);
        for (const Entry* e = first; e != first + section.entryCount; ++e)
            if (e->signature == signature && SameName(e->key, key)) return e;
        return nullptr;
    }
};

// How often c occurs in text.
size_t CountOf(std::string_view text, char c) {
    size_t count = 0;
    for (const char* at = text.data(); const void* found = std::memchr(at, c, static_cast<size_t>(text.data() + text.size() - at));
         ++count)
        at = static_cast<const char*>(found) + 1;
    return count;
}

ParsedFile::ParsedFile(std::string fileText) : text(std::move(fileText)) {
    const std::string_view all = text;
    // Room for every line and header at once: the tables of a long file are not moved (and
    // their memory not touched twice) as they grow. A key line takes at least two bytes.
    entries.reserve(std::min(CountOf(all, '\n') + CountOf(all, '\r'), all.size() / 2) + 1);
    sections.reserve(CountOf(all, '[') + 1);
    sections.push_back({});
    sections.back().headerLine = SIZE_MAX;
    size_t lineNumber = 0;
    for (size_t start = 0; start < all.size(); ++lineNumber) {
        // The line runs to its "\n", "\r\n" or lone "\r", or to the end of the file.
        const char* from = all.data() + start;
        const auto* newline = static_cast<const char*>(std::memchr(from, '\n', all.size() - start));
        size_t end = newline ? static_cast<size_t>(newline - all.data()) : all.size();
        if (const auto* cr = static_cast<const char*>(std::memchr(from, '\r', end - start)))
            end = static_cast<size_t>(cr - all.data());
        const std::string_view line = Trimmed(all.substr(start, end - start));
        const size_t lineEnd = end;
        start = end < all.size() ? end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1)
                                 : end;
        if (line.empty()) continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos) {
                Section& section = sections.emplace_back();
                section.name = Trimmed(line.substr(1, close - 1));
                section.headerLine = lineNumber;
                section.lastLine = lineNumber;
                section.lastLineEnd = lineEnd;
                section.firstEntry = entries.size();
                continue;
            }
        }
        Section& section = sections.back();
        section.lastLine = lineNumber;
        section.lastLineEnd = lineEnd;
        ++section.entryCount;
        Entry& entry = entries.emplace_back();
        entry.line = lineNumber;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            entry.key = line;
        } else {
            entry.key = Trimmed(line.substr(0, equals));
            entry.value = Unquote(Trimmed(line.substr(equals + 1)));
            entry.hasValue = true;
        }
        entry.signature = NameSignature(entry.key);
    }
    for (Section& section : sections)
        if (section.entryCount > kKeyIndexThreshold) {
            const Entry* first = entries.data() + section.firstEntry;
            section.keyIndex.Build(section.entryCount, [first](size_t i) { return first[i].key; });
        }
    // The nameless part is found by no name.
    sectionIndex.Build(sections.size() - 1, [this](size_t i) { return sections[i + 1].name; });
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct CacheEntry {
    FileIdentity identity;
    std::shared_ptr<const ParsedFile> parsed;
};

std::mutex cacheMutex;
std::map<std::string, CacheEntry> cache;
std::string profileFolder = ".";

std::shared_ptr<const ParsedFile> Parse(std::string text) {
    return std::make_shared<const ParsedFile>(std::move(text));
}

std::string ProfilePath(std::string_view file) {
    std::string path = ToInternalPath(file);
    if (path.find('/') == std::string::npos && path.find(':') == std::string::npos) {
        std::lock_guard lock(cacheMutex);
        path = profileFolder + "/" + path;
    }
    return ResolvePathCase(path);
}

std::optional<FileIdentity> Identify(const std::string& path) {
    if (const MemoryFile memory = FindMemoryFile(path); memory.contents)
        return FileIdentity{0, 0, static_cast<off_t>(memory.contents->size()), static_cast<int64_t>(memory.generation)};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The parsed file, or an empty one when the file is missing or unreadable.
std::shared_ptr<const ParsedFile> Load(const std::string& path) {
    static const auto empty = std::make_shared<const ParsedFile>();
    auto identity = Identify(path);
    if (!identity) return empty;
    {
        std::lock_guard lock(cacheMutex);
        auto it = cache.find(path);
        if (it != cache.end() && it->second.identity == *identity) return it->second.parsed;
    }
    std::string text;
    if (!ReadWholeFile(path, text)) return empty;
    std::shared_ptr<const ParsedFile> parsed = Parse(std::move(text));
    // The identity read before the file: a change while reading shows at the next call.
    std::lock_guard lock(cacheMutex);
    cache[path] = {*identity, parsed};
    return parsed;
}

const Entry* FindEntry(const ParsedFile& file, std::string_view section, std::string_view key) {
    const Section* s = file.Find(section);
    return s ? file.FindKey(*s, key) : nullptr;
}

// The files found by this thread's reads while a ProfileReadBatch lives, by the name the
// caller gave.
thread_local int batchDepth = 0;
thread_local StringMap<std::shared_ptr<const ParsedFile>> batchFiles;
// The texts read by ReadFileInBatch (null when the file could not be read).
thread_local StringMap<std::shared_ptr<const std::string>> batchTexts;

void ForgetBatch() {
    batchFiles.clear();
    batchTexts.clear();
}

std::shared_ptr<const ParsedFile> ParsedFor(std::string_view file) {
    if (batchDepth == 0) return Load(ProfilePath(file));
    auto it = batchFiles.find(file);
    if (it != batchFiles.end()) return it->second;
    auto parsed = Load(ProfilePath(file));
    batchFiles.emplace(std::string(file), parsed);
    return parsed;
}

}  // namespace

ProfileReadBatch::ProfileReadBatch() { ++batchDepth; }

ProfileReadBatch::~ProfileReadBatch() {
    if (--batchDepth == 0) ForgetBatch();
}

std::shared_ptr<const std::string> ReadFileInBatch(std::string_view path) {
    auto read = [path]() -> std::shared_ptr<const std::string> {
        std::string text;
        if (!ReadWholeFile(path, text)) return nullptr;
        return std::make_shared<const std::string>(std::move(text));
    };
    if (batchDepth == 0) return read();
    auto it = batchTexts.find(path);
    if (it == batchTexts.end()) it = batchTexts.emplace(std::string(path), read()).first;
    return it->second;
}

void SetProfileFolder(std::string_view folder) {
    ForgetBatch();
    std::lock_guard lock(cacheMutex);
    profileFolder = ToInternalPath(folder);
    if (profileFolder.empty()) profileFolder.assign(1, '.');
}

namespace {

// The value a read gives, as a view into the file or into the default.
std::string_view ValueOrDefault(const Entry* entry, std::string_view defaultText) {
    if (entry && entry->hasValue) return entry->value;
    // The default loses trailing blanks, and is cut like a value.
    std::string_view def = defaultText;
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.remove_suffix(1);
    if (def.size() > kProfileValueLimit) def = def.substr(0, kProfileValueLimit);
    return def;
}

}  // namespace

std::string ReadProfileString(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view defaultText) {
    auto parsed = ParsedFor(file);
    return std::string(ValueOrDefault(FindEntry(*parsed, section, key), defaultText));
}

ProfileSection::ProfileSection(std::string_view file, std::string_view section) {
    auto parsed = ParsedFor(file);
    section_ = parsed->Find(section);
    file_ = std::move(parsed);
}

std::string ProfileSection::Read(std::string_view key, std::string_view defaultText) const {
    return std::string(View(key, defaultText));
}

std::string_view ProfileSection::View(std::string_view key, std::string_view defaultText) const {
    const auto* section = static_cast<const Section*>(section_);
    const auto* file = static_cast<const ParsedFile*>(file_.get());
    return ValueOrDefault(section ? file->FindKey(*section, key) : nullptr, defaultText);
}

ProfileKeyNames::ProfileKeyNames(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        names_.emplace_back(Trimmed(name));
        signatures_.push_back(NameSignature(names_.back()));
    }
}

void ProfileSection::ViewEach(const ProfileKeyNames& keys, std::span<std::string_view> values) const {
    const auto* section = static_cast<const Section*>(section_);
    if (!section) return;
    const auto* file = static_cast<const ParsedFile*>(file_.get());
    const size_t count = std::min(keys.Size(), values.size());
    constexpr size_t kWalked = 32;
    if (count > kWalked || !section->keyIndex.Empty()) {
        // A large section, or many keys: one lookup each.
        for (size_t i = 0; i < count; ++i)
            if (const Entry* entry = file->FindKey(*section, keys.names_[i]); entry && entry->hasValue)
                values[i] = entry->value;
        return;
    }
    // The first entry of a name decides, as in FindKey.
    std::array<bool, kWalked> found{};
    size_t left = count;
    const Entry* first = file->entries.data() + section->firstEntry;
    for (const Entry* e = first; e != first + section->entryCount && left > 0; ++e)
        for (size_t i = 0; i < count; ++i) {
            if (keys.signatures_[i] != e->signature || found[i] || !SameName(e->key, keys.names_[i])) continue;
            found[i] = true;
            --left;
            if (e->hasValue) values[i] = e->value;
        }
}

int32_t ReadProfileInt(std::string_view file, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    auto parsed = ParsedFor(file);
    const Entry* entry = FindEntry(*parsed, section, key);
    if (!entry || !entry->hasValue) return defaultValue;
    return ParseInt(entry->value);
}

int ProfileKeyLine(std::string_view file, std::string_view section, std::string_view key) {
    auto parsed = ParsedFor(file);
    const Entry* entry = FindEntry(*parsed, section, key);
    return entry && entry->hasValue ? static_cast<int>(entry->line + 1) : 0;
}

std::vector<std::string> ReadProfileKeys(std::string_view file, std::string_view section) {
    auto parsed = ParsedFor(file);
    std::vector<std::string> keys;
    if (const Section* s = parsed->Find(section)) {
        keys.reserve(s->entryCount);
        for (size_t i = 0; i < s->entryCount; ++i) keys.emplace_back(parsed->entries[s->firstEntry + i].key);
    }
    return keys;
}

namespace {

struct CleanWrite {
    std::string section;
    std::string key;
    std::string value;
};

// The write as it goes into the file; false for a key or section that no line could hold.
bool CleanProfileWrite(std::string_view section, std::string_view key, std::string_view value, CleanWrite& out) {
    out.value.assign(value);
    for (char& c : out.value)
        if (c == '\r' || c == '\n') c = ' ';
    out.key.assign(TrimBlanks(key));
    out.section.assign(TrimBlanks(section));
    return !(out.key.empty() || out.key.front() == '[' || out.key.find_first_of("\r\n=") != std::string::npos ||
             out.section.find_first_of("\r\n]") != std::string::npos);
}

// Applies one write to the file's text.
std::string ApplyProfileWrite(std::string text, const CleanWrite& write) {
    const auto parsed = Parse(std::move(text));
    const std::string_view all = parsed->text;

    // New lines end as the file's first line does.
    std::string_view newline = "\r\n";
    if (const size_t end = all.find_first_of("\r\n"); end != std::string_view::npos)
        newline = all.substr(end, all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
    const std::string line = write.key + "=" + write.value;
    auto spliced = [all](size_t from, size_t to, std::string_view inserted) {
        std::string out;
        out.reserve(all.size() - (to - from) + inserted.size());
        out.append(all.substr(0, from)).append(inserted).append(all.substr(to));
        return out;
    };

    const Section* s = parsed->Find(write.section);
    const Entry* entry = nullptr;
    if (s)
        for (size_t i = 0; i < s->entryCount && !entry; ++i)
            if (const Entry& e = parsed->entries[s->firstEntry + i]; EqualsNoCase(e.key, write.key)) entry = &e;

    if (entry) {
        // Keep the key's own spelling and any indentation before it.
        const auto keyStart = static_cast<size_t>(entry->key.data() - all.data());
        size_t lineEnd = all.find_first_of("\r\n", keyStart);
        if (lineEnd == std::string_view::npos) lineEnd = all.size();
        return spliced(keyStart, lineEnd, std::string(entry->key) + "=" + write.value);
    }
    if (s) {
        // After the section's last line, which gets a line end if it has none.
        size_t at = s->lastLineEnd;
        if (at == all.size()) return spliced(at, at, std::string(newline) + line + std::string(newline));
        at += all[at] == '\r' && at + 1 < all.size() && all[at + 1] == '\n' ? 2 : 1;
        return spliced(at, at, line + std::string(newline));
    }
    // A new section at the end, after a blank line.
    std::string out(all);
    if (!all.empty()) {
        std::string_view lastLine = all;
        if (lastLine.back() == '\n' || lastLine.back() == '\r') {
            lastLine.remove_suffix(lastLine.ends_with("\r\n") ? 2 : 1);
        } else {
            out.append(newline);
        }
        if (const size_t lineStart = lastLine.find_last_of("\r\n"); lineStart != std::string_view::npos)
            lastLine.remove_prefix(lineStart + 1);
        if (!TrimBlanks(lastLine).empty()) out.append(newline);
    }
    out.append("[").append(write.section).append("]").append(newline);
    out.append(line).append(newline);
    return out;
}

}  // namespace

bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value, mode_t newFileMode) {
    return WriteProfileStrings(file, {ProfileWrite{std::string(section), std::string(key), std::string(value)}},
                               newFileMode);
}

bool WriteProfileStrings(std::string_view file, const std::vector<ProfileWrite>& writes, mode_t newFileMode) {
    if (writes.empty()) return true;
    ForgetBatch();  // a batch reads what is written from here on
    std::string path = ProfilePath(file);
    std::vector<CleanWrite> clean(writes.size());
    for (size_t i = 0; i < writes.size(); ++i)
        if (!CleanProfileWrite(writes[i].section, writes[i].key, writes[i].value, clean[i])) return false;

    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;

    std::string text;
    if (Identify(path) && !ReadWholeFile(path, text)) return false;
    for (const CleanWrite& write : clean) text = ApplyProfileWrite(std::move(text), write);

    if (!WriteFileAtomic(path, text, newFileMode)) return false;
    auto identity = Identify(path);
    std::lock_guard lock(cacheMutex);
    if (identity)
        cache[path] = {*identity, Parse(std::move(text))};
    else
        cache.erase(path);
    return true;
}

void FlushProfileCache() {
    ForgetBatch();
    std::lock_guard lock(cacheMutex);
    cache.clear();
}

size_t CachedProfileFileCount() {
    std::lock_guard lock(cacheMutex);
    return cache.size();
}
