/*
 * Puts logging shell scripts first on PATH and reads back what they logged. The constructor saves
 * PATH and prepends the object's folder; Add writes a script there, the code under test runs it,
 * and Runs or WaitForRuns returns its log lines. PATH belongs to the whole process, so objects
 * that overlap must end in reverse order of their creation.
 */
#include "tests/support/fake_programs.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace {

// A single-quoted shell word.
std::string Quoted(const std::string& text) {
    // A quote cannot be escaped inside single quotes, so the word is closed, gets \' and is opened
    // again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// PATH is changed before the application's threads start, and restored after they ended.
FakePrograms::FakePrograms() {
    const char* path = std::getenv("PATH");
    hadPath_ = path != nullptr;
    if (path) savedPath_ = path;
    // Without a PATH, /usr/bin:/bin is added so that ordinary programs are still found.
    const std::string newPath = folder_.Path() + (hadPath_ ? ":" + savedPath_ : std::string(":/usr/bin:/bin"));
    setenv("PATH", newPath.c_str(), 1);
}

FakePrograms::~FakePrograms() {
    if (hadPath_)
        setenv("PATH", savedPath_.c_str(), 1);
    else
        unsetenv("PATH");
}

void FakePrograms::HideOtherPrograms() { setenv("PATH", folder_.Path().c_str(), 1); }

void FakePrograms::WriteLogger(const std::string& path, const std::string& logPath, int exitStatus) {
    {
        std::ofstream out(path, std::ios::trunc);
        // The whole line in one write: a test that polls the log never reads half a line.
        out << "#!/bin/sh\n"
            << "line=\"$#\"\n"
            << "for word in \"$@\"; do line=\"$line [$word]\"; done\n"
            << "printf '%s\\n' \"$line\" >> " << Quoted(logPath) << "\n"
            << "exit " << exitStatus << "\n";
    }
    // The inner block has closed the file by now; a script still open for writing cannot be
    // executed on Linux.
    chmod(path.c_str(), 0755);
}

std::string FakePrograms::Add(const std::string& name, int exitStatus) {
    const std::string path = folder_.File(name);
    WriteLogger(path, LogPath(name), exitStatus);
    return path;
}

std::vector<std::string> FakePrograms::Runs(const std::string& name) const {
    std::ifstream in(LogPath(name), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last newline is left out. A log that does not exist yet gives no lines.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> FakePrograms::WaitForRuns(const std::string& name, size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> runs = Runs(name);
    // On timeout the shorter list is returned, so the caller must check its size.
    while (runs.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        runs = Runs(name);
    }
    return runs;
}
