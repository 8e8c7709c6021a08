#pragma once
// The sample meshes, maps and sounds of the shipped models.

#include <string>

// Writes MODELS/*.3df, MODELS/*.x, MAPS/*.bmp and SOUNDS/*.wav below dataFolder.
void WriteSampleData(const std::string& dataFolder);
