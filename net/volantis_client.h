#pragma once
// The simulator's side of a multiplayer session. It answers the server's configuration
// with a login, keeps one slot for each of up to 32 other participants and fills it from
// their relayed messages, and sends the own aircraft's position, sounds, parts, stick
// values and chat under the protocol's rate and delta rules. While it lives and is
// installed it is MultiplayerClient, the sender the flown model calls.
//
// Main thread only: packets reach it from the drain of the received-packet queue.
// Everything a peer sends is checked before use; a packet that cannot be used is dropped
// and changes nothing. The drops are logged as a line for the first, then one line with a
// count per update interval (DropTally), so that a flood of them does not flood the log.

#include "expr/multiplayer_client.h"
#include "net/client_log.h"
#include "net/drop_tally.h"
#include "net/net_interfaces.h"
#include "net/protocol.h"
#include "net/session_events.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One participant's slot: what the scene reads (thing; its identifier is the participant's
// id, the owner of its sounds) and what only the client and the windows need.
struct ParticipantSlot {
    bool inUse = false;           // the slot belongs to participantId
    uint16_t participantId = 0;
    ClientThing thing;
    uint32_t spare = 0;
    uint8_t active = 0;           // the participant has announced its aircraft
    std::string name;             // at most 15 characters
    int32_t sticks[4] = {};
    bool fullStateAnswered = false;  // a full state went to this participant at fullStateTime
    double fullStateTime = 0.0;
};

class VolantisClient final : public INetClient, public PlayerStateSender {
public:
    static constexpr int kSlotCount = 32;
    static constexpr const char* kNoName = "***none***";

    // log may be null; clock gives the program clock in seconds (rates and sender times).
    explicit VolantisClient(ClientLog* log = nullptr, std::function<double()> clock = nullptr);
    ~VolantisClient() override;
    VolantisClient(const VolantisClient&) = delete;
    VolantisClient& operator=(const VolantisClient&) = delete;

    // Makes this client MultiplayerClient until it is destroyed.
    void Install();
    // The connection it sends through (not owned; null sends nothing). A new connection
    // carries nothing but the login until the server's reply admits this client: a
    // server takes any other message before the login for a client it cannot serve.
    void SetOutbound(IOutboundClient* outbound) {
        outbound_ = outbound;
        admitted_ = false;
    }
    IOutboundClient* Outbound() const { return outbound_; }
    void SetEvents(SessionEvents* events);
    // The name and password of the next login (the first 8 characters of each travel).
    void SetLogin(std::string name, std::string password);

    // INetClient: one received packet; returns 0. Without an arrival time the packet is
    // taken as arriving now.
    int PacketReceived(uint32_t senderId, const uint8_t* data, size_t size) override;
    int PacketReceivedAt(uint32_t senderId, const uint8_t* data, size_t size, double receivedAt) override;
    // The session ended: the own aircraft is no longer announced (see ForgetOwnAircraft).
    void SessionLost(uint32_t) override;

    // PlayerStateSender: the own aircraft.
    void SendPosition(const Vector3& centreOfGravity, const Quaternion& orientation, const Vector3& position) override;
    void SendPartState(int32_t partIndex, uint8_t visible, uint8_t shadow, double lightingFactor,
                       const float (&scale)[3], const float (&rotation)[3], const float (&position)[3], float red,
                       float green, float blue) override;
    void SendPartFlag(int32_t partIndex, uint8_t visible) override;
    void SendSoundState(const ReceivedSoundState& state) override;

    // The four stick values of the stick display; sent only when changed.
    void SendInputState(const int32_t (&sticks)[4]);
    // One chat line (at most 80 characters travel). False, and nothing goes out, before the
    // server has admitted this client (or without a connection).
    bool SendChat(std::string_view text);
    // The user chose an aircraft (its index in the session's aircraft).
    void SelectModel(int32_t modelIndex);
    void RequestFullState(uint16_t participantId);
    // The whole own state to one participant (after its Join or StateRequest), at most once
    // per participant and update interval: requests in between are answered by the state
    // already sent, so a flood of requests cannot fill the send queue.
    void SendFullState(uint16_t participantId);

