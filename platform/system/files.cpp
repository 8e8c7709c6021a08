/*
 * Turns names written with either separator and in any letter case into paths on disk, and reads
 * or replaces whole files through them. Lookups try the spelling as given and walk the path
 * component by component only when that fails. Existence checks and reads ask FindMemoryFile
 * before the disk, whereas the search that ignores case lists disk folders only, and writes go to
 * disk. WriteFileAtomic and RemoveStaleAtomicWriteFiles depend on the same temporary name pattern,
 * so the two must change together.
 */
#include "platform/system/files.h"

#include "platform/system/memory_files.h"
#include "platform/system/text.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsReadableRegularFile(const std::string& path) {
    if (FindMemoryFile(path).contents) return true;
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat can tell
    // that it is not a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// Folders count too, which ResolveComponents needs for the inner parts of a path. A symbolic link
// whose target is gone counts as missing.
bool Exists(const std::string& path) {
    if (FindMemoryFile(path).contents) return true;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Finds an entry of folder whose name equals name ignoring ASCII case.
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    // The first match in readdir order wins, so between entries that differ only in case the
    // choice is up to the file system.
    while (dirent* entry = ::readdir(dir)) {
        if (EqualsNoCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Resolves each component; when a component is found nowhere, the rest is appended as
// given and complete is false.
std::string ResolveComponents(const std::string& path, bool& complete) {
    // With data/maps on disk, "Data/Maps/a.txt" becomes "data", then "data/maps"; if a.txt has no
    // match there, the result is "data/maps/a.txt" and complete is false.
    complete = true;
    std::string result;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        result = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string_view part(path.data() + pos, next - pos);
        if (!part.empty()) {
            std::string folder = result;
            std::string candidate = result;
            if (!candidate.empty() && candidate.back() != '/') candidate += '/';
            candidate += part;
            // An exact spelling wins over a match without case. After the first miss nothing more
            // is looked up, since nothing can exist below a missing folder.
            if (complete && !Exists(candidate) && part != "." && part != "..") {
                std::string parent = folder.empty() ? "." : folder;
                if (auto match = FindEntryNoCase(parent, part)) {
                    candidate = folder;
                    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
                    candidate += *match;
                } else {
                    complete = false;
                }
            }
            result = candidate;
        }
        if (next == path.size()) break;
        pos = next + 1;
    }
    // The loop skips empty parts, which folds doubled separators but also loses a trailing one; it
    // is put back here.
    if (!path.empty() && path.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
    return result;
}

}  // namespace

std::string ToInternalPath(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool IsAbsoluteName(std::string_view name) {
    return name.find(':') != std::string_view::npos ||
           (!name.empty() && (name[0] == '/' || name[0] == '\\'));
}

std::optional<std::string> FindReadableFile(std::string_view path) {
    // PATH_MAX counts the terminating null, so a path of exactly that length is already too long.
    if (path.empty() || path.size() >= PATH_MAX) return std::nullopt;
    std::string internal = ToInternalPath(path);
    if (IsReadableRegularFile(internal)) return internal;
    bool complete = false;
    std::string resolved = ResolveComponents(internal, complete);
    // An incomplete result names a missing component and an unchanged one has already failed, so
    // neither is worth another open.
    if (complete && resolved != internal && IsReadableRegularFile(resolved)) return resolved;
    return std::nullopt;
}

bool FileOpens(std::string_view path) { return FindReadableFile(path).has_value(); }

std::string ResolvePathCase(std::string_view path) {
    std::string internal = ToInternalPath(path);
    if (internal.empty() || internal.size() >= PATH_MAX || Exists(internal)) return internal;
    bool complete = false;
    return ResolveComponents(internal, complete);
}

bool ReadWholeFile(std::string_view path, std::string& contents, size_t maxBytes) {
    contents.clear();
    auto found = FindReadableFile(path);
    if (!found) return false;
    if (const MemoryFile memory = FindMemoryFile(*found); memory.contents) {
        if (memory.contents->size() > maxBytes) return false;
        contents = *memory.contents;
        return true;
    }
    int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Checked again on the open descriptor, because the file may have been replaced since
    // FindReadableFile looked at it. The size limit is applied before any memory is taken.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    contents.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < contents.size()) {
        // A read may return less than asked for, hence the loop. Bytes added after fstat are not
        // read.
        ssize_t n = ::read(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    contents.resize(done);  // a file that shrank while being read
    return true;
}

bool WriteFileAtomic(std::string_view path, std::string_view contents, mode_t newFileMode) {
    // Resolving first makes a write to "Setup.ini" replace an existing "setup.ini" instead of
    // creating a second file beside it.
    std::string target = ResolvePathCase(path);
    if (target.empty()) return false;
    mode_t mode = newFileMode;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return false;
        // Drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
        // 0640.
        mode = info.st_mode & 07777;
    }
    std::string temp = AtomicWriteTempPath(target, ::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    ::fchmod(fd, mode);  // the umask must not widen or narrow what the file had
    size_t done = 0;
    bool ok = true;
    while (done < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (ok && ::fsync(fd) != 0) ok = false;
    // close can report a write error that was held back until now, so it also decides whether the
    // rename happens.
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::string AtomicWriteTempPath(std::string_view target, pid_t pid) {
    return std::string(target) + ".tmp" + std::to_string(pid);
}

size_t RemoveStaleAtomicWriteFiles(std::string_view folder) {
    const std::string base = folder.empty() ? std::string(".") : std::string(folder);
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // The last ".tmp" counts, as the target's own name may contain one: "a.tmp.tmp12" gives
        // the digits "12".
        const size_t mark = name.rfind(".tmp");
        if (mark == std::string_view::npos || mark == 0) continue;
        const std::string_view digits = name.substr(mark + 4);
        // Nine digits always fit pid_t. Refusing a leading zero also rules out process 0, which
        // kill would take as the caller's whole process group.
        if (digits.empty() || digits.size() > 9 || digits.front() == '0') continue;
        bool allDigits = true;
        for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
        if (!allDigits) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
        // Another thread of this process may be in the middle of a write.
        if (pid == ::getpid()) continue;
        // A process that still runs may be writing it right now.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        // Only ESRCH leads here; signal 0 sends nothing, and EPERM would mean a live process of
        // another user.
        const std::string path = base + "/" + std::string(name);
        struct stat info {};
        // lstat judges a symbolic link as itself, so links are skipped whatever they point to.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        stale.push_back(path);
    }
    ::closedir(dir);
    size_t removed = 0;
    // Removal waits until the scan is over, so that the folder does not change while readdir walks
    // it.
    for (const std::string& path : stale) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    return removed;
}

std::string ExecutableFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (n <= 0) return ".";
    // readlink adds no terminating null, so the length has to come from n.
    return FolderOf(std::string_view(buffer.data(), static_cast<size_t>(n)));
}

std::string FolderOf(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    // A file directly under the root gives "/", since "" would mean that the path has no folder
    // part.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}
