#pragma once
// The simulator's connection to a session server: it searches for servers of the
// application (at a typed address or on the local network), remembers the answers,
// connects to one of them, sends the game protocol's packets and queues every received
// one for the main thread. It notes when the server ends the session, and why, and keeps
// connection statistics.
//
// Threads: the host's network thread records search answers, queues received packets and
// notes connection events; everything else runs on the main thread. Nothing is ever
// called on the owner from the network thread: Pump hands over packets and the end of a
// session.
//
// Connecting never waits: ConnectToFoundHost starts an attempt and returns; a later call
// sees it accepted (and returns 1), or failed or overdue, and then tries the next host.

#include "net/found_hosts.h"
#include "net/net_interfaces.h"
#include "net/packet_queue.h"
#include "platform/network/network_host.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

constexpr int32_t kNetOk = 0;
constexpr int32_t kNetFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kNetInvalidArgument = static_cast<int32_t>(0x80070057u);
constexpr uint16_t kSessionPort = 2309;
// The sender id that received packets carry (the client does not use it).
constexpr uint32_t kServerSenderId = 1;
// The lost reason of a client that the server refused as out of date.
constexpr uint32_t kLostReasonOutOfDate = 1;
// Where an up-to-date client can be had (said when the server refuses this one as out of date).
constexpr const char* kUpdateAddress = "Updates: https://volantis.example.org/download";
// A server that acknowledges nothing for this long is gone (killed, or its machine off the
// network): the session ends then, whether the pilot was flying or parked.
constexpr uint32_t kLostServerTimeoutMs = 10000;

using NetLogFunction = std::function<void(int level, const std::string& text)>;

struct ConnectionOptions {
    uint16_t sessionPort = kSessionPort;  // where servers listen and are searched for
    uint32_t broadcastIpv4 = 0;           // "the local subnet"; 0: 255.255.255.255
    double connectAttemptSeconds = 2.0;   // an attempt without an answer is given up after this
    uint32_t searchRepeatMs = 1000;       // the search query is sent again this often
    uint32_t lostServerTimeoutMs = kLostServerTimeoutMs;
};

class CDPlay8Client final : public IOutboundClient, private NetworkHostEvents {
public:
    // Received packets go into queue. factory makes the network host (nullptr: ENet's);
    // clock gives application time in seconds (nullptr: the frame clock's).
    explicit CDPlay8Client(PacketQueue& queue, NetworkHostFactory factory = nullptr,
                           std::function<double()> clock = nullptr, ConnectionOptions options = {});
    ~CDPlay8Client() override;
    CDPlay8Client(const CDPlay8Client&) = delete;
    CDPlay8Client& operator=(const CDPlay8Client&) = delete;

    // Makes the network host. 0, or kNetFail when no socket could be had.
    int32_t Init();
    // Ends the search, a connect attempt and the session (the server is told), and the host.
    void Shutdown();

    // A new search: at the numeric IPv4 address hostName, or on the local network when it
    // is empty. kNetFail without a host, kNetInvalidArgument for an address that is not
    // numeric.
    int32_t EnumerateHosts(const std::string& hostName);
    int32_t CancelEnumeration();
    // A search as the join choices say, with its log line.
    int32_t StartHostSearch(bool searchLocalSubnet, bool useRemoteAddress, const std::string& remoteAddress);
    // 1 when a found host has accepted the connection, else 0 (see above). A call that finds
    // the attempt refused (its reason kept for TakeAttemptRefusal) starts no new one; the
    // next call does: the owner may take the refusal between the two and end the search.
    int ConnectToFoundHost();

    // Who gets the received packets and the end of a session.
    void SetOwner(INetClient* owner) { owner_ = owner; }
    // Runs before each connect attempt: the owner clears its participants and the client
    // is wired to this connection.
    void SetConnectPreparation(std::function<void()> prepare) { prepare_ = std::move(prepare); }
    void SetLog(NetLogFunction log) { log_ = std::move(log); }

