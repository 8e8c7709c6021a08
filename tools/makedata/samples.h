#pragma once
// The sample meshes and maps of the shipped models.

#include <string>

// Writes MODELS/*.3df, MODELS/*.x and MAPS/*.bmp below dataFolder.
void WriteSampleData(const std::string& dataFolder);
