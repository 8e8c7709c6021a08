#pragma once
// Finds font files through fontconfig. Names of fonts that only Windows has ("Arial",
// "MS Sans Serif", ...) fall back to Liberation Sans, then DejaVu Sans.

#include <string>
#include <string_view>

struct FontFile {
    std::string path;  // empty when no font was found at all
    int faceIndex = 0;
};

FontFile FindFontFile(std::string_view family, bool bold = false, bool italic = false);
