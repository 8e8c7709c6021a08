/*
 * Turns termination signals into a flag and a callback by reading them from a signalfd on a
 * watcher thread, so none of this work runs inside a signal handler. The signals must be blocked
 * in every thread first, or they can take their default action instead of reaching the descriptor.
 * The watcher sleeps in poll on that descriptor and on an eventfd, which the destructor writes to
 * stop it.
 */
#include "platform/system/shutdown_signals.h"

#include "platform/system/messages.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> requested {false};
std::mutex wakeMutex;
std::function<void()> wake;

sigset_t ShutdownSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

struct ShutdownSignalWatch::State {
    int signalFd = -1;
    int stopFd = -1;
    std::thread thread;
};

void BlockShutdownSignals() {
    sigset_t set = ShutdownSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool ShutdownRequested() { return requested.load(); }

void SetShutdownWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(wakeMutex);
    wake = std::move(wakeUp);
}

ShutdownSignalWatch::ShutdownSignalWatch() : state_(std::make_unique<State>()) {
    sigset_t set = ShutdownSet();
    state_->signalFd = signalfd(-1, &set, SFD_CLOEXEC);
    state_->stopFd = eventfd(0, EFD_CLOEXEC);
    if (state_->signalFd < 0 || state_->stopFd < 0) {
        DebugOutput("Shutdown signals cannot be watched; they end the program at once.");
        // Blocked signals that nobody reads would have no effect at all, so the calling thread
        // lets them through again.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    State* s = state_.get();
    state_->thread = std::thread([s] {
        pollfd fds[2] = {{s->signalFd, POLLIN, 0}, {s->stopFd, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) continue;  // interrupted
            if (fds[1].revents != 0) return;
            if (fds[0].revents == 0) continue;
            signalfd_siginfo info {};
            if (read(s->signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
            // exchange returns the earlier value: false for the first signal, true for the next,
            // which ends the process, with 128 + 2 = 130 for SIGINT.
            if (requested.exchange(true)) _exit(128 + static_cast<int>(info.ssi_signo));
            // wake runs with the lock held, so it must not call SetShutdownWakeUp itself.
            std::lock_guard lock(wakeMutex);
            if (wake) wake();
        }
    });
}

ShutdownSignalWatch::~ShutdownSignalWatch() {
    if (state_->thread.joinable()) {
        uint64_t one = 1;
        if (write(state_->stopFd, &one, sizeof one) < 0) DebugOutput("The signal watcher cannot be stopped.");
        state_->thread.join();
    }
    if (state_->signalFd >= 0) close(state_->signalFd);
    if (state_->stopFd >= 0) close(state_->stopFd);
}

bool ShutdownSignalWatch::Running() const { return state_->thread.joinable(); }
