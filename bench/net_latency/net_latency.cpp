// Network latency on the loopback network, through the real parts as pilots run them: the
// session server volserve as a process of its own (its real loop), and two simulators'
// multiplayer clients on their network connections. For each position the first client
// sends, the time from the send to its arrival in the other client's slot for the sender is
// measured; then again while a third participant floods the session with valid messages:
// stick values at three times its message budget, and the largest chat lines at three times
// its byte budget (so the server relays its budget's worth and drops the rest, without
// removing it); and chat lines of 4000 bytes, 250 an interval, of which none is relayed. The
// target: with the chat floods, the median and the 99th percentile of the delay stay within
// twice those of the quiet run (printed for the stick flood too).
//   net_latency [sends] [volserve] [flood]   (sends: default 1000, fewer than 10 become 10,
//   "--check": 50; volserve: the program to measure; flood: stick messages per second,
//   default three times the budget)
// Exit status 1 when a position arrives changed or not at all, a flooder is removed or gets
// more than its budget relayed; outside "--check" also when the chat flood more than doubles the delay.

#include "bench/bench_support.h"
#include "net/client_log.h"
#include "net/dplay8_client.h"
#include "net/maze_server.h"
#include "net/volantis_client.h"
#include "platform/enet/enet_host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

// volserve on a folder of its own, any free port; stopped by SIGTERM as a user stops it.
class Volserve {
public:
    bool Start(const std::string& program, const std::string& folder) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {program, "--root", folder, "--port", "0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed != 0) {
            close(fds[0]);
            pid_ = -1;
            return false;
        }
        out_ = fds[0];
        // Its first lines name the port.
        std::string text;
        const std::string key = "listening on UDP port ";
        char buffer[512];
        while (true) {
            const ssize_t got = read(out_, buffer, sizeof buffer);
            if (got <= 0) return false;
            text.append(buffer, static_cast<size_t>(got));
            const size_t at = text.find(key);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
                port_ = static_cast<uint16_t>(std::atoi(text.c_str() + at + key.size()));
                break;
            }
        }
        // The rest of its output is read (and dropped) so that it never blocks on a full pipe.
        drain_ = std::thread([this] {
            char rest[4096];
            while (read(out_, rest, sizeof rest) > 0) {
            }
        });
        return port_ != 0;
    }
    // SIGTERM; its exit status (0 for a normal stop).
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (drain_.joinable()) drain_.join();
        close(out_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Volserve() { Stop(); }
    uint16_t Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    uint16_t port_ = 0;
    std::thread drain_;
};

// Remembers who joined, to find the other pilot's slot, and counts the chat lines of the
// flooder named flooder (each flood has its own, so late lines of one are not another's).
struct Events final : SessionEvents {
    uint16_t joinedId = 0;
    bool loggedIn = false;
    std::string flooder = "flood";
    size_t chatLines = 0;
    void ParticipantChoseAircraft(uint16_t, uint32_t) override {}
    void ParticipantJoined(uint16_t id, const std::string& name) override {
        if (name.rfind("flood", 0) != 0) joinedId = id;
    }
    void ParticipantLeft(uint16_t, const std::string&) override {}
    void ChatLine(const std::string& line) override {
        if (line.rfind(flooder + ":", 0) == 0) ++chatLines;
    }
    void ServerFull() override {}
    void LoginAnswered(const LoginReplyData&, bool) override { loggedIn = true; }
    void ParticipantsCleared() override {}
};

struct Pilot {
    double now = 1000.0;  // the client's clock: moved on by more than the interval per send
    PacketQueue queue;
    ClientLog log;
    VolantisClient client {&log, [this] { return now; }};
    Events events;
    std::unique_ptr<CDPlay8Client> connection;

    Pilot(const std::string& name, uint16_t port) {
        ConnectionOptions options;
        options.sessionPort = port;
        options.searchRepeatMs = 50;
        connection = std::make_unique<CDPlay8Client>(queue, nullptr, Seconds, options);
        connection->SetOwner(&client);
        connection->SetConnectPreparation([this] {
            client.ClearThings();
            queue.Clear();
            client.SetOutbound(connection.get());
        });
        client.SetEvents(&events);
        client.SetLogin(name, "");
    }
    ~Pilot() {
        client.SetOutbound(nullptr);
        connection.reset();
    }
    void Pump() {
        connection->Pump();
        log.TakeQueuedLines();
    }
};

