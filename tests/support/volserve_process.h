#pragma once
// The session server volserve as a process in a test: the port it listens on (it is
// started with --port 0, so the system chooses one) and a run in a thread of its own.

#include "tests/support/process.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>

// The port volserve printed on its output, 0 before it did.
inline uint16_t VolservePort(const std::string& out) {
    const std::string key = "listening on UDP port ";
    const size_t at = out.find(key);
    if (at == std::string::npos) return 0;
    const size_t end = out.find('\n', at);
    if (end == std::string::npos) return 0;
    return static_cast<uint16_t>(std::stoi(out.substr(at + key.size(), end - at - key.size())));
}

// volserve reading the folder root, run in a thread of its own until it is stopped (or its
// time limit passes). Stop and Join before reading its result. Port 0 lets the system choose
// one; another port starts a server where an earlier one listened.
class VolserveRun {
public:
    VolserveRun(const std::string& program, const std::string& root, int timeoutSeconds, uint16_t port = 0)
        : thread_([this, program, root, timeoutSeconds, port] {
              result_ = RunProcess(
                  program, {"--root", root, "--port", std::to_string(port)},
                  [this](pid_t pid, const std::string& out) {
                      pid_.store(pid);
                      if (port_.load() == 0) port_.store(VolservePort(out));
                      {
                          std::lock_guard<std::mutex> lock(outMutex_);
                          out_ = out;
                      }
                  },
                  timeoutSeconds);
              ended_.store(true);
          }) {}
    ~VolserveRun() {
        Stop();
        Join();
    }
    VolserveRun(const VolserveRun&) = delete;
    VolserveRun& operator=(const VolserveRun&) = delete;

    // The port it listens on, 0 when it printed none within 10 s.
    uint16_t WaitForPort() const {
        for (int i = 0; i < 2000 && port_.load() == 0 && !ended_.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return port_.load();
    }
    // The normal shutdown (SIGTERM), sent once.
    void Stop() {
        if (pid_.load() > 0 && !ended_.load() && !stopped_.exchange(true)) kill(pid_.load(), SIGTERM);
    }
    // The end without a word (SIGKILL), as a crash or a power cut: its peers are not told.
    void Kill() {
        if (pid_.load() > 0 && !ended_.load() && !stopped_.exchange(true)) kill(pid_.load(), SIGKILL);
    }
    // What it has printed so far.
    std::string Output() const {
        std::lock_guard<std::mutex> lock(outMutex_);
        return out_;
    }
    bool Ended() const { return ended_.load(); }
    const ProcessResult& Join() {
        if (thread_.joinable()) thread_.join();
        return result_;
    }

private:
    std::atomic<pid_t> pid_ {0};
    std::atomic<uint16_t> port_ {0};
    std::atomic<bool> ended_ {false};
    std::atomic<bool> stopped_ {false};
    mutable std::mutex outMutex_;
    std::string out_;
    ProcessResult result_;
    std::thread thread_;  // last: it starts once the fields above exist
};
