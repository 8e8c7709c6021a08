#pragma once
// File-system access for data files: names as written in data files ("\" or "/"),
// case-insensitive lookup per path component, whole-file reads and atomic writes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// "\" becomes "/". Internally every path uses "/".
std::string ToInternalPath(std::string_view name);

// A name is absolute when it contains ":" or starts with a separator.
bool IsAbsoluteName(std::string_view name);

// The path of an existing regular file that can be opened for reading, trying the
// name as given first and then a case-insensitive match of each component.
std::optional<std::string> FindReadableFile(std::string_view path);

// True when FindReadableFile finds the file.
bool FileOpens(std::string_view path);

// The path with each existing component replaced by its spelling on disk; components
// that do not exist are kept as given. Used before creating or replacing a file.
std::string ResolvePathCase(std::string_view path);

// Reads a whole regular file. False when it is not a readable regular file or is larger
// than maxBytes.
bool ReadWholeFile(std::string_view path, std::string& contents, size_t maxBytes = 256u << 20);

// Writes the file through a temporary file in the same folder and a rename, so that a
// reader sees either the old or the new contents. An existing file keeps its mode; a
// new one gets newFileMode. False (and the old file untouched) on any failure.
bool WriteFileAtomic(std::string_view path, std::string_view contents, mode_t newFileMode = 0644);

// The temporary file of an atomic write of target by process pid: target + ".tmp" + pid.
std::string AtomicWriteTempPath(std::string_view target, pid_t pid);

// Removes what atomic writes in the folder left behind when their process was killed
// mid-write: regular files of this user named NAME.tmpPID (PID in decimal digits only)
// whose process no longer runs. Nothing else is touched. Returns how many went.
size_t RemoveStaleAtomicWriteFiles(std::string_view folder);

// Folder of the running executable (from /proc/self/exe), without a trailing "/".
std::string ExecutableFolder();

// The folder part of a path (up to, not including, the last "/"), or "" without one.
std::string FolderOf(std::string_view path);
