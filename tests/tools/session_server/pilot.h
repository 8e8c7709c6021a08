#pragma once
// A simulator's network side without the simulator, for the tests of the session server:
// the multiplayer client on a network connection, wired as the program wires them, with
// the session events and the client log's lines recorded. The test's thread plays the
// main thread: Pump hands over what arrived.

#include "net/client_log.h"
#include "net/dplay8_client.h"
#include "net/volantis_client.h"
#include "tools/session_server/session_server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pilot_test {

inline double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct RecordedEvents final : SessionEvents {
    std::vector<std::pair<uint16_t, uint32_t>> choices;
    std::vector<std::pair<uint16_t, std::string>> joined, left;
    std::vector<std::string> chat;
    std::vector<LoginReplyData> logins;
    std::vector<bool> mayFly;
    int full = 0;
    int cleared = 0;
    void ParticipantChoseAircraft(uint16_t id, uint32_t model) override { choices.emplace_back(id, model); }
    void ParticipantJoined(uint16_t id, const std::string& name) override { joined.emplace_back(id, name); }
    void ParticipantLeft(uint16_t id, const std::string& name) override { left.emplace_back(id, name); }
    void ChatLine(const std::string& line) override { chat.push_back(line); }
    void ServerFull() override { ++full; }
    void LoginAnswered(const LoginReplyData& reply, bool fly) override {
        logins.push_back(reply);
        mayFly.push_back(fly);
    }
    void ParticipantsCleared() override { ++cleared; }
};

inline NetAddress Address(const char* text, uint16_t port = 0) {
    NetAddress address;
    ParseIpv4(text, address);
    address.port = port;
    return address;
}

class Pilot {
public:
    Pilot(const std::string& name, const std::string& password, uint16_t serverPort) {
        ConnectionOptions options;
        options.sessionPort = serverPort;
        options.broadcastIpv4 = Address("127.255.255.255").ipv4;
        options.searchRepeatMs = 100;
        connection = std::make_unique<CDPlay8Client>(queue, nullptr, Seconds, options);
        connection->SetOwner(&client);
        connection->SetLog([this](int level, const std::string& text) { log.LogLine(level, "%s", text.c_str()); });
        connection->SetConnectPreparation([this] {
            client.ClearThings();
            queue.Clear();
            client.SetOutbound(connection.get());
        });
        client.SetEvents(&events);
        client.SetLogin(name, password);
    }
    ~Pilot() {
        client.SetOutbound(nullptr);
        connection.reset();
    }

    // Main thread's pass: received packets to the client, log lines collected.
    void Pump() {
        connection->Pump();
        for (std::string& line : log.TakeQueuedLines()) lines.push_back(std::move(line));
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    double now = 100.0;  // the client's own clock (rate rules)
    PacketQueue queue;
    ClientLog log;
    VolantisClient client {&log, [this] { return now; }};
    RecordedEvents events;
    std::unique_ptr<CDPlay8Client> connection;
    std::vector<std::string> lines;
};

// Polls step() until done() holds or the time is up.
inline bool WaitFor(const std::function<void()>& step, const std::function<bool()>& done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    step();
    return done();
}

}  // namespace pilot_test
