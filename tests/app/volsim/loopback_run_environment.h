#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// While it lives, the runs it starts search the loopback network only, find the server on
// port and keep their client logs in logs (TMPDIR).
class LoopbackRunEnvironment {
public:
    LoopbackRunEnvironment(const std::string& logs, uint16_t port) {
        const char* before = std::getenv("TMPDIR");
        hadTmp_ = before != nullptr;
        if (hadTmp_) savedTmp_ = before;
        setenv("TMPDIR", logs.c_str(), 1);
        setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
        setenv("VOLANTIS_SESSION_PORT", std::to_string(port).c_str(), 1);
    }
    ~LoopbackRunEnvironment() {
        unsetenv("VOLANTIS_SESSION_PORT");
        if (hadTmp_) setenv("TMPDIR", savedTmp_.c_str(), 1); else unsetenv("TMPDIR");
    }
    LoopbackRunEnvironment(const LoopbackRunEnvironment&) = delete;
    LoopbackRunEnvironment& operator=(const LoopbackRunEnvironment&) = delete;

private:
    bool hadTmp_ = false;
    std::string savedTmp_;
};
