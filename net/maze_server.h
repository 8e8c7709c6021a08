#pragma once
// The session server that runs inside the simulator while no server program is reached:
// up to 32 participants, each admitted on its login as flyer or spectator with a start
// position, game messages relayed between them. It is driven through INetServer and sends
// through an IOutboundServer, so it does not depend on the transport.
//
// Participant ids are slot | (join serial << 5). Every entry point takes one lock, so a
// host may call it from several threads.

#include "net/client_log.h"
#include "net/net_interfaces.h"
#include "net/protocol.h"
#include "net/start_positions.h"

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class CMazeServer final : public INetServer {
public:
    static constexpr int kMaxParticipants = 32;
    static constexpr uint32_t kRelayTimeoutMs = 150;
    static constexpr int kHashBuckets = 1024;
    static constexpr double kPositionLogSeconds = 600.0;
    static constexpr const char* kServersPosPath = "servers.pos";
    // A login with this password may fly and spectate; only from the in-process connector.
    static constexpr const char* kMasterPassword = "dusk4610";

    // log may be null; clock gives application seconds (the position log's interval).
    explicit CMazeServer(ClientLog* log, std::function<double()> clock = nullptr);

    void SetOutbound(IOutboundServer* outbound);
    // The password that lets a participant fly ("" lets everyone fly).
    void SetFlyerPassword(std::string password);
    // Accept every client version (the simulator flies offline against this server).
    void SetAcceptAnyVersion(bool accept);

    // A session server program's settings (the in-process server keeps the defaults):
    // the update interval its configuration message gives (milliseconds, at least 1);
    // how many participants it takes (1 to 32); the password that lets a participant
    // watch ("" lets everyone watch; a participant who may neither fly nor watch is
    // refused with reason kRejectNotAdmitted); the session description that follows
    // every login reply (at most kMaxSessionBlock bytes; longer is refused, false).
    void SetUpdateInterval(uint16_t milliseconds);
    void SetMaxParticipants(int count);
    void SetSpectatorPassword(std::string password);
    bool SetSessionBlock(std::vector<uint8_t> block);
    // The reason a refused participant's client sees when its password admits it to nothing.
    static constexpr uint32_t kRejectNotAdmitted = 2;

    // Empties the server and reads the start positions; returns 0.
    int Setup();

    // INetServer: packets from network peers.
    int PacketReceived(uint32_t dpnid, const uint8_t* data, size_t size) override;
    void PlayerConnected(uint32_t dpnid) override;
    void PlayerDisconnected(uint32_t dpnid) override;
    void SessionLost(uint32_t reason) override;
    // Packets from the in-process connector (the only path where the master password counts).
    int PacketReceivedInProcess(uint32_t dpnid, const uint8_t* data, size_t size);

    static uint32_t HashDpnid(uint32_t dpnid);

    // For tests and the benchmark.
    int ParticipantsConnected() const;
    std::optional<uint32_t> ParticipantIdOf(uint32_t dpnid) const;
    Vector3 StartPosition(int slot) const;

private:
    struct PlayerRecord {
        uint32_t id = 0;
        uint32_t dpnid = 0;
        uint32_t clientVersion = 0;
        uint32_t accepted = 0;
        std::string name;
        int next = -1;
        int previous = -1;
        int hashNext = -1;
        double lastPositionLog = 0.0;
        float reported[2] = {0.0f, 0.0f};
    };

    int Receive(uint32_t dpnid, const uint8_t* data, size_t size, bool inProcess);
    void HandleLogin(uint32_t dpnid, const uint8_t* data, size_t size, bool inProcess);
    void RelayPacket(uint32_t dpnid, const uint8_t* data, size_t size);
    void RejectUnknownPacket(uint32_t dpnid, size_t size);
    int AllocPlayerRecord();
    void FreePlayerRecord(int record);
    void HashInsert(uint32_t dpnid, int record);
    void HashRemove(int record);
    int FindPlayer(uint32_t dpnid) const;
    void SendToPlayer(uint32_t dpnid, const Packet& packet, uint32_t timeoutMs);
    void Reject(uint32_t dpnid, uint32_t reason = 1);
    Packet ConfigPacket(bool full) const;
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ClientLog* log_;
    std::function<double()> clock_;
    IOutboundServer* outbound_ = nullptr;
    std::string flyerPassword_;
    std::string spectatorPassword_;
    bool acceptAnyVersion_ = false;
    int maxParticipants_ = kMaxParticipants;
    std::vector<uint8_t> sessionBlock_;
    mutable std::recursive_mutex mutex_;
    int participantsConnected_ = 0;
    std::array<PlayerRecord, kMaxParticipants> records_ {};
    int activeHead_ = -1;
    int freeHead_ = -1;
    int activeCount_ = 0;
    uint32_t joinSerial_ = 0;
    std::array<Vector3, kMaxParticipants> startPositions_ {};
    std::array<int, kHashBuckets> hash_ {};
    ServerConfigData config_;
};
