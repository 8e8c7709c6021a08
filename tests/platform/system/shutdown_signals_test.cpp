// Shutdown signals, each case in a child process of its own (a second signal ends it).

#include "platform/system/shutdown_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs body in a forked child and returns its exit status (128 + signal when killed).
template <typename Body>
int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 500 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag.load();
}

TEST(ShutdownSignals, TheFirstSignalRequestsTheShutdownAndWakesTheLoop) {
    int status = InChild([] {
        BlockShutdownSignals();
        static std::atomic<bool> woken {false};
        ShutdownSignalWatch watch;
        SetShutdownWakeUp([] { woken = true; });
        if (ShutdownRequested()) return 10;
        kill(getpid(), SIGTERM);
        if (!WaitFor(woken)) return 11;
        if (!ShutdownRequested()) return 12;
        SetShutdownWakeUp(nullptr);
        return 0;  // the watcher is joined on the way out
    });
    EXPECT_EQ(status, 0);
}

TEST(ShutdownSignals, ASecondSignalEndsAtOnce) {
    int status = InChild([] {
        BlockShutdownSignals();
        static std::atomic<bool> woken {false};
        ShutdownSignalWatch watch;
        SetShutdownWakeUp([] { woken = true; });
        kill(getpid(), SIGINT);
        if (!WaitFor(woken)) return 11;
        kill(getpid(), SIGHUP);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        return 12;
    });
    EXPECT_EQ(status, 128 + SIGHUP);
}

}  // namespace
