/*
 * Spawns programs and keeps a list of the ones still running, with a second list of watched ones
 * that failed. Ended children are collected without waiting, at a start and when the failures are
 * taken, so one of these calls must recur or ended programs stay as zombies. Both lists are shared
 * between threads under startedMutex.
 */
#include "platform/system/program_launch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

// Closing the inherited files in the child needs glibc 2.34 (Debian 12 has 2.36).
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 34)
#define VL_SPAWN_CLOSEFROM 1
#endif
#endif

namespace {

struct Started {
    pid_t pid = 0;
    std::vector<std::string> arguments;
    bool watch = false;
};

std::mutex startedMutex;
std::vector<Started> started;   // still running (or not yet collected)
std::vector<FailedProgram> failed;  // collected, not yet taken

// Turns a wait status into one number: exit code 3 gives 3, an end by signal 9 gives 128 + 9 =
// 137.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Collects the programs that have ended (with startedMutex held), so that none stays a
// zombie for long; watched failures are kept for TakeFailedPrograms.
void CollectEnded() {
    std::vector<Started> running;
    for (Started& program : started) {
        int waitStatus = 0;
        // Asks for one known pid at a time, so children started elsewhere in the process keep
        // their status for whoever waits for them.
        const pid_t result = waitpid(program.pid, &waitStatus, WNOHANG);
        if (result == 0 || (result < 0 && errno == EINTR)) {
            running.push_back(std::move(program));
            continue;
        }
        if (result < 0) continue;  // not our child any more: nothing to report
        const int status = StatusOf(waitStatus);
        if (program.watch && status != 0) failed.push_back({std::move(program.arguments), status});
    }
    started.swap(running);
}

std::string Reason(int error) {
    char buffer[256] = {};
    // The GNU strerror_r returns the text (possibly not in the buffer).
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("error ") + std::to_string(error);
}

}  // namespace

bool StartProgram(const std::vector<std::string>& arguments, std::string& error, bool watchExit) {
    if (arguments.empty() || arguments[0].empty()) {
        error = "no program is named";
        return false;
    }
    // argv needs writable, terminated strings, so it points into a copy; words must not change or
    // go away before the spawn.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A child inherits the signal mask, and ignored signals stay ignored across exec; without this
    // reset a program started from a thread that blocks SIGTERM would begin with it blocked too.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#ifdef VL_SPAWN_CLOSEFROM
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

    std::lock_guard lock(startedMutex);
    CollectEnded();
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (result != 0) {
        error = Reason(result);
        return false;
    }
    started.push_back({pid, arguments, watchExit});
    return true;
}

std::vector<FailedProgram> TakeFailedPrograms() {
    std::lock_guard lock(startedMutex);
    CollectEnded();
    std::vector<FailedProgram> taken;
    // The swap leaves failed empty, so a failure is handed out once.
    taken.swap(failed);
    return taken;
}
