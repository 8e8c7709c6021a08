#pragma once
// The session server that runs inside the simulator while no server program is reached:
// up to 32 participants, each admitted on its login as flyer or spectator with a start
// position, game messages relayed between them. It is driven through INetServer and sends
// through an IOutboundServer, so it does not depend on the transport.
//
// Participant ids are slot | (join serial << 5), the serial counting 1 to 2047 and round
// again, so an id fits the 16 bits that the game header carries; 255 (every participant)
// is never given. Every entry point takes one lock, so a host may call it from several
// threads.
//
// Places are for pilots: the participant limit counts admitted participants only, so a
// connection that has not logged in never keeps a pilot out of a free place. It holds a
// record meanwhile when one is free; a connection that finds every record held waits for
// its login without one, and takes one when it logs in: from a connection that has not
// logged in when none is free (that one waits on without a record). So no connection is
// refused or closed for want of a record. A login that finds every place taken is told that
// the server is full, as a connection is that comes while it is full.
//
// Nobody is trusted before admission: a connection that has not logged in receives only
// the server's replies to it and is closed after the login deadline; a refused connection
// is closed (its record freed at once, the transport ends it once the refusal is
// delivered). Join and Leave come only from the server. Each participant from the network
// has a budget of messages and bytes (RelayBudget): the excess is dropped, and a participant
// far over it is removed, so that one flooding peer delays nobody else. A game message is
// relayed only at its kind's size, and a participant that may not fly has no flight
// messages relayed. Drops are logged as one line per interval with a count (DropTally).

#include "net/client_log.h"
#include "net/drop_tally.h"
#include "net/net_interfaces.h"
#include "net/protocol.h"
#include "net/relay_budget.h"
#include "net/start_positions.h"

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
    // how many participants it admits (1 to 32); the password that lets a participant
    // watch ("" lets everyone watch; a participant who may neither fly nor watch is
    // refused with reason kRejectNotAdmitted); the session description that follows
    // every login reply (at most kMaxSessionBlock bytes; longer is refused, false).
    void SetUpdateInterval(uint16_t milliseconds);
    void SetMaxParticipants(int count);
    void SetSpectatorPassword(std::string password);
    bool SetSessionBlock(std::vector<uint8_t> block);
    // The reason a refused participant's client sees when its password admits it to nothing.
    static constexpr uint32_t kRejectNotAdmitted = 2;
    // The reasons of the other closings: no free record (after the ServerFull
    // configuration), no login within the deadline, far over the message budget, a login
    // name with control characters. Clients read 1 as "out of date" and, up to this one,
    // every other value as a plain end of the session: a new reason takes a new value.
    static constexpr uint32_t kRejectServerFull = 3;
    static constexpr uint32_t kRejectNoLogin = 4;
    static constexpr uint32_t kRejectFlooding = 5;
    static constexpr uint32_t kRejectBadName = 7;

    // A connection that has not logged in this long after it connected is closed.
    static constexpr double kLoginDeadlineSeconds = 10.0;
    // A connection told that the server is full is closed this long after: the refusal
    // comes with the connection itself, and a client's upkeep sees the connection (and so
    // reads the refusal) only on its next pass.
    static constexpr double kServerFullCloseSeconds = 2.0;
    // The answers to a state request or a join that the server passed on (at most
    // kFullStateMessages each) are not counted against the sender's RelayBudget.
    static constexpr int kFullStateMessages = 3 + kPartStateCount;
    // The largest join serial: slot | serial << 5 stays within 16 bits.
    static constexpr uint32_t kMaxJoinSerial = 0xFFFFu >> 5;

    void SetLoginDeadline(double seconds);
    // Closes the connections that missed the login deadline and logs the drops counted in
    // intervals that are over; the owner calls it now and then (each pass of its loop).
    void Upkeep();
    // The owner's loop did not run for seconds up to now (its process was stopped, or
    // starved): what the participants sent meanwhile arrives at once, and is given the time
    // back at the pace each kept before, so that it is not dropped as a flood.
    void ServerStalled(double seconds);

    // Empties the server and reads the start positions; returns 0.
    int Setup();
    // Empties the server, keeping the start positions the last Setup read.
    void Reset();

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
    std::optional<ParticipantId> ParticipantIdOf(uint32_t dpnid) const;
    // Admitted participants (flyers and spectators).
    int ParticipantsAdmitted() const;
    Vector3 StartPosition(int slot) const;

