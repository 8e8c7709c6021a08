#include "platform/system/ini.h"

#include "platform/system/files.h"
#include "platform/system/memory_files.h"
#include "platform/system/text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <sys/stat.h>

namespace {

// One physical line of the file: its text and the exact bytes that ended it.
struct RawLine {
    std::string text;
    std::string ending;
};

struct Entry {
    std::string key;
    std::optional<std::string> value;  // no value: the line had no "="
    size_t line = 0;
};

// Names as the index holds them: ASCII letters in lower case (as EqualsNoCase compares).
std::string IndexName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return lower;
}

// Sections with more entries than this find their keys through an index.
constexpr size_t kKeyIndexThreshold = 8;

struct Section {
    std::string name;
    size_t headerLine = 0;  // SIZE_MAX for the nameless part before the first header
    size_t lastLine = 0;    // last line that belongs to the section
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> keyIndex;  // first entry of each key (large sections)

    const Entry* FindKey(std::string_view key) const {
        key = TrimBlanks(key);
        if (!keyIndex.empty()) {
            auto it = keyIndex.find(IndexName(key));
            return it == keyIndex.end() ? nullptr : &entries[it->second];
        }
        for (const Entry& e : entries)
            if (EqualsNoCase(e.key, key)) return &e;
        return nullptr;
    }
    void IndexKeys() {
        if (entries.size() <= kKeyIndexThreshold) return;
        keyIndex.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) keyIndex.emplace(IndexName(entries[i].key), i);
    }
};

struct ParsedFile {
    std::vector<RawLine> lines;
    std::vector<Section> sections;
    std::unordered_map<std::string, size_t> sectionIndex;  // first section of each name

    const Section* Find(std::string_view name) const {
        auto it = sectionIndex.find(IndexName(TrimBlanks(name)));
        return it == sectionIndex.end() ? nullptr : &sections[it->second];
    }
    void Index() {
        sectionIndex.reserve(sections.size());
        for (size_t i = 0; i < sections.size(); ++i) {
            Section& section = sections[i];
            section.IndexKeys();
            if (section.headerLine != SIZE_MAX) sectionIndex.emplace(IndexName(section.name), i);
        }
    }
};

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

std::vector<RawLine> SplitRawLines(std::string_view text) {
    std::vector<RawLine> lines;
    // Every line but the last ends in a "\n" or a "\r": a long file is not moved as it grows.
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n') +
                                      std::count(text.begin(), text.end(), '\r')) + 1);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        size_t endLength = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        lines.push_back({std::string(text.substr(start, i - start)), std::string(text.substr(i, endLength))});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back({std::string(text.substr(start)), ""});
    return lines;
}

std::shared_ptr<ParsedFile> Parse(std::string_view text) {
    auto file = std::make_shared<ParsedFile>();
    file->lines = SplitRawLines(text);
    file->sections.push_back({"", SIZE_MAX, 0, {}, {}});
    for (size_t i = 0; i < file->lines.size(); ++i) {
        std::string_view line = TrimBlanks(file->lines[i].text);
        if (line.empty()) continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close != std::string_view::npos) {
                file->sections.push_back({std::string(TrimBlanks(line.substr(1, close - 1))), i, i, {}, {}});
                continue;
            }
        }
        Section& section = file->sections.back();
        section.lastLine = i;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            section.entries.push_back({std::string(line), std::nullopt, i});
        } else {
            section.entries.push_back({std::string(TrimBlanks(line.substr(0, equals))),
                                       std::string(TrimBlanks(line.substr(equals + 1))), i});
        }
    }
    file->Index();
    return file;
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
    std::shared_ptr<const ParsedFile> parsed = Parse(text);
    // The identity read before the file: a change while reading shows at the next call.
    std::lock_guard lock(cacheMutex);
    cache[path] = {*identity, parsed};
    return parsed;
}

const Entry* FindEntry(const ParsedFile& file, std::string_view section, std::string_view key) {
    const Section* s = file.Find(section);
    return s ? s->FindKey(key) : nullptr;
}

