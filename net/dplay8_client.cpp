#include "net/dplay8_client.h"

#include "net/host_search_datagram.h"
#include "platform/enet/enet_host.h"
#include "platform/system/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kStatsRefreshSeconds = 0.5;
constexpr double kThroughputWindowSeconds = 1.0;

int SaturateInt(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int SaturateInt(uint64_t value) {
    return value > static_cast<uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                            : static_cast<int>(value);
}

std::string Line(const std::string& text) { return "     " + text + "\n"; }

std::string Num(uint64_t value) { return std::to_string(SaturateInt(value)); }
std::string Num(int value) { return std::to_string(value); }

}  // namespace

CDPlay8Client::CDPlay8Client(PacketQueue& queue, NetworkHostFactory factory, std::function<double()> clock,
                             ConnectionOptions options)
    : queue_(queue), factory_(std::move(factory)), clock_(std::move(clock)), options_(options) {
    if (!factory_) factory_ = CreateEnetHost;
    if (!clock_) clock_ = [] { return static_cast<double>(FrameClock(TimerCommand::ApplicationTime)); };
    if (options_.broadcastIpv4 == 0) options_.broadcastIpv4 = BroadcastIpv4();
}

CDPlay8Client::~CDPlay8Client() { Shutdown(); }

void CDPlay8Client::Log(const std::string& text) {
    if (log_) log_(2, text);
}

int32_t CDPlay8Client::Init() {
    if (host_) Shutdown();
    NetworkHostOptions hostOptions;
    hostOptions.maxPeers = 2;
    hostOptions.allowBroadcast = true;
    hostOptions.acceptIncoming = false;
    hostOptions.peerTimeoutMs = options_.lostServerTimeoutMs;
    std::string error;
    host_ = factory_(hostOptions, *this, error);
    if (!host_) return kNetFail;
    statsTime_ = clock_();
    sessionLost_.store(true);
    found_.Clear();
    return kNetOk;
}

void CDPlay8Client::Shutdown() {
    searching_.store(false);
    // Destroying the host joins its network thread and tells a connected server.
    host_.reset();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        attemptPeer_ = 0;
        connectedPeer_ = 0;
        failedPeer_ = 0;
        abandonedPeer_ = 0;
        sessionPeer_ = 0;
        attemptRefusal_ = 0;
        refusedPeer_ = 0;
        nextHostIndex_ = 0;
    }
    sessionLost_.store(true);
    found_.Clear();
}

int32_t CDPlay8Client::EnumerateHosts(const std::string& hostName) {
    if (!host_) return kNetFail;
    found_.Clear();
    searching_.store(false);
    host_->StopRepeatedDatagram();
    DropAttempt();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        nextHostIndex_ = 0;
        attemptRefusal_ = 0;  // a new search's attempts have met no refusal yet
    }
    NetAddress target;
    target.port = options_.sessionPort;
    if (hostName.empty()) {
        target.ipv4 = options_.broadcastIpv4;
    } else if (!ParseIpv4(hostName, target)) {
        return kNetInvalidArgument;
    }
    HostSearchQuery query;
    query.application = VolantisApplicationGuid();
    searching_.store(true);
    host_->StartRepeatedDatagram(target, EncodeHostSearchQuery(query), options_.searchRepeatMs);
    return kNetOk;
}

int32_t CDPlay8Client::CancelEnumeration() {
    if (!host_) return kNetFail;
    searching_.store(false);
    host_->StopRepeatedDatagram();
    // No try will see an attempt that is still open: it ends with the search.
    DropAttempt();
    return kNetOk;
}

int32_t CDPlay8Client::StartHostSearch(bool searchLocalSubnet, bool useRemoteAddress, const std::string& remoteAddress) {
    if (searchLocalSubnet) {
        Log("Connecting to local server (searches the local subnet)");
        return EnumerateHosts("");
    }
    if (useRemoteAddress) {
        Log("Connecting to remote server at '" + remoteAddress + "'");
        return EnumerateHosts(remoteAddress);
    }
    return kNetFail;
}

void CDPlay8Client::DropAttempt() {
    uint32_t peer = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        peer = attemptPeer_;
        attemptPeer_ = 0;
        if (peer != 0) abandonedPeer_ = peer;
    }
    if (peer == 0 || !host_) return;
    // The server is told even when this side has not yet seen its acceptance: the
    // transport may have finished the handshake already, and a server counts such a
    // connection against the address until it ends. An attempt that never got that far is
    // forgotten at once.
    host_->Disconnect(peer, 0);
}

