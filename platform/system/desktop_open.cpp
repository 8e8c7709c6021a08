#include "platform/system/desktop_open.h"

#include <mutex>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::mutex launchedMutex;
std::vector<pid_t> launched;

// Collects the launchers that have ended, so that none stays a zombie for long.
void CollectFinished() {
    std::vector<pid_t> running;
    for (pid_t pid : launched) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
    }
    launched.swap(running);
}

}  // namespace

bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::lock_guard lock(launchedMutex);
    CollectFinished();
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    launched.push_back(pid);
    return true;
}

bool OpenWithDesktop(const std::string& target) { return StartDetachedProgram("xdg-open", {target}); }