private:
    struct PlayerRecord {
        ParticipantId id = 0;
        uint32_t dpnid = 0;
        uint32_t clientVersion = 0;
        uint32_t accepted = 0;
        bool admitted = false;  // logged in as flyer or spectator: receives session traffic
        bool mayFly = false;    // its flight messages are relayed
        bool flightRefused = false;  // a flight message of a spectator was dropped (logged once)
        double connectedAt = 0.0;
        uint64_t connectionOrder = 0;  // counts up with each connection: who waited longest
        std::string name;
        int next = -1;
        int previous = -1;
        int hashNext = -1;
        double lastPositionLog = 0.0;
        std::optional<Vector3> reported;  // the position of its last relayed Position message
        RelayBudget budget;
        DropTally overBudget;  // dropped over the budget
        DropTally wrongSize;   // game messages not of their kind's size
        // By the other record's slot: messages to it that answer a request the server
        // passed on, and when a state request to it was last passed on.
        std::array<int, kMaxParticipants> answerAllowance {};
        std::array<double, kMaxParticipants> lastStateRequest {};
    };

    int Receive(uint32_t dpnid, const uint8_t* data, size_t size, bool inProcess);
    void HandleLogin(uint32_t dpnid, const uint8_t* data, size_t size, bool inProcess);
    void RelayPacket(uint32_t dpnid, const uint8_t* data, size_t size);
    void RejectUnknownPacket(uint32_t dpnid, size_t size);
    // Refuses the connection: the transport ends it once what was sent is delivered, its
    // record (when it has one) is freed, and its further packets are ignored.
    void Close(uint32_t dpnid, uint32_t reason);
    void ReleaseRecord(int record);
    // False when the participant's packet is over its budget (dropped).
    bool Charge(int record, const uint8_t* data, size_t size);
    // Logs the drops of the record counted in an interval that is over at now (all of them).
    void ReportDrops(int record, double now, bool all = false);
    // False (dropped, logged) when the game message is not of its kind's size, or a flight
    // message of a participant that may not fly.
    bool Relayable(int record, const GameHeader& header, size_t size);
    double IntervalSeconds() const;
    bool Receives(int record) const;
    // The participant of record from may send kFullStateMessages more to record to.
    void GrantAnswer(int from, int to);
    // A connection that has not logged in and holds no record (every record was held).
    struct WaitingWithoutRecord {
        double connectedAt = 0.0;
        uint64_t connectionOrder = 0;
    };
    // A record for the login of a connection that waits without one: a free record, or the
    // one of the longest-waiting connection that has not logged in, which waits on without
    // it. -1 when every record is admitted.
    int RecordForLogin(uint32_t dpnid);
    // The connection holds record r from now on.
    void GiveRecord(uint32_t dpnid, int r);
    int AllocPlayerRecord();
    void FreePlayerRecord(int record);
    void HashInsert(uint32_t dpnid, int record);
    void HashRemove(int record);
    int FindPlayer(uint32_t dpnid) const;
    void SendToPlayer(uint32_t dpnid, const Packet& packet, uint32_t timeoutMs);
    void Reject(uint32_t dpnid, uint32_t reason = 1);
    // Tells the connection that the server is full, ignores what it sends from now on and
    // closes it a little later (kServerFullCloseSeconds).
    void TellServerFull(uint32_t dpnid);
    int AdmittedCount() const;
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
    uint64_t connections_ = 0;
    double loginDeadline_ = kLoginDeadlineSeconds;
    std::unordered_map<uint32_t, WaitingWithoutRecord> waitingWithoutRecord_;  // by DPNID
    std::unordered_set<uint32_t> closing_;  // refused connections the transport still ends
    std::unordered_map<uint32_t, double> closeAt_;  // told the server is full: closed then
    std::array<Vector3, kMaxParticipants> startPositions_ {};
    std::array<int, kHashBuckets> hash_ {};
    ServerConfigData config_;
};
