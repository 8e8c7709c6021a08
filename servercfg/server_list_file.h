#pragma once
// "server.ctl", the session list of the multiplayer server: plain text, the scenery file on
// the first line and one aircraft model file on each further line, every line ended by
// "\n".
//
// Reading is bounded: a line is read with at most kServerLineLimit characters (a longer
// one goes on as the next line), a line is cut at its first NUL byte, "\n" and "\r\n" end
// a line, empty lines are kept (a last line without a line end is read whole), at most
// kServerAircraftLimit aircraft lines and the first kServerListByteLimit bytes are taken.
// Writing cuts every line at kServerLineLimit characters and turns line breaks and NUL
// bytes inside a name into blanks, so that the file reads back line for line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kServerLineLimit = 1998;
constexpr size_t kServerAircraftLimit = 10000;
constexpr size_t kServerListByteLimit = 16u << 20;

struct ServerList {
    std::string scenery;
    std::vector<std::string> aircraft;

    bool operator==(const ServerList&) const = default;
};

ServerList ParseServerList(std::string_view contents);
std::string FormatServerList(const ServerList& list);

// False (and an empty list) when the file cannot be read.
bool ReadServerList(const std::string& path, ServerList& list);
// Replaces the file's contents in one step; false (and the file as it was) on failure.
bool WriteServerList(const std::string& path, const ServerList& list);