// Starts an attempt at the next found host; false when none could start.
bool CDPlay8Client::StartAttempt() {
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (nextHostIndex_ >= found_.Count()) nextHostIndex_ = 0;
        index = nextHostIndex_;
    }
    FoundHost host;
    if (!found_.Get(index, host)) return false;
    if (prepare_) prepare_();
    const uint32_t peer = host_->Connect(host.address);
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (peer == 0) {
        ++nextHostIndex_;
        return false;
    }
    attemptPeer_ = peer;
    attemptStart_ = clock_();
    return true;
}

int CDPlay8Client::ConnectToFoundHost() {
    if (found_.Count() == 0) return 0;
    if (!host_) {
        if (prepare_) prepare_();
        return 0;
    }
    uint32_t attempt = 0;
    bool accepted = false;
    bool failed = false;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        attempt = attemptPeer_;
        if (attempt != 0) {
            accepted = connectedPeer_ == attempt && failedPeer_ != attempt;
            failed = !accepted && (failedPeer_ == attempt || clock_() - attemptStart_ > options_.connectAttemptSeconds);
            refused = failed && refusedPeer_ == attempt;
        }
        if (accepted) {
            // Decided and set under the lock: an end seen by the network thread from now
            // on is the session's end.
            attemptPeer_ = 0;
            sessionPeer_ = attempt;
            // The new session has not ended: an earlier one's reason is not its reason (a
            // session this side ends itself gets no reason from the server).
            lostReason_.store(0);
            sessionLost_.store(false);
        }
    }
    if (accepted) {
        // The search ends with the connection.
        searching_.store(false);
        host_->StopRepeatedDatagram();
        ReadStats();
        return 1;
    }
    if (attempt != 0 && !failed) return 0;  // still waiting for the answer
    if (attempt != 0) {
        DropAttempt();
        std::lock_guard<std::mutex> lock(stateMutex_);
        ++nextHostIndex_;
    }
    // After a refusal the next attempt waits for the next call: the owner may take the
    // refusal first (TakeAttemptRefusal) and end the search on it, and an attempt started
    // now would be opened at the server for nothing.
    if (!refused) StartAttempt();
    return 0;
}

uint32_t CDPlay8Client::TakeAttemptRefusal() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    const uint32_t reason = attemptRefusal_;
    attemptRefusal_ = 0;
    return reason;
}

bool CDPlay8Client::TakeSessionLost(uint32_t& reason) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!lostPending_) return false;
    lostPending_ = false;
    reason = lostReason_.load();
    return true;
}

void CDPlay8Client::Pump() {
    // The throughput is sampled here, once a frame, so the statistics text reads the last
    // window's rate and the peak over the session.
    Throughput();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // An accepted attempt that the upkeep has not seen yet: its packets wait for it.
        if (attemptPeer_ != 0 && connectedPeer_ == attemptPeer_) return;
    }
    uint32_t reason = 0;
    // Taken before the drain: every packet of the ended session is already queued.
    const bool lost = TakeSessionLost(reason);
    ReceivedPacket packet;
    // Only what was queued on entry: a flood cannot keep the main thread here.
    for (size_t waiting = queue_.Size(); waiting > 0 && queue_.Pop(packet); --waiting) {
        if (owner_ != nullptr) owner_->PacketReceivedAt(packet.from, packet.bytes.data(), packet.bytes.size(), packet.receivedAt);
    }
    if (lost && owner_ != nullptr) owner_->SessionLost(reason);
}

int CDPlay8Client::Send(const uint8_t* data, size_t size, bool guaranteed, uint32_t timeoutMs) {
    if (!host_) return 0;
    if (data == nullptr || size == 0 || size > PacketQueue::kMaxPacketBytes) return kNetInvalidArgument;
    byteCount_.fetch_add(size);
    uint32_t peer = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        peer = sessionPeer_;
    }
    if (peer != 0) host_->Send(peer, data, size, guaranteed);
    return 0;
}

void CDPlay8Client::ReadStats() {
    uint32_t peer = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        peer = sessionPeer_;
    }
    if (peer != 0 && host_) host_->PeerStats(peer, stats_);
    statsTime_ = clock_();
}

int32_t CDPlay8Client::RefreshStats() {
    if (!host_) return kNetFail;
    if (clock_() - statsTime_ > kStatsRefreshSeconds) ReadStats();
    return kNetOk;
}

