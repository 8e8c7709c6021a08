#pragma once
// The files a session server names: the scenery and the aircraft of the session, found on
// this computer. A name the server sends is used only when it is relative and reaches no
// folder above (no ".." component); it is looked for only under the program's data folders
// (the folder of its extension, then the program folder). The path found is the one the
// caller checks and loads, so what was checked is what is read.

#include <string>
#include <vector>

// The regular file that opens for the name, or "" (a refused name counts as missing).
std::string FindSessionFile(const std::string& name);

// The aircraft list of a session: program folder + "/modelmp.lst".
std::string SessionAircraftListPath();
// Deletes the list file.
void DeleteSessionAircraftList();
// Appends one path and "\n"; a file that cannot be opened loses the line silently.
void AppendSessionAircraft(const std::string& path);

// The messages of a join whose files are missing (format with the name as the server gave it).
std::string MissingSceneryText(const std::string& name);
std::string MissingModelText(const std::string& name);
