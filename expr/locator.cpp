/*
 * Turns a file name found in a data file into a path that can be opened, and a path back into a
 * short name for storing. LocateDataFile does the search; the trimmed lookup and
 * MakeDataPathRelative call it repeatedly with shorter or longer tails of the path. It returns a
 * path even when nothing is found, so these two test the result with FileOpens.
 * DataFileSearchFolders repeats its folder order without looking for the file, so a change to one
 * needs the same change in the other.
 */
#include "expr/locator.h"

#include <algorithm>

#include "expr/globals.h"
#include "platform/system/files.h"

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace {

std::vector<const std::string*> FoldersForExtension(std::string_view extension) {
    auto is = [&](std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            if (extension == text) return true;
        return false;
    };
    if (is({"BMP", "bmp"})) return {&MapsFolder};
    if (is({"3DM", "3dm"})) return {&ModelsFolder};
    if (is({"WAV", "wav"})) return {&SoundsFolder};
    if (is({"3DF", "3df", "X", "x"})) return {&ModelsFolder, &MeshesFolder};
    if (is({"SCE", "sce"})) return {&ScenesFolder};
    return {};
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace

std::string LocateDataFile(const std::string& name, const std::string& referenceFile) {
    const std::string wanted = ToInternalPath(name);
    // An absolute name that does not open falls through and is tried below each folder like a
    // relative one.
    if (IsAbsoluteName(wanted))
        if (auto found = FindReadableFile(wanted)) return *found;

    std::string besideReference = wanted;
    if (!referenceFile.empty()) {
        std::string reference = ToInternalPath(referenceFile);
        size_t slash = reference.rfind('/');
        std::string folder = slash == std::string::npos ? reference : reference.substr(0, slash);
        besideReference = Join(folder, wanted);
        if (auto found = FindReadableFile(besideReference)) return *found;
    }

    size_t dot = besideReference.rfind('.');
    if (wanted.find('.') != std::string::npos && dot != std::string::npos) {
        std::string_view extension = std::string_view(besideReference).substr(dot + 1);
        // A slash after the last dot means the dot belongs to a folder, as in "set.2/rock", so the
        // name has no extension.
        if (extension.find('/') == std::string_view::npos)
            for (const std::string* folder : FoldersForExtension(extension))
                if (auto found = FindReadableFile(Join(*folder, wanted))) return *found;
    }

    std::string fallback = Join(ProgramFolder, wanted);
    return FindReadableFile(fallback).value_or(fallback);
}

std::vector<std::string> DataFileSearchFolders(const std::string& name, const std::string& referenceFile) {
    const std::string wanted = ToInternalPath(name);
    std::vector<std::string> folders;
    // A folder can qualify twice, for example when the referring file lies in the program folder;
    // it is listed at its first place only.
    auto add = [&folders](std::string folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    };
    std::string besideReference = wanted;
    if (!referenceFile.empty()) {
        const std::string reference = ToInternalPath(referenceFile);
        const size_t slash = reference.rfind('/');
        const std::string folder = slash == std::string::npos ? reference : reference.substr(0, slash);
        besideReference = Join(folder, wanted);
        add(folder);
    }
    const size_t dot = besideReference.rfind('.');
    if (wanted.find('.') != std::string::npos && dot != std::string::npos) {
        const std::string_view extension = std::string_view(besideReference).substr(dot + 1);
        if (extension.find('/') == std::string_view::npos)
            for (const std::string* folder : FoldersForExtension(extension)) add(*folder);
    }
    add(ProgramFolder);
    return folders;
}

std::string NotFoundInSearchFolders(const std::string& what, const std::string& name, const std::string& referenceFile) {
    std::string text = what + " " + name + " not found; looked for in:";
    for (const std::string& folder : DataFileSearchFolders(name, referenceFile)) text += "\n" + folder;
    return text;
}

std::string LocateDataFileTrimmed(const std::string& name, const std::string& referenceFile) {
    std::string remaining = ToInternalPath(name);
    // "C:/Old/MAPS/a.bmp" is tried whole, then as "Old/MAPS/a.bmp", "MAPS/a.bmp" and "a.bmp". Each
    // pass removes at least a slash, so the loop ends.
    while (true) {
        std::string located = LocateDataFile(remaining, referenceFile);
        if (FileOpens(located)) return located;
        size_t slash = remaining.find('/');
        if (slash == std::string::npos) return "";
        remaining.erase(0, slash + 1);
    }
}

std::string MakeDataPathRelative(const std::string& path, const std::string& referenceFile) {
    const std::string internal = ToInternalPath(path);
    size_t p = internal.rfind('/');
    // For "C:/VL/MAPS/a.bmp" the tries are "a.bmp", "MAPS/a.bmp" and "VL/MAPS/a.bmp"; the drive is
    // not tried, because the search stops when no further slash is found.
    while (true) {
        std::string relative = p == std::string::npos ? internal : internal.substr(p + 1);
        if (FileOpens(LocateDataFile(relative, referenceFile))) {
            for (char& c : relative)
                if (c == '/') c = '\\';
            return relative;
        }
        // With p at 0, p - 1 would wrap round to the largest size_t and rfind would start again
        // from the end, so the loop would not finish.
        if (p == std::string::npos || p == 0) return path;
        p = internal.rfind('/', p - 1);
        if (p == std::string::npos) return path;
    }
}