bool Join(Pilot& pilot, Pilot* other) {
    if (pilot.connection->Init() != kNetOk || pilot.connection->StartHostSearch(false, true, "127.0.0.1") != kNetOk)
        return false;
    const auto end = Clock::now() + std::chrono::seconds(20);
    bool connected = false;
    while (Clock::now() < end) {
        pilot.Pump();
        if (other) other->Pump();
        // As the upkeep: tries only until a host accepted.
        if (!connected && pilot.connection->FoundHostCount() > 0) connected = pilot.connection->ConnectToFoundHost() == 1;
        if (pilot.events.loggedIn && (!other || (other->events.joinedId != 0 && pilot.events.joinedId != 0)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A participant that logs in and then sends one valid message to everyone at a steady rate,
// on a thread of its own.
class Flooder final : public NetworkHostEvents {
public:
    bool Start(uint16_t port, const std::string& name, int messagesPerSecond, Packet message) {
        message_ = std::move(message);
        NetworkHostOptions options;
        options.bind = NetAddress {LoopbackIpv4(), 0};
        options.maxPeers = 1;
        options.acceptIncoming = false;
        std::string error;
        host_ = CreateEnetHost(options, *this, error);
        if (!host_) return false;
        peer_ = host_->Connect(NetAddress {LoopbackIpv4(), port});
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!configured_.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ClientLoginData login;
        login.name = name;
        const Packet packet = EncodeClientLogin(login);
        host_->Send(peer_, packet.data(), packet.size(), true);
        while (!admitted_.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!admitted_.load()) return false;
        thread_ = std::thread([this, messagesPerSecond] { Run(messagesPerSecond); });
        return true;
    }
    void Stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    ~Flooder() override { Stop(); }
    bool Removed() const { return removed_.load(); }
    uint64_t Sent() const { return sent_.load(); }

    void HostConnected(uint32_t) override {}
    void HostReceived(uint32_t, const uint8_t* data, size_t size, bool) override {
        uint16_t type = 0;
        if (!DecodePacketType(data, size, type)) return;
        if (type == static_cast<uint16_t>(NetPacketType::ServerConfig)) configured_.store(true);
        if (type == static_cast<uint16_t>(NetPacketType::LoginReply)) admitted_.store(true);
    }
    void HostDisconnected(uint32_t, uint32_t) override { removed_.store(true); }
    bool HostDatagram(const NetAddress&, const uint8_t*, size_t, std::vector<uint8_t>&) override { return false; }

private:
    void Run(int messagesPerSecond) {
        const Packet& sticks = message_;
        constexpr auto kTick = std::chrono::milliseconds(2);
        const int perTick = std::max(1, messagesPerSecond / 500);
        auto next = Clock::now();
        while (!stop_.load() && !removed_.load()) {
            for (int i = 0; i < perTick; ++i)
                if (host_->Send(peer_, sticks.data(), sticks.size(), true)) sent_.fetch_add(1);
            next += kTick;
            const auto now = Clock::now();
            if (next < now) next = now;  // late: no catching up in a burst
            std::this_thread::sleep_until(next);
        }
    }

    std::unique_ptr<NetworkHost> host_;
    Packet message_;
    uint32_t peer_ = 0;
    std::atomic<bool> configured_ {false};
    std::atomic<bool> admitted_ {false};
    std::atomic<bool> removed_ {false};
    std::atomic<bool> stop_ {false};
    std::atomic<uint64_t> sent_ {0};
    std::thread thread_;
};

struct Measured {
    std::vector<double> latencies;
    int lost = 0;
    int changed = 0;
};

// Alice sends positions one at a time, at most one a millisecond (far more often than a
// pilot's update interval, well within her message budget); each is timed to its arrival in
// Bob's slot for her.
void Measure(Pilot& alice, Pilot& bob, uint16_t aliceId, int sends, int& serial, Measured& m) {
    const Quaternion orientation {0.5f, 0.5f, 0.5f, 0.5f};
    auto next = Clock::now();
    for (int n = 0; n < sends; ++n, ++serial) {
        while (Clock::now() < next) {
            bob.Pump();
            alice.Pump();
        }
        next = Clock::now() + std::chrono::milliseconds(1);
        const int i = serial;
        const Vector3 centre {0.01f * static_cast<float>(i), 0.5f, -0.25f};
        const Vector3 position {static_cast<float>(i) * 1.375f, 2.0f + static_cast<float>(i % 7), -static_cast<float>(i)};
        alice.now += 1.0;  // past the update interval: every call sends
        const double senderTime = alice.now;
        const auto sent = Clock::now();
        alice.client.SendPosition(centre, orientation, position);
        bool arrived = false;
        while (Clock::now() - sent < std::chrono::seconds(5)) {
            bob.Pump();
            const ClientThing* thing = bob.client.GetThing(aliceId);
            if (thing != nullptr && thing->updated != 0 && thing->senderTime == senderTime) {
                arrived = true;
                m.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (std::memcmp(&thing->position, &position, sizeof position) != 0 ||
                    std::memcmp(&thing->centreOfGravity, &centre, sizeof centre) != 0 ||
                    std::memcmp(&thing->orientation, &orientation, sizeof orientation) != 0)
                    ++m.changed;
                break;
            }
        }
        if (!arrived) ++m.lost;
        alice.Pump();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const int sends = check ? 50 : argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    const std::string program = argc > 2 ? argv[2] : VOLSERVE_PATH;

    ScratchFolder folder;
    std::ofstream(folder.Path() + "/VLMP.INI") << "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=8\r\n";
    std::ofstream(folder.Path() + "/server.ctl") << "default.sce\ntrainer.3dm\n";
    Volserve server;
    if (!server.Start(program, folder.Path())) {
        std::fprintf(stderr, "net_latency: %s did not start\n", program.c_str());
        return 1;
    }
    const uint16_t port = server.Port();
    Pilot alice("alice", port), bob("bob", port);
    if (!Join(alice, nullptr) || !Join(bob, &alice)) {
        std::fprintf(stderr, "net_latency: the clients could not join\n");
        return 1;
    }
    const uint16_t aliceId = bob.events.joinedId;
    alice.client.SelectModel(0);

    int serial = 0;
    Measured quiet;
    Measure(alice, bob, aliceId, sends, serial, quiet);

    // Two floods over the budget, far from removal: stick values at three times the message
    // budget per update interval (150 ms), and the largest chat lines at three times the byte
    // budget. A third sends chat lines of 4000 bytes, 250 an interval: none is relayed (no
    // receiver could read one), and the flooder may be removed.
    const Packet sticks = EncodeSticks(NetPacketType::GameMessage, kAllParticipants, {1, 2, 3, 4});
    const Packet chat = EncodeChat(NetPacketType::GameMessage, kAllParticipants, std::string(kChatTextChars, 'c'));
    Packet hugeChat = chat;
    hugeChat.resize(4000, 'h');
    struct Flood {
        const char* what;
        Packet message;
        int rate;  // messages per second
        Measured measured;
        bool started = false, removed = false;
        uint64_t sent = 0;
        size_t chatLines = 0;  // relayed to Bob
        size_t dropped = 0;    // by Bob's client
        double seconds = 0.0;
    };
    Flood floods[] = {
        {"stick values", sticks,
         argc > 3 ? std::max(1, std::atoi(argv[3])) : 3 * RelayBudget::kMessageBudget * 1000 / 150, {}},
        {"chat lines", chat, 3 * RelayBudget::kByteBudget / static_cast<int>(chat.size()) * 1000 / 150, {}},
        {"chat lines of 4000 bytes", hugeChat, 250 * 1000 / 150, {}},
    };
    for (Flood& flood : floods) {
        Flooder flooder;
        const std::string name = "flood" + std::to_string(&flood - floods + 1);
        bob.events.flooder = name;
        const size_t chatBefore = bob.events.chatLines;
        const size_t droppedBefore = bob.client.DroppedPackets();
        const auto start = Clock::now();
        flood.started = flooder.Start(port, name, flood.rate, flood.message);
        if (flood.started) {
            // Let the flood reach its pace and use up its allowance, keeping Bob drained
            // meanwhile.
            const auto settle = Clock::now() + std::chrono::milliseconds(1500);
            while (Clock::now() < settle) {
                bob.Pump();
                alice.Pump();
            }
            Measure(alice, bob, aliceId, sends, serial, flood.measured);
        }
        flood.removed = flooder.Removed();
        flooder.Stop();
        flood.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        flood.sent = flooder.Sent();
        flood.chatLines = bob.events.chatLines - chatBefore;
        flood.dropped = bob.client.DroppedPackets() - droppedBefore;
    }
    alice.connection->Shutdown();
    bob.connection->Shutdown();
    const int status = server.Stop();

    if (quiet.latencies.empty()) {
        std::printf("net_latency: nothing arrived (%d lost)\n", quiet.lost);
        return 1;
    }
    const double quietMedian = Percentile(quiet.latencies, 0.5), quietP99 = Percentile(quiet.latencies, 0.99);
    std::printf("net_latency: median %.3f ms, p99 %.3f ms over %zu sends through volserve; %d lost\n", quietMedian,
                quietP99, quiet.latencies.size(), quiet.lost);
    bool failed = false, slow = false;
    int changed = quiet.changed, lost = quiet.lost;
    for (const Flood& flood : floods) {
        const Measured& m = flood.measured;
        changed += m.changed;
        lost += m.lost;
        if (!flood.started) {
            std::printf("net_latency: the participant flooding %s could not join\n", flood.what);
            failed = true;
            continue;
        }
        const double median = m.latencies.empty() ? 0.0 : Percentile(m.latencies, 0.5);
        const double p99 = m.latencies.empty() ? 0.0 : Percentile(m.latencies, 0.99);
        const bool within = !m.latencies.empty() && median <= 2.0 * quietMedian && p99 <= 2.0 * quietP99;
        const bool oversized = flood.message.size() > GameMessageSize(GameMessageKind::Chat);
        const bool chatFlood = !oversized && flood.message[4] == static_cast<uint8_t>(GameMessageKind::Chat);
        if (chatFlood || oversized) slow = slow || !within;
        std::printf("net_latency: while one participant floods %s (%d/s, %llu sent%s): median %.3f ms, p99 %.3f ms "
                    "(%s twice the quiet run); %d lost\n",
                    flood.what, flood.rate, static_cast<unsigned long long>(flood.sent),
                    flood.removed ? ", it was removed" : "", median, p99, within ? "within" : "over", m.lost);
        if (oversized) {
            std::printf("net_latency: %zu of its lines relayed to Bob\n", flood.chatLines + flood.dropped);
            if (flood.chatLines + flood.dropped > 0) failed = true;
            continue;
        }
        if (flood.removed) failed = true;
        if (chatFlood) {
            // Its byte budget's worth is relayed, no more (its allowance on top): the excess
            // is dropped.
            const double budgetLines = (flood.seconds / 0.15 + RelayBudget::kBurstIntervals) *
                                       (static_cast<double>(RelayBudget::kByteBudget) / static_cast<double>(chat.size()));
            std::printf("net_latency: %zu of its chat lines relayed to Bob, its budget allows %.0f\n", flood.chatLines,
                        budgetLines);
            if (flood.chatLines == 0 || static_cast<double>(flood.chatLines) > 1.1 * budgetLines ||
                flood.chatLines >= flood.sent)
                failed = true;
        }
    }
    if (status != 0) {
        std::printf("net_latency: volserve ended with status %d\n", status);
        return 1;
    }
    if (changed > 0) {
        std::printf("net_latency: %d positions arrived changed\n", changed);
        return 1;
    }
    if (lost > 0) {
        std::printf("net_latency: %d positions did not arrive\n", lost);
        return 1;
    }
    // The delay target is the benchmark's verdict; the short run checks correctness only.
    return failed || (!check && slow) ? 1 : 0;
}
