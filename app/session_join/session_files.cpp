/*
 * Resolves file names given by a session server to readable local paths, maintains the text file
 * listing the session's aircraft, and words the messages for missing files. An empty path is the
 * one sign of failure, whether the name was refused or nothing readable was found.
 */
#include "app/session_join/session_files.h"

#include "expr/globals.h"
#include "expr/locator.h"
#include "net/session_block.h"
#include "platform/system/files.h"

#include <cstdio>

std::string FindSessionFile(const std::string& name) {
    // The name is checked before any lookup, so a refused one never reaches the disk.
    if (!IsSessionFileName(name)) return {};
    // No referring file: the name is looked for in the data folders and the program folder
    // only, never beside some other file or in the current folder.
    const std::string located = LocateDataFile(name, "");
    return FindReadableFile(located).value_or(std::string());
}

std::string SessionAircraftListPath() { return ProgramFolder + "/modelmp.lst"; }

void DeleteSessionAircraftList() { std::remove(SessionAircraftListPath().c_str()); }

void AppendSessionAircraft(const std::string& path) {
    // Append mode creates the file when needed and keeps earlier lines, so a new list has to begin
    // with DeleteSessionAircraftList.
    std::FILE* file = std::fopen(SessionAircraftListPath().c_str(), "a");
    if (!file) return;
    std::fputs(path.c_str(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

std::string MissingSceneryText(const std::string& name) {
    return "The Sceney Requested by the Skyfair Server\n\"" + name +
           "\" was not found in your system.\nPlease Install the Scenery Files before Rejoining the Session\n"
           "Contact the Person(s) who Started the Session for Details.";
}

std::string MissingModelText(const std::string& name) {
    return "The Model Requested by the Skyfair Server\n\"" + name +
           "\" was not found in your system.\nPlease Install the Model Files before Rejoining the Session\n"
           "Contact the Person(s) who Started the Session for Details.";
}
