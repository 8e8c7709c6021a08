/*
 * Asks fontconfig for the scalable font closest to a family, weight and slant, and returns its
 * file path and face index. One mutex is held for the whole lookup, so calls from several threads
 * run one after another.
 */
#include "platform/render/font_locator.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace {

std::mutex& FontconfigMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

FontFile FindFontFile(std::string_view family, bool bold, bool italic) {
    std::lock_guard lock(FontconfigMutex());
    FontFile result;
    if (!FcInit()) return result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return result;
    std::string requested(family);
    if (!requested.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(requested.c_str()));
    // Added after the requested family because fontconfig prefers earlier family names; an empty
    // request starts directly with these.
    for (const char* fallback : {"Liberation Sans", "DejaVu Sans", "sans-serif"})
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fallback));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &outcome);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // Copied before the match is destroyed, because the string returned by fontconfig
            // belongs to the pattern.
            result.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.faceIndex = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}