// The files found by this thread's reads while a ProfileReadBatch lives, by the name the
// caller gave.
thread_local int batchDepth = 0;
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <typename T>
using ByName = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;
thread_local ByName<std::shared_ptr<const ParsedFile>> batchFiles;
// The texts read by ReadFileInBatch (null when the file could not be read).
thread_local ByName<std::shared_ptr<const std::string>> batchTexts;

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

std::string Unquote(std::string_view value) {
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kProfileValueLimit) value = value.substr(0, kProfileValueLimit);
    return std::string(value);
}

std::string Serialize(const std::vector<RawLine>& lines) {
    std::string out;
    for (const RawLine& line : lines) {
        out += line.text;
        out += line.ending;
    }
    return out;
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

std::string ValueOrDefault(const Entry* entry, std::string_view defaultText) {
    if (entry && entry->value) return Unquote(*entry->value);
    // The default loses trailing blanks, and is cut like a value.
    std::string_view def = defaultText;
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.remove_suffix(1);
    if (def.size() > kProfileValueLimit) def = def.substr(0, kProfileValueLimit);
    return std::string(def);
}

}  // namespace

std::string ReadProfileString(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view defaultText) {
    auto parsed = ParsedFor(file);
    return ValueOrDefault(FindEntry(*parsed, section, key), defaultText);
}

ProfileSection::ProfileSection(std::string_view file, std::string_view section) {
    auto parsed = ParsedFor(file);
    section_ = parsed->Find(section);
    file_ = std::move(parsed);
}

std::string ProfileSection::Read(std::string_view key, std::string_view defaultText) const {
    const auto* section = static_cast<const Section*>(section_);
    return ValueOrDefault(section ? section->FindKey(key) : nullptr, defaultText);
}

int32_t ReadProfileInt(std::string_view file, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    auto parsed = ParsedFor(file);
    const Entry* entry = FindEntry(*parsed, section, key);
    if (!entry || !entry->value) return defaultValue;
    return ParseInt(Unquote(*entry->value));
}

int ProfileKeyLine(std::string_view file, std::string_view section, std::string_view key) {
    auto parsed = ParsedFor(file);
    const Entry* entry = FindEntry(*parsed, section, key);
    return entry && entry->value ? static_cast<int>(entry->line + 1) : 0;
}

std::vector<std::string> ReadProfileKeys(std::string_view file, std::string_view section) {
    auto parsed = ParsedFor(file);
    std::vector<std::string> keys;
    if (const Section* s = parsed->Find(section))
        for (const Entry& e : s->entries) keys.push_back(e.key);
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
std::string ApplyProfileWrite(std::string_view text, const CleanWrite& write) {
    std::shared_ptr<ParsedFile> parsed = Parse(text);
    std::vector<RawLine>& lines = parsed->lines;

    std::string newline = "\r\n";
    for (const RawLine& line : lines)
        if (!line.ending.empty()) {
            newline = line.ending;
            break;
        }

    const Section* s = parsed->Find(write.section);
    const Entry* entry = nullptr;
    if (s)
        for (const Entry& e : s->entries)
            if (EqualsNoCase(e.key, write.key)) {
                entry = &e;
                break;
            }

    if (entry) {
        // Keep the key's own spelling and any indentation before it.
        std::string& lineText = lines[entry->line].text;
        size_t keyStart = lineText.find_first_not_of(" \t");
        lineText = lineText.substr(0, keyStart) + entry->key + "=" + write.value;
    } else if (s) {
        size_t at = s->lastLine + 1;
        if (lines[s->lastLine].ending.empty()) lines[s->lastLine].ending = newline;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), RawLine{write.key + "=" + write.value, newline});
    } else {
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = newline;
        if (!lines.empty() && !TrimBlanks(lines.back().text).empty()) lines.push_back({"", newline});
        lines.push_back({"[" + write.section + "]", newline});
        lines.push_back({write.key + "=" + write.value, newline});
    }
    return Serialize(lines);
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
    for (const CleanWrite& write : clean) text = ApplyProfileWrite(text, write);

    if (!WriteFileAtomic(path, text, newFileMode)) return false;
    auto identity = Identify(path);
    std::lock_guard lock(cacheMutex);
    if (identity)
        cache[path] = {*identity, Parse(text)};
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