    // The slot of a participant; null when it has none.
    ClientThing* GetThing(uint16_t participantId);
    const ParticipantSlot* FindSlot(uint16_t participantId) const;
    const ParticipantSlot& Slot(int index) const { return slots_[static_cast<size_t>(index & 31)]; }

    // Before the main loop: send times, own part records, model choice, sticks, repeat flag.
    void Reset();
    // The own aircraft belongs to the session that chose it: after a lost session, and
    // before a connection to a server, nothing is announced (no model choice, no full
    // state) until the pilot flies an aircraft again.
    void ForgetOwnAircraft() { Reset(); }
    // Every slot freed (the application is told, so it removes the remote aircraft).
    void ClearThings();
    void DropAllThings() { ClearThings(); }

    // The server's login reply has come on this connection: from then on the own aircraft's
    // messages, chat and state requests go out.
    bool Admitted() const { return admitted_; }

    // Set when the server's configuration message is unusable, or says the server is full:
    // the main loop disconnects.
    bool DisconnectRequested() const { return disconnectRequested_; }
    void ClearDisconnectRequest() { disconnectRequested_ = false; }

    const ServerConfigData& Config() const { return config_; }
    uint32_t OwnDpnid() const { return ownDpnid_; }
    int32_t OwnModelIndex() const { return ownModelIndex_; }
    int32_t HighestPartIndex() const { return highestPartIndex_; }
    const std::vector<uint8_t>& SessionData() const { return sessionData_; }
    size_t DroppedPackets() const { return dropped_; }

private:
    void OnServerConfig(const uint8_t* data, size_t size);
    void OnLoginReply(const uint8_t* data, size_t size);
    void OnRelayed(const uint8_t* data, size_t size);
    void Drop(const char* what, size_t size, uint32_t kind, uint16_t participant);
    // Logs the drops counted in an update interval that is over at now (all of them).
    void ReportDrops(double now, bool all = false);
    ParticipantSlot* TakeSlot(uint16_t participantId);
    ParticipantSlot* FindSlotForWrite(uint16_t participantId);
    void ReleaseSlot(ParticipantSlot& slot);
    void ClearOwnParts();
    bool Due(double stored, double now, double intervalMs) const;
    double IntervalMs() const { return static_cast<double>(config_.updateIntervalMs); }
    // The interval of the drop lines: the update interval, one second before a configuration.
    double DropIntervalSeconds() const { return config_.updateIntervalMs > 0 ? IntervalMs() / 1000.0 : 1.0; }
    // Every message but the login: nothing goes out before the client is admitted.
    int Send(const Packet& packet) { return admitted_ ? SendAlways(packet, config_.sendTimeoutMs) : 0; }
    int SendAlways(const Packet& packet, uint32_t timeoutMs);

    ClientLog* log_;
    std::function<double()> clock_;
    double receivedAt_ = 0.0;  // the arrival time of the packet being handled
    IOutboundClient* outbound_ = nullptr;
    SessionEvents* events_;
    bool installed_ = false;
    bool admitted_ = false;  // the login reply came on the current connection
    std::string loginName_;
    std::string loginPassword_;

    ServerConfigData config_;
    uint32_t ownDpnid_ = 0;
    double lastPositionSend_ = 0.0;
    double lastSoundSend_ = 0.0;
    double lastSticksTest_ = 0.0;
    PartState ownParts_[kPartStateCount];
    std::array<ParticipantSlot, kSlotCount> slots_ {};
    int32_t ownModelIndex_ = -1;
    Vector3 ownCentreOfGravity_;
    Quaternion ownOrientation_;
    Vector3 ownPosition_;
    int32_t highestPartIndex_ = -1;
    ReceivedSoundState lastSound_;
    uint8_t repeatFlag_ = 0;
    double repeatTimer_ = 0.0;
    int32_t lastSticks_[4] = {};

    std::vector<uint8_t> sessionData_;
    bool disconnectRequested_ = false;
    size_t dropped_ = 0;
    DropTally dropTally_;
    std::string lastDropText_;  // the line of the last drop that was counted
};