    // Main thread, once per frame: the packets queued on entry to the owner, then the end
    // of a session when one ended (packets of an attempt not yet seen as accepted wait).
    void Pump();
    // The reason a server gave as it ended a connect attempt that this side had not yet
    // taken as its session (a server may refuse a connection as soon as it accepts it),
    // then 0 until the next such end; 0 when none came.
    uint32_t TakeAttemptRefusal();
    // The end of a session not yet handed over: true once, with its reason. Pump uses it;
    // a caller that drains the queue itself takes it first, drains, then tells the owner.
    bool TakeSessionLost(uint32_t& reason);

    int32_t RefreshStats();

    // IOutboundClient
    int Send(const uint8_t* data, size_t size, bool guaranteed, uint32_t timeoutMs) override;
    int Throughput() override;
    int LatencyMs() override;
    bool IsSessionLost() const override { return sessionLost_.load(); }
    uint32_t LostReason() const override { return lostReason_.load(); }
    std::string StatsText() override;

    size_t FoundHostCount() const { return found_.Count(); }
    bool FoundHostAt(size_t index, FoundHost& host) const { return found_.Get(index, host); }
    bool Searching() const { return searching_.load(); }
    bool HasHost() const { return host_ != nullptr; }
    // Received packets the queue refused, and search answers the full table refused.
    uint64_t DroppedPackets() const { return droppedPackets_.load(); }
    uint64_t DroppedAnswers() const { return droppedAnswers_.load(); }
    // Datagrams the host refused unread (too short for any message), and its address.
    uint64_t DroppedDatagrams() const { return host_ ? host_->DroppedDatagrams() : 0; }
    NetAddress Address() const { return host_ ? host_->Address() : NetAddress {}; }

private:
    // NetworkHostEvents, on the network thread.
    void HostConnected(uint32_t peer) override;
    void HostReceived(uint32_t peer, const uint8_t* data, size_t size, bool reliable) override;
    void HostDisconnected(uint32_t peer, uint32_t data) override;
    bool HostDatagram(const NetAddress& from, const uint8_t* data, size_t size, std::vector<uint8_t>& reply) override;

    void Log(const std::string& text);
    void DropAttempt();
    bool StartAttempt();
    void ReadStats();

    PacketQueue& queue_;
    NetworkHostFactory factory_;
    std::function<double()> clock_;
    ConnectionOptions options_;
    std::unique_ptr<NetworkHost> host_;
    INetClient* owner_ = nullptr;
    std::function<void()> prepare_;
    NetLogFunction log_;

    FoundHosts found_;
    std::atomic<bool> searching_ {false};
    std::atomic<uint64_t> droppedPackets_ {0};
    std::atomic<uint64_t> droppedBytes_ {0};
    std::atomic<uint64_t> droppedAnswers_ {0};

    // Connection state. Written by the network thread (connected, failed, lost) and by the
    // main thread (attempt, session) under stateMutex_, which is never held while calling
    // the host.
    mutable std::mutex stateMutex_;
    uint32_t attemptPeer_ = 0;    // the attempt not yet seen as accepted
    uint32_t connectedPeer_ = 0;  // the last connection the network thread saw accepted
    uint32_t failedPeer_ = 0;     // the last connection or attempt the network thread saw end
    uint32_t sessionPeer_ = 0;    // the session's connection
    uint32_t abandonedPeer_ = 0;  // the last attempt given up (its packets are not the session's)
    uint32_t attemptRefusal_ = 0; // the reason the last attempt was ended with, not yet taken
    uint32_t refusedPeer_ = 0;    // the last attempt ended with a reason
    bool lostPending_ = false;
    double attemptStart_ = 0.0;
    size_t nextHostIndex_ = 0;

    std::atomic<bool> sessionLost_ {true};
    std::atomic<uint32_t> lostReason_ {0};

    // Statistics (main thread, except the byte count).
    std::atomic<uint64_t> byteCount_ {0};
    NetworkPeerStats stats_;
    double statsTime_ = 0.0;
    bool windowStarted_ = false;
    double windowStart_ = 0.0;
    double throughput_ = 0.0;
    double peakThroughput_ = 0.0;
};
