/*
 * Turns callbacks from the host's network thread into events that another thread hands to the
 * server, and carries the server's sends and rejections back to the host. Start clears the old
 * state, creates the host and then publishes the search answer. After that the callbacks add
 * events and refusals under eventsMutex_, and Pump removes events one by one, calling the server
 * with the mutex released. The mutex also guards the search answer, the wake flag and the pending
 * connections, but not host_, so Start and Stop must not overlap calls that use it.
 */
#include "net/server_host.h"

#include "platform/enet/enet_host.h"
#include "platform/system/clock.h"

#include <chrono>
#include <random>
#include <utility>

namespace {

// Spreads each random draw over four bytes, low byte first: 0x11223344 is stored as 44 33 22 11.
// The inner loop has no bound of its own, so the id's length must be a multiple of four.
SessionGuid NewInstanceGuid() {
    std::random_device random;
    SessionGuid guid;
    for (size_t i = 0; i < guid.size(); i += 4) {
        const uint32_t value = random();
        for (size_t j = 0; j < 4; ++j) guid[i + j] = static_cast<uint8_t>(value >> (8 * j));
    }
    return guid;
}

}  // namespace

CServerHost::CServerHost(NetworkHostFactory factory, std::function<double()> clock)
    : factory_(std::move(factory)), clock_(clock ? std::move(clock) : ProgramClockSeconds) {
    if (!factory_) factory_ = CreateEnetHost;
}

// The host has to go while the mutex and the queue still exist, because its thread calls back into
// them. Plain member destruction would end them first, as they are declared after host_.
CServerHost::~CServerHost() { Stop(); }

bool CServerHost::Start(const ServerHostOptions& options, std::string& error) {
    Stop();
    {
        // Events left from an earlier run name connections of a host that is gone, so they are
        // discarded together with the counts that must match them. The dropped-packet and
        // answered-query totals run on across restarts.
        std::lock_guard<std::mutex> lock(eventsMutex_);
        events_.clear();
        queuedPackets_ = 0;
        queuedBy_.clear();
        pending_.Clear();
        addressRefusals_.clear();
        unlistedRefusals_ = 0;
    }
    instance_ = NewInstanceGuid();
    // A limit of 0 would make HostReceived drop each packet, so the least is 1.
    maxQueuedPackets_ = options.maxQueuedPackets == 0 ? 1 : options.maxQueuedPackets;
    maxQueuedPerParticipant_ = options.maxQueuedPerParticipant == 0 ? 1 : options.maxQueuedPerParticipant;
    // The answer names the port only once it is bound: until then no query is answered.
    answer_.clear();
    NetworkHostOptions hostOptions;
    hostOptions.bind = options.bind;
    hostOptions.maxPeers = options.maxParticipants == 0 ? 1 : options.maxParticipants;
    hostOptions.acceptIncoming = true;
    hostOptions.serviceWaitMs = options.serviceWaitMs == 0 ? 1 : options.serviceWaitMs;
    hostOptions.maxHandshakesPerAddress = options.maxHandshakesPerAddress;
    std::unique_ptr<NetworkHost> host = factory_(hostOptions, *this, error);
    if (!host) return false;
    HostSearchAnswer answer;
    answer.application = VolantisApplicationGuid();
    answer.instance = instance_;
    answer.port = host->Address().port;
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        answer_ = EncodeHostSearchAnswer(answer);
    }
    host_ = std::move(host);
    return true;
}

void CServerHost::Stop() { host_.reset(); }

NetAddress CServerHost::Address() const { return host_ ? host_->Address() : NetAddress {}; }

uint64_t CServerHost::DroppedDatagrams() const { return host_ ? host_->DroppedDatagrams() : 0; }

// Locks once per event, so the network thread can queue in between, and calls the server unlocked,
// because a handler may call Admitted, which takes the same non-recursive mutex. With three events
// waiting and two arriving meanwhile, three are handed over and two stay for the next call.
size_t CServerHost::Pump(INetServer& server) {
    size_t handed = 0;
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        waiting = events_.size();
    }
    // Only what was queued on entry: a flood cannot keep the caller here.
    for (; handed < waiting;) {
        Event event;
        {
            std::lock_guard<std::mutex> lock(eventsMutex_);
            if (events_.empty()) break;
            event = std::move(events_.front());
            events_.pop_front();
            if (event.kind == EventKind::Packet) {
                // The packet's place is free again before the server has handled it. An entry that
                // reaches 0 is erased, so queuedBy_ holds just the participants with packets
                // waiting.
                --queuedPackets_;
                auto it = queuedBy_.find(event.participant);
                if (it != queuedBy_.end() && --it->second == 0) queuedBy_.erase(it);
            }
        }
        switch (event.kind) {
            case EventKind::Connected: server.PlayerConnected(event.participant); break;
            case EventKind::Packet: server.PacketReceived(event.participant, event.bytes.data(), event.bytes.size()); break;
            case EventKind::Disconnected: server.PlayerDisconnected(event.participant); break;
        }
        ++handed;
    }
    return handed;
}