int CDPlay8Client::Throughput() {
    const double now = clock_();
    if (!windowStarted_) {
        windowStarted_ = true;
        windowStart_ = now;
        byteCount_.store(0);
    } else if (now - windowStart_ > kThroughputWindowSeconds) {
        throughput_ = static_cast<double>(byteCount_.exchange(0)) / (now - windowStart_);
        peakThroughput_ = std::max(peakThroughput_, throughput_);
        windowStart_ = now;
    }
    return SaturateInt(throughput_);
}

int CDPlay8Client::LatencyMs() {
    RefreshStats();
    return SaturateInt(static_cast<uint64_t>(stats_.roundTripMs));
}

std::string CDPlay8Client::StatsText() {
    RefreshStats();
    const NetworkPeerStats& s = stats_;
    const uint64_t sentPackets = s.reliablePacketsSent + s.unreliablePacketsSent;
    std::string text;
    text += Line("Round Trip Latency MS=" + Num(static_cast<uint64_t>(s.roundTripMs)) + "ms");
    text += Line("Throughput BPS: Current=" + Num(SaturateInt(throughput_)) + " Peak=" + Num(SaturateInt(peakThroughput_)));
    text += Line("Messages Received=" + Num(s.reliablePacketsReceived + s.unreliablePacketsReceived));
    text += Line("Sent: GB=" + Num(s.reliableBytesSent) + " GP=" + Num(s.reliablePacketsSent) + " NGB=" +
                 Num(s.unreliableBytesSent) + " NGP=" + Num(s.unreliablePacketsSent));
    text += Line("Received: GB=" + Num(s.reliableBytesReceived) + " GP=" + Num(s.reliablePacketsReceived) + " NGB=" +
                 Num(s.unreliableBytesReceived) + " NGP=" + Num(s.unreliablePacketsReceived));
    // Every packet goes at normal priority, and nothing times out.
    text += Line("Messages Transmitted: HP=0 NP=" + Num(sentPackets) + " LP=0");
    text += Line("Messages Timed Out: HP=0 NP=0 LP=0");
    text += Line("Retried: GB=0 GP=" + Num(s.packetsResent));
    text += Line("Dropped: NGB=" + Num(droppedBytes_.load()) + " NGP=" + Num(droppedPackets_.load()));
    text += Line("Send Queue Messages: HP=0 NP=" + Num(s.queuedPackets) + " LP=0");
    text += Line("Send Queue Bytes: HP=0 NP=" + Num(s.queuedBytes) + " LP=0");
    return text;
}

void CDPlay8Client::HostConnected(uint32_t peer) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    connectedPeer_ = peer;
}

void CDPlay8Client::HostReceived(uint32_t peer, const uint8_t* data, size_t size, bool reliable) {
    // The host takes no incoming connections and opens one connection at a time: every
    // packet but those of an abandoned attempt is the server's.
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (peer == abandonedPeer_) return;
    }
    byteCount_.fetch_add(size);
    if (!queue_.Push(kServerSenderId, data, size)) {
        droppedPackets_.fetch_add(1);
        droppedBytes_.fetch_add(size);
    }
}

void CDPlay8Client::HostDisconnected(uint32_t peer, uint32_t data) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    failedPeer_ = peer;
    if (connectedPeer_ == peer) connectedPeer_ = 0;
    if (peer == sessionPeer_) {
        sessionPeer_ = 0;
        lostReason_.store(data);
        lostPending_ = true;
        sessionLost_.store(true);
    } else if (peer == attemptPeer_ && data != 0) {
        // Refused as it was accepted: the attempt fails as any other, and its reason is kept
        // for the owner, who tells the pilot.
        attemptRefusal_ = data;
        refusedPeer_ = peer;
    }
}

bool CDPlay8Client::HostDatagram(const NetAddress& from, const uint8_t* data, size_t size, std::vector<uint8_t>&) {
    if (!IsHostSearchDatagram(data, size)) return false;
    const std::optional<HostSearchAnswer> answer = ParseHostSearchAnswer(data, size);
    if (!answer || answer->application != VolantisApplicationGuid() || !searching_.load()) return true;
    NetAddress address = from;
    if (answer->port != 0) address.port = answer->port;
    if (!found_.Add(answer->instance, address)) droppedAnswers_.fetch_add(1);
    return true;
}
