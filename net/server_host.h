#pragma once
// A session server's side of the network: one host on the session port that takes
// participants' connections, answers the host search with its instance and port, and
// sends to participants. Its network thread only queues what happens (a participant
// connected, sent a packet, left); Pump hands that to the server, in order, on the thread
// that owns the server, which may sleep in WaitForEvents until there is something. Queued
// packets are bounded, in all and per participant (a flooding participant loses its
// excess, counted, and cannot crowd the others out); connections and departures are never
// dropped. One address holds only a few connections that the server has not admitted
// (PendingAdmissions) and a few unfinished handshakes: more from it are refused on the
// network thread at once, so one machine cannot fill the host's connections. When the
// host's connections are all taken and another is asked for, a connection not yet admitted
// gives way to it (PendingAdmissions::GivingWay): one of the address that holds the most,
// when that address holds more than the newcomer's, or one that has waited longer than a
// pilot takes to log in.

#include "net/host_search_datagram.h"
#include "net/net_interfaces.h"
#include "net/pending_admissions.h"
#include "platform/network/network_host.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// A connection ended on the network thread for its address (PendingAdmissions::kRefusalReason)
// before the server heard of it, or that gave way to a newcomer: for the server's log.
struct AddressRefusal {
    uint32_t connection = 0;
    NetAddress from;
    bool gaveWay = false;  // it waited for its login and gave way to a connection from newcomer
    NetAddress newcomer;
    int waiting = 0;       // the connections of its address that wait for their login
};

struct ServerHostOptions {
    NetAddress bind {0, 2309};  // every interface, the session port
    size_t maxParticipants = 64;
    size_t maxQueuedPackets = 16384;
    size_t maxQueuedPerParticipant = 4096;
    // The network thread's longest sleep when nothing arrives (its timers: resends, pings).
    // Arrivals wake it at once and sends go out at once, so this costs no delay; it is what
    // an idle server wakes for.
    uint32_t serviceWaitMs = 250;
    // Connections that one address may have in their handshake at once.
    size_t maxHandshakesPerAddress = 2;
};

class CServerHost final : public IOutboundServer, private NetworkHostEvents {
public:
    // factory makes the network host (nullptr: ENet's); clock gives seconds, for how long a
    // connection has waited for its admission (nullptr: the program clock).
    explicit CServerHost(NetworkHostFactory factory = nullptr, std::function<double()> clock = nullptr);
    ~CServerHost() override;
    CServerHost(const CServerHost&) = delete;
    CServerHost& operator=(const CServerHost&) = delete;

    // Opens the port with a new instance id. False (and the reason in error) when the port
    // cannot be had.
    bool Start(const ServerHostOptions& options, std::string& error);
    // Closes the port (connected participants are told) and joins the network thread.
    void Stop();
    bool Running() const { return host_ != nullptr; }
    NetAddress Address() const;
    const SessionGuid& Instance() const { return instance_; }

    // Hands what was queued on entry to server, in order; returns how many events were
    // handed over.
    size_t Pump(INetServer& server);
    // Waits until an event is queued, Wake is called or seconds pass; true when events wait.
    bool WaitForEvents(double seconds);
    // Ends a wait at once (any thread).
    void Wake();

    // IOutboundServer. A send fails (non-zero) for an unknown participant or a packet
    // that is empty or over 4096 bytes.
    int SendTo(uint32_t participantId, const uint8_t* data, size_t size, bool guaranteed, uint32_t timeoutMs) override;
    // "a.b.c.d:port" of the participant, empty when unknown.
    std::string ConnectionInfo(uint32_t participantId) override;
    // Ends the participant's connection; its client sees flags as the lost reason.
    void Reject(uint32_t participantId, uint32_t flags) override;
    // The participant no longer counts against its address's connections not yet admitted.
    void Admitted(uint32_t participantId) override;

    // The refusals for the address since the last call, oldest first: at most
    // kAddressRefusalsKept of them are kept, the others only counted (unlisted), so a
    // machine that keeps reconnecting cannot flood the log.
    std::vector<AddressRefusal> TakeAddressRefusals(uint64_t& unlisted);
    static constexpr size_t kAddressRefusalsKept = 16;

    uint64_t DroppedPackets() const { return droppedPackets_.load(); }
    uint64_t AnsweredQueries() const { return answeredQueries_.load(); }
    uint64_t DroppedDatagrams() const;

private:
    enum class EventKind { Connected, Packet, Disconnected };
    struct Event {
        EventKind kind = EventKind::Packet;
        uint32_t participant = 0;
        std::vector<uint8_t> bytes;
    };

    void HostConnected(uint32_t peer) override;
    uint32_t HostIncoming(uint32_t peer, const NetAddress& from) override;
    uint32_t HostNeedsRoom(const NetAddress& from, uint32_t& data) override;
    void NoteAddressRefusal(const AddressRefusal& refusal);  // eventsMutex_ held
    void HostReceived(uint32_t peer, const uint8_t* data, size_t size, bool reliable) override;
    void HostDisconnected(uint32_t peer, uint32_t data) override;
    bool HostDatagram(const NetAddress& from, const uint8_t* data, size_t size, std::vector<uint8_t>& reply) override;

    NetworkHostFactory factory_;
    std::function<double()> clock_;
    std::unique_ptr<NetworkHost> host_;
    SessionGuid instance_ {};
    std::vector<uint8_t> answer_;  // set before the host starts, then only read
    size_t maxQueuedPackets_ = 16384;
    size_t maxQueuedPerParticipant_ = 4096;

    std::mutex eventsMutex_;
    std::condition_variable eventsReady_;
    bool woken_ = false;
    std::deque<Event> events_;
    size_t queuedPackets_ = 0;
    std::unordered_map<uint32_t, size_t> queuedBy_;  // queued packets per participant
    PendingAdmissions pending_;
    std::vector<AddressRefusal> addressRefusals_;
    uint64_t unlistedRefusals_ = 0;
    std::atomic<uint64_t> droppedPackets_ {0};
    std::atomic<uint64_t> answeredQueries_ {0};
};