// A Wake made before the wait is remembered in woken_ and ends the next wait at once; the flag is
// used up on the way out. Zero or negative seconds only poll.
bool CServerHost::WaitForEvents(double seconds) {
    std::unique_lock<std::mutex> lock(eventsMutex_);
    if (events_.empty() && !woken_ && seconds > 0.0)
        eventsReady_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !events_.empty() || woken_; });
    woken_ = false;
    return !events_.empty();
}

void CServerHost::Wake() {
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        woken_ = true;
    }
    eventsReady_.notify_all();
}

int CServerHost::SendTo(uint32_t participantId, const uint8_t* data, size_t size, bool guaranteed, uint32_t) {
    if (!host_) return -1;
    return host_->Send(participantId, data, size, guaranteed) ? 0 : -1;
}

std::string CServerHost::ConnectionInfo(uint32_t participantId) {
    NetAddress address;
    if (!host_ || !host_->PeerAddress(participantId, address)) return {};
    return AddressText(address);
}

void CServerHost::Reject(uint32_t participantId, uint32_t flags) {
    if (host_) host_->Disconnect(participantId, flags);
}

void CServerHost::Admitted(uint32_t participantId) {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    pending_.Release(participantId);
}

std::vector<AddressRefusal> CServerHost::TakeAddressRefusals(uint64_t& unlisted) {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    unlisted = std::exchange(unlistedRefusals_, 0);
    return std::exchange(addressRefusals_, {});
}

// With 20 refusals between two calls of TakeAddressRefusals, the first 16 are listed and 4 are
// counted.
void CServerHost::NoteAddressRefusal(const AddressRefusal& refusal) {
    if (addressRefusals_.size() < kAddressRefusalsKept) addressRefusals_.push_back(refusal);
    else ++unlistedRefusals_;
}

uint32_t CServerHost::HostNeedsRoom(const NetAddress& from, uint32_t& data) {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    const std::optional<uint32_t> givingWay = pending_.GivingWay(from.ipv4, clock_());
    if (!givingWay) return 0;
    data = PendingAdmissions::kRefusalReason;
    AddressRefusal refusal;
    refusal.connection = *givingWay;
    refusal.gaveWay = true;
    refusal.newcomer = from;
    refusal.from.ipv4 = pending_.AddressOf(*givingWay);
    refusal.waiting = pending_.PendingFrom(refusal.from.ipv4);
    NoteAddressRefusal(refusal);
    return *givingWay;
}

// Returns 0 to let the connection in, otherwise the reason for refusing it. An opened entry counts
// against its address until Admitted or HostDisconnected releases it.
uint32_t CServerHost::HostIncoming(uint32_t peer, const NetAddress& from) {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    if (pending_.Open(peer, from.ipv4, clock_())) return 0;
    AddressRefusal refusal;
    refusal.connection = peer;
    refusal.from = from;
    refusal.waiting = pending_.PendingFrom(from.ipv4);
    NoteAddressRefusal(refusal);
    return PendingAdmissions::kRefusalReason;
}

void CServerHost::HostConnected(uint32_t peer) {
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        events_.push_back(Event {EventKind::Connected, peer, {}});
    }
    eventsReady_.notify_one();
}

void CServerHost::HostReceived(uint32_t peer, const uint8_t* data, size_t size, bool) {
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        // The lookup creates a zero entry for a peer with nothing queued. A refusal below has to
        // erase it again, or the map would keep peers that have no packets waiting.
        size_t& mine = queuedBy_[peer];
        if (size == 0 || size > kMaxNetworkPacketBytes || queuedPackets_ >= maxQueuedPackets_ ||
            mine >= maxQueuedPerParticipant_) {
            if (mine == 0) queuedBy_.erase(peer);
            droppedPackets_.fetch_add(1);
            return;
        }
        events_.push_back(Event {EventKind::Packet, peer, std::vector<uint8_t>(data, data + size)});
        ++queuedPackets_;
        ++mine;
    }
    eventsReady_.notify_one();
}

// The address gets its pending place back at once, without waiting for Pump. The departure is
// queued behind the participant's packets, so the server handles those first.
void CServerHost::HostDisconnected(uint32_t peer, uint32_t) {
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        pending_.Release(peer);
        events_.push_back(Event {EventKind::Disconnected, peer, {}});
    }
    eventsReady_.notify_one();
}

// True means the datagram was a host search and is used up, even when reply stays empty, as for a
// malformed query or another application's.
bool CServerHost::HostDatagram(const NetAddress&, const uint8_t* data, size_t size, std::vector<uint8_t>& reply) {
    if (!IsHostSearchDatagram(data, size)) return false;
    const std::optional<HostSearchQuery> query = ParseHostSearchQuery(data, size);
    if (!query || query->application != VolantisApplicationGuid()) return true;
    std::lock_guard<std::mutex> lock(eventsMutex_);
    if (answer_.empty()) return true;
    reply = answer_;
    answeredQueries_.fetch_add(1);
    return true;
}
