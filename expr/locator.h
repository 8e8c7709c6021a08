#pragma once
// Finds the files that data files name. A name is tried, in order:
// 1. as written, when it is absolute (contains ":" or starts with "/") and opens;
// 2. beside the referring file (skipped when no referring file is given);
// 3. in the data folders of its extension (BMP/bmp: MAPS; 3DM/3dm: MODELS; WAV/wav:
//    SOUNDS; 3DF/3df/X/x: MODELS, then MESHES; SCE/sce: SCENES; other spellings of the
//    extension match nothing);
// 4. in the program folder, which is returned whether the file exists or not.
// Names may use "\" or "/"; results use "/" and the spelling found on disk.

#include <string>
#include <vector>

std::string LocateDataFile(const std::string& name, const std::string& referenceFile);

// The folders in which LocateDataFile looks for the name, in its order (for a message that
// says where a missing file was looked for).
std::vector<std::string> DataFileSearchFolders(const std::string& name, const std::string& referenceFile);

// "WHAT NAME not found; looked for in:" and those folders, one a line.
std::string NotFoundInSearchFolders(const std::string& what, const std::string& name, const std::string& referenceFile);

// LocateDataFile of the name, then of the name without its first folder, and so on;
// "" when none of them exists.
std::string LocateDataFileTrimmed(const std::string& name, const std::string& referenceFile);

// The shortest trailing part of path (file name, then with one folder more, ...) that
// LocateDataFile finds, written with "\" as data files store it; the path unchanged
// when no part is found.
std::string MakeDataPathRelative(const std::string& path, const std::string& referenceFile);
