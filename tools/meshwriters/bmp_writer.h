#pragma once
// Writes pictures as bitmap files (BITMAPINFOHEADER, bottom-up rows): 24 bits per pixel,
// or 32 with the alpha channel in the fourth byte.

#include "platform/render/image.h"

#include <string>

std::string WriteBmp(const Image& image, bool withAlpha);
