/*
 * Asks fontconfig for the file of a sans font and adds it to ImGui's atlas with the characters of
 * the code page. If no usable file is found or it cannot be added, ImGui's built-in font takes its
 * place, so the atlas gets a font either way.
 */
#include "platform/ui/ui_font.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <string>

namespace {

// Basic Latin, Latin-1 and the further characters of Windows-1252.
const ImWchar kCodePageRanges[] = {
    0x0020, 0x00FF, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x0178, 0x017D, 0x017E, 0x0192, 0x0192,
    0x02C6, 0x02C6, 0x02DC, 0x02DC, 0x2013, 0x2014, 0x2018, 0x201A, 0x201C, 0x201E, 0x2020, 0x2022,
    0x2026, 0x2026, 0x2030, 0x2030, 0x2039, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122, 0,
};

std::string FindSansFont() {
    if (!FcInit()) return "";
    std::string path;
    // In order of preference. Fontconfig gives the nearest font it has, which may be of another
    // family or format, so the file name is checked below before the search ends.
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "sans-serif"}) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        if (!pattern) continue;
        FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        // The string belongs to the match, so it is copied before the match is destroyed.
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        // Only TrueType outlines can be read.
        if (path.size() < 4 || (path.compare(path.size() - 4, 4, ".ttf") != 0 && path.compare(path.size() - 4, 4, ".TTF") != 0))
            path.clear();
        if (!path.empty()) break;
    }
    return path;
}

}  // namespace

void LoadUiFont(ImFontAtlas& atlas, float pixelSize) {
    // Searched once per run; an empty result is remembered too.
    static const std::string path = FindSansFont();
    if (!path.empty() && atlas.AddFontFromFileTTF(path.c_str(), pixelSize, nullptr, kCodePageRanges)) return;
    atlas.AddFontDefault();
}
