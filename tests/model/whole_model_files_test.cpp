// A whole model file is never said to be cut short: every model file of the source tree,
// as it is and in the shapes an editor may leave it in (no line end after the last line,
// [Main] moved last and ending in a free text, a list naming a section the file lacks).

#include "model/model.h"
#include "platform/system/text.h"
#include "tests/model/model_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct WholeFile {
    std::string name;  // what the case shows when it fails
    std::string text;
};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every model file under data/ and tests/ of the source tree.
std::vector<std::filesystem::path> ModelFilesOfTheSourceTree() {
    std::vector<std::filesystem::path> files;
    for (const char* top : {"data", "tests"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(VL_SOURCE_DIR) / top))
            if (entry.is_regular_file() && EqualsNoCase(entry.path().extension().string(), ".3dm"))
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string WithoutLastLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string LineEndOf(const std::string& text) { return text.find("\r\n") != std::string::npos ? "\r\n" : "\n"; }

// Where the section whose header starts at `header` ends: at the next header, or the end.
size_t SectionEnd(const std::string& text, size_t header) {
    for (size_t at = text.find('\n', header); at != std::string::npos; at = text.find('\n', at + 1))
        if (at + 1 < text.size() && text[at + 1] == '[') return at + 1;
    return text.size();
}

size_t HeaderAt(const std::string& text, const std::string& section) {
    const std::string header = "[" + section + "]";
    if (text.rfind(header, 0) == 0) return 0;
    const size_t at = text.find("\n" + header);
    return at == std::string::npos ? std::string::npos : at + 1;
}

// The file with its [Main] section (or a new one) last, ending in KEY=VALUE and no line end.
std::string MainLastEndingIn(const std::string& text, const std::string& key, const std::string& value) {
    const std::string end = LineEndOf(text);
    std::string rest = text, main = "[Main]" + end;
    if (const size_t header = HeaderAt(text, "Main"); header != std::string::npos) {
        const size_t stop = SectionEnd(text, header);
        main = text.substr(header, stop - header);
        rest = text.substr(0, header) + text.substr(stop);
    }
    main = WithoutLastLineEnd(main) + end;
    return WithoutLastLineEnd(rest) + end + main + key + "=" + value;
}

// The file with one more entry at the end of the list LIST, naming a section it lacks.
std::string ListNamingAnAbsentSection(const std::string& text, const std::string& list, const std::string& entry) {
    const size_t header = HeaderAt(text, list);
    const size_t stop = SectionEnd(text, header);
    // After the list's last entry, before the blank lines and comments that lead to the next section.
    size_t insert = text.find('\n', header) + 1;
    for (size_t line = insert; line < stop;) {
        size_t next = text.find('\n', line);
        next = next == std::string::npos || next + 1 > stop ? stop : next + 1;
        const std::string_view content = TrimBlanks(std::string_view(text).substr(line, next - line));
        if (!content.empty() && content.front() != ';') insert = next;
        line = next;
    }
    const std::string end = insert > 0 && text[insert - 1] == '\n' ? "" : LineEndOf(text);
    return text.substr(0, insert) + end + entry + LineEndOf(text) + text.substr(insert);
}

std::vector<WholeFile> WholeFiles() {
    static const char* const kFreeTextKeys[] = {"Description1", "Description2", "Description3",
                                                "Author",       "EmailAddr",    "Website"};
    static const char* const kValues[] = {"http://www.example.org/models/", "Have fun!", "Jane Doe -",
                                          "Smith &",                        "wings, tail,", "Trainer ("};
    static const char* const kLists[] = {"InputVariables", "QuickParameters", "UserVariables", "Functions",
                                         "Masses",         "Forces",          "WindForces",    "Views",
                                         "ContactForces",  "Winds",           "3DObjects",     "Colliders",
                                         "ScreenDisplays", "Sounds",          "Models"};
    std::vector<WholeFile> files;
    for (const auto& path : ModelFilesOfTheSourceTree()) {
        const std::string text = ReadAll(path);
        const std::string name = path.filename().string();
        const std::string bare = WithoutLastLineEnd(text);
        files.push_back({name + " with its last line end", bare + LineEndOf(text)});
        files.push_back({name + " without its last line end", bare});
        for (const char* key : kFreeTextKeys)
            for (const char* value : kValues)
                files.push_back({name + " with [Main] last, ending in " + key + "=" + value,
                                 MainLastEndingIn(text, key, value)});
        for (const char* list : kLists)
            if (HeaderAt(text, list) != std::string::npos)
                files.push_back({name + " with [" + std::string(list) + "] naming an absent section",
                                 WithoutLastLineEnd(ListNamingAnAbsentSection(text, list, "Spare" + std::string(list)))});
    }
    return files;
}

class WholeModelFilesTest : public ModelTest {};

TEST_F(WholeModelFilesTest, NoWholeFileIsSaidToBeCutShort) {
    UseProgramFolder(VL_DATA_FOLDER);
    const std::vector<WholeFile> files = WholeFiles();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> saidCutShort;
    for (const WholeFile& file : files) {
        const std::string path = Write("whole.3dm", file.text);
        FlushProfileCache();
        messages.Clear();
        LoadModel(path, "MAINMODEL", false);
        for (const auto& m : messages.Messages())
            if (m.text.find(" is incomplete (is the file cut short?)") != std::string::npos)
                saidCutShort.push_back(file.name + ":\n" + m.text);
    }
    std::string said;
    for (const std::string& one : saidCutShort) said += "\n" + one;
    EXPECT_TRUE(saidCutShort.empty()) << saidCutShort.size() << " of " << files.size()
                                      << " whole files said to be cut short:" << said;
}

}  // namespace
