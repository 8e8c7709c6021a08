/*
 * Relays multiplayer packets between up to kMaxParticipants connections. PlayerConnected gives a
 * new connection a record or lets it wait without one, HandleLogin admits it, and RelayPacket then
 * passes its game messages to other admitted participants until ReleaseRecord announces its
 * leaving. The records sit in two linked lists, free and active, and a hash table finds them by
 * connection id. Close and TellServerFull put an id into closing_, which makes Receive ignore its
 * packets. One recursive mutex guards this state, and the time limits take effect only when Upkeep
 * runs.
 */
#include "net/maze_server.h"

#include "net/peer_text.h"
#include "platform/system/clock.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// An empty clock falls back to ProgramClockSeconds. Setup runs last because it takes the records
// and start positions into use.
CMazeServer::CMazeServer(ClientLog* log, std::function<double()> clock)
    : log_(log), clock_(clock ? std::move(clock) : ProgramClockSeconds) {
    config_.mapWidth = 0;
    config_.mapHeight = 0;
    config_.reliablePercent = 15;
    config_.updateIntervalMs = 150;
    config_.sendTimeoutMs = 150;
    Setup();
}

void CMazeServer::Log(const char* format, ...) {
    if (!log_) return;
    char text[ClientLog::kLineBytes];
    va_list args;
    va_start(args, format);
    // A text longer than the buffer is cut; vsnprintf ends it with a NUL either way.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_->LogText(text);
}

// With a null outbound, SendToPlayer and Reject do nothing, while the records are kept as usual.
void CMazeServer::SetOutbound(IOutboundServer* outbound) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    outbound_ = outbound;
}

void CMazeServer::SetFlyerPassword(std::string password) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Cut to the same length as the password in HandleLogin, so that a longer one still compares
    // equal. An empty password lets everyone fly.
    flyerPassword_ = password.substr(0, kLoginTextChars);
}

void CMazeServer::SetAcceptAnyVersion(bool accept) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    acceptAnyVersion_ = accept;
}

void CMazeServer::SetLoginDeadline(double seconds) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // With a deadline of 0, a connection that has not logged in is closed at the next Upkeep.
    loginDeadline_ = seconds > 0.0 ? seconds : 0.0;
}

void CMazeServer::SetUpdateInterval(uint16_t milliseconds) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // At least 1 ms: with an interval of 0 no time would lie within it, and DropTally would give
    // every single drop a log line.
    config_.updateIntervalMs = milliseconds == 0 ? 1 : milliseconds;
}

void CMazeServer::SetMaxParticipants(int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    maxParticipants_ = count < 1 ? 1 : (count > kMaxParticipants ? kMaxParticipants : count);
}

void CMazeServer::SetSpectatorPassword(std::string password) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    spectatorPassword_ = password.substr(0, kLoginTextChars);
}

bool CMazeServer::SetSessionBlock(std::vector<uint8_t> block) {
    // A block that is too large is refused whole, and the one set before stays in use.
    if (block.size() > kMaxSessionBlock) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sessionBlock_ = std::move(block);
    return true;
}

// Holds the lock while Reset takes it again, which is one reason why the mutex is recursive.
int CMazeServer::Setup() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Reset();
    startPositions_ = ReadStartPositions(kServersPosPath);
    return 0;
}

// Forgets every connection without telling anyone. The free list becomes 0, 1, 2 and so on up to
// the last slot, whose next is -1; the active list is empty. The connection counter connections_
// is not set back, so the order of arrival keeps rising.
void CMazeServer::Reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (int i = 0; i < kMaxParticipants; ++i) {
        records_[i] = PlayerRecord {};
        records_[i].next = i + 1 < kMaxParticipants ? i + 1 : -1;
        records_[i].previous = i - 1;
    }
    freeHead_ = 0;
    activeHead_ = -1;
    activeCount_ = 0;
    joinSerial_ = 0;
    participantsConnected_ = 0;
    waitingWithoutRecord_.clear();
    closing_.clear();
    closeAt_.clear();
    hash_.fill(-1);
}

// Folds the four bytes of the id into a bucket from 0 to 1023. For 0x01020304 the sum is
// 0x0103060A, and its low ten bits give bucket 0x20A.
uint32_t CMazeServer::HashDpnid(uint32_t d) { return (d + (d >> 8) + (d >> 16) + (d >> 24)) & 0x3FFu; }

// Takes the head of the free list and puts it at the front of the active list; returns -1 when no
// record is free. The record is not in the hash table yet: GiveRecord enters it and sets its
// dpnid.
int CMazeServer::AllocPlayerRecord() {
    if (freeHead_ < 0) return -1;
    const int r = freeHead_;
    PlayerRecord& record = records_[r];
    // Read before record.next is overwritten below, or the rest of the free list would be lost.
    freeHead_ = record.next;
    if (freeHead_ >= 0) records_[freeHead_].previous = -1;
    record.next = activeHead_;
    record.previous = -1;
    if (activeHead_ >= 0) records_[activeHead_].previous = r;
    activeHead_ = r;
    ++activeCount_;
    // The serial goes round within the 16 bits of the wire; slot 31 with serial 7 would be
    // 255, the id that addresses every participant. Ids of different slots never meet.
    do {
        // The low five bits of the id are the slot and the serial lies above them: slot 3 with
        // serial 5 gives 3 | 160 = 163, and 163 & 31 is 3 again. The serial starts at 1, so no id
        // is 0. A slot that is used again gets another id, so a message meant for its former
        // holder does not reach the new one.
        joinSerial_ = joinSerial_ >= kMaxJoinSerial ? 1 : joinSerial_ + 1;
        record.id = static_cast<ParticipantId>(static_cast<uint32_t>(r) | (joinSerial_ << 5));
    } while (record.id == kAllParticipants);
    record.dpnid = 0;
    record.clientVersion = 0;
    record.accepted = 0;
    record.admitted = false;
    record.mayFly = false;
    record.flightRefused = false;
    record.connectedAt = clock_();
    record.connectionOrder = ++connections_;
    record.name.clear();
    record.hashNext = -1;
    record.lastPositionLog = 0.0;
    record.reported.reset();
    record.budget.Start(record.connectedAt);
    record.overBudget = DropTally {};
    record.wrongSize = DropTally {};
    record.answerAllowance.fill(0);
    // So far in the past that the first state request to each slot passes the interval test.
    record.lastStateRequest.fill(-1e300);
    // The other records still hold allowances and request times for the former holder of this
    // slot; the new one must not inherit them.
    for (PlayerRecord& other : records_) {
        other.answerAllowance[r] = 0;
        other.lastStateRequest[r] = -1e300;
    }
    return r;
}

// Moves the record from the active to the free list, at its front, so the slot freed last is used
// first. Neither the hash chain nor the id is touched: HashRemove has to run before it, and
// ReleaseRecord still reads the id afterwards.
void CMazeServer::FreePlayerRecord(int r) {
    PlayerRecord& record = records_[r];
    // A record without a predecessor is the head of the active list.
    if (record.previous >= 0)
        records_[record.previous].next = record.next;
    else
        activeHead_ = record.next;
    if (record.next >= 0) records_[record.next].previous = record.previous;
    record.previous = -1;
    record.next = freeHead_;
    if (freeHead_ >= 0) records_[freeHead_].previous = r;
    freeHead_ = r;
    --activeCount_;
}

// An id that is already in the table keeps its record; r is then left out. New entries go to the
// front of their bucket's chain.
void CMazeServer::HashInsert(uint32_t dpnid, int r) {
    if (FindPlayer(dpnid) >= 0) return;
    const uint32_t bucket = HashDpnid(dpnid);
    records_[r].dpnid = dpnid;
    records_[r].hashNext = hash_[bucket];
    hash_[bucket] = r;
}

void CMazeServer::HashRemove(int r) {
    // link points at the index that leads to the record, be it the bucket's head or a
    // predecessor's hashNext, so both cases are unlinked by the same assignment.
    int* link = &hash_[HashDpnid(records_[r].dpnid)];
    while (*link >= 0) {
        if (*link == r) {
            *link = records_[r].hashNext;
            records_[r].hashNext = -1;
            return;
        }
        link = &records_[*link].hashNext;
    }
}

// Returns the index of the record, or -1 for an id without one, which includes a connection that
// waits without a record.
int CMazeServer::FindPlayer(uint32_t dpnid) const {
    for (int r = hash_[HashDpnid(dpnid)]; r >= 0; r = records_[r].hashNext)
        if (records_[r].dpnid == dpnid) return r;
    return -1;
}

void CMazeServer::SendToPlayer(uint32_t dpnid, const Packet& packet, uint32_t timeoutMs) {
    // Everything the server sends goes out as guaranteed.
    if (outbound_ && !packet.empty()) outbound_->SendTo(dpnid, packet.data(), packet.size(), true, timeoutMs);
}

void CMazeServer::Reject(uint32_t dpnid, uint32_t reason) {
    if (outbound_) outbound_->Reject(dpnid, reason);
}

Packet CMazeServer::ConfigPacket(bool full) const {
    // The flag is set in a copy, so telling one connection that the server is full leaves the
    // shared configuration as it was.
    ServerConfigData config = config_;
    config.serverFull = full ? 1 : 0;
    return EncodeServerConfig(config);
}

void CMazeServer::PlayerConnected(uint32_t dpnid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Logins that are overdue are closed first, which may free a record for this connection.
    Upkeep();
    // A connection id that is still known (a transport that reuses ids) starts afresh.
    closing_.erase(dpnid);
    closeAt_.erase(dpnid);
    waitingWithoutRecord_.erase(dpnid);
    if (const int known = FindPlayer(dpnid); known >= 0) ReleaseRecord(known);
    // Counts the admitted only: connections that have not logged in do not use up places.
    if (AdmittedCount() >= maxParticipants_) {
        Log("ERROR! Maximum Players Exceeded!");
        TellServerFull(dpnid);
        return;
    }
    const int r = AllocPlayerRecord();
    if (r < 0) {
        // Every record is held, some by connections that have not logged in (there is a free
        // place): this one waits for its login too, and takes a record when it logs in.
        waitingWithoutRecord_[dpnid] = WaitingWithoutRecord {clock_(), ++connections_};
        SendToPlayer(dpnid, ConfigPacket(false), 0);
        Log("Adding player DPNID %.8x without a slot: every slot is held; it takes one when it logs in", dpnid);
        return;
    }
    SendToPlayer(dpnid, ConfigPacket(false), 0);
    GiveRecord(dpnid, r);
}

// participantsConnected_ counts the connections that hold a record, logged in or not. It goes up
// here and down wherever a record is given back.
void CMazeServer::GiveRecord(uint32_t dpnid, int r) {
    HashInsert(dpnid, r);
    ++participantsConnected_;
    Log("Adding player DPNID %.8x to Slot %i", dpnid, static_cast<int>(records_[r].id & 31u));
    Log("Players connected = %d", participantsConnected_);
}

void CMazeServer::PlayerDisconnected(uint32_t dpnid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    closing_.erase(dpnid);
    closeAt_.erase(dpnid);
    if (waitingWithoutRecord_.erase(dpnid) != 0) Log("Removing player DPNID %.8x (it had no slot)", dpnid);
    const int r = FindPlayer(dpnid);
    // After Close the record is already gone, so only the entry in closing_ was left to clear.
    if (r < 0) return;
    ReleaseRecord(r);
}

// Ends the participation of the record's holder; the connection itself is left to the caller.
// After it, r must not be used as that participant any more.
void CMazeServer::ReleaseRecord(int r) {
    // The counts not yet logged are written now, while the record still has its dpnid; the next
    // holder starts with empty tallies.
    ReportDrops(r, clock_(), true);
    const uint32_t dpnid = records_[r].dpnid;
    // Saved before admitted is cleared below.
    const bool announced = records_[r].admitted;
    HashRemove(r);
    FreePlayerRecord(r);
    records_[r].admitted = false;
    records_[r].accepted = 0;
    --participantsConnected_;
    Log("Removing player DPNID %.8x", dpnid);
    Log("Players connected = %d", participantsConnected_);
    // Only the admitted heard of its arrival, so only they hear that it left.
    if (!announced) return;
    const Packet leave = EncodeLeave(NetPacketType::RelayedMessage, records_[r].id);
    // The record has left the active list by now, so the one that leaves is not sent its own
    // Leave.
    for (int a = activeHead_; a >= 0; a = records_[a].next)
        if (Receives(a)) SendToPlayer(records_[a].dpnid, leave, kRelayTimeoutMs);
}

// Finds a record for a waiting connection that logs in. If none is free, the participant that
// connected first among those not admitted gives up its own and waits in turn. Returns -1 only
// when every record belongs to an admitted participant.
int CMazeServer::RecordForLogin(uint32_t dpnid) {
    int r = AllocPlayerRecord();
    if (r < 0) {
        int giver = -1;
        for (int a = activeHead_; a >= 0; a = records_[a].next)
            if (!records_[a].admitted && (giver < 0 || records_[a].connectionOrder < records_[giver].connectionOrder))
                giver = a;
        if (giver < 0) return -1;
        const PlayerRecord& record = records_[giver];
        const uint32_t waiting = record.dpnid;
        // The giver keeps its time of connection, so its login deadline runs on instead of
        // starting again.
        waitingWithoutRecord_[waiting] = WaitingWithoutRecord {record.connectedAt, record.connectionOrder};
        Log("DPNID %.8x: Gives its slot to DPNID %.8x, which logs in; it waits for its login without one", waiting,
            dpnid);
        ReportDrops(giver, clock_(), true);
        HashRemove(giver);
        // No Leave is sent, because the giver was never admitted and so never announced.
        FreePlayerRecord(giver);
        --participantsConnected_;
        // Takes the record just freed, the only one in the free list, with a new serial and so a
        // new id.
        r = AllocPlayerRecord();
    }
    const auto it = waitingWithoutRecord_.find(dpnid);
    if (it != waitingWithoutRecord_.end()) {
        // AllocPlayerRecord has entered the present time and a new place in the order; the real
        // ones come back from the waiting entry.
        records_[r].connectedAt = it->second.connectedAt;
        records_[r].connectionOrder = it->second.connectionOrder;
        waitingWithoutRecord_.erase(it);
    }
    GiveRecord(dpnid, r);
    return r;
}

// Refuses the connection and releases its record if it has one. Callers must not touch the record
// afterwards.
void CMazeServer::Close(uint32_t dpnid, uint32_t reason) {
    Reject(dpnid, reason);
    waitingWithoutRecord_.erase(dpnid);
    // Stays until the connection ends or the id connects anew, so packets still under way are
    // ignored.
    closing_.insert(dpnid);
    const int r = FindPlayer(dpnid);
    if (r >= 0) ReleaseRecord(r);
}

// Tells the connection that the server is full but does not refuse it at once: that is left to the
// first Upkeep after kServerFullCloseSeconds. Until then its packets are ignored.
void CMazeServer::TellServerFull(uint32_t dpnid) {
    SendToPlayer(dpnid, ConfigPacket(true), 0);
    closing_.insert(dpnid);
    closeAt_[dpnid] = clock_() + kServerFullCloseSeconds;
}

int CMazeServer::AdmittedCount() const {
    int count = 0;
    for (int a = activeHead_; a >= 0; a = records_[a].next)
        if (records_[a].admitted) ++count;
    return count;
}

// Spectators are admitted too, so they receive everything that flyers do.
bool CMazeServer::Receives(int r) const { return records_[r].admitted; }

// An update interval of 150 ms gives 0.15.
double CMazeServer::IntervalSeconds() const { return static_cast<double>(config_.updateIntervalMs) / 1000.0; }

// Does the work that depends on time: ends connections that were told the server is full, logs
// counts of drops that are due and closes those whose login is overdue.
void CMazeServer::Upkeep() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const double now = clock_();
    for (auto it = closeAt_.begin(); it != closeAt_.end();) {
        if (now >= it->second) {
            // The id remains in closing_, so its packets are still ignored after this.
            Reject(it->first, kRejectServerFull);
            it = closeAt_.erase(it);
        } else {
            ++it;
        }
    }
    for (int a = activeHead_; a >= 0;) {
        // Saved first, because Close may free the record, and its next then leads into the free
        // list.
        const int next = records_[a].next;
        ReportDrops(a, now);
        if (!records_[a].admitted && now - records_[a].connectedAt >= loginDeadline_) {
            Log("DPNID %.8x: No login within %g s.  Closing the connection", records_[a].dpnid, loginDeadline_);
            Close(records_[a].dpnid, kRejectNoLogin);
        }
        a = next;
    }
    // Gathered first and closed afterwards: Close erases from waitingWithoutRecord_, which would
    // invalidate the iterator of a loop over it.
    std::vector<uint32_t> late;
    for (const auto& [dpnid, waiting] : waitingWithoutRecord_)
        if (now - waiting.connectedAt >= loginDeadline_) late.push_back(dpnid);
    for (const uint32_t dpnid : late) {
        Log("DPNID %.8x: No login within %g s.  Closing the connection", dpnid, loginDeadline_);
        Close(dpnid, kRejectNoLogin);
    }
}

// Decides whether a packet from the network may go on. False means that it was dropped or that the
// connection was closed and its record released, so the caller must stop either way.
bool CMazeServer::Charge(int r, const uint8_t* data, size_t size) {
    PlayerRecord& record = records_[r];
    // An answer to a request that the server passed on is not counted.
    GameHeader header;
    if (DecodeGameHeader(data, size, header) && header.type == NetPacketType::GameMessage &&
        header.participant != kAllParticipants) {
        const int target = header.participant & 31;
        // The whole id is compared, not only the slot, so an allowance for the present holder does
        // not cover a message to an earlier one.
        if (records_[target].id == header.participant && record.answerAllowance[target] > 0) {
            --record.answerAllowance[target];
            return true;
        }
    }
    const double now = clock_();
    // Must come before Count below, so that the count of an interval that is over is logged before
    // new drops are added to it.
    ReportDrops(r, now);
    switch (record.budget.Charge(now, IntervalSeconds(), size)) {
        case RelayBudget::Verdict::Pass: return true;
        case RelayBudget::Verdict::Drop:
            if (record.overBudget.Count(now, IntervalSeconds()))
                Log("DPNID %.8x: Over its budget of %d messages per update interval; dropping the excess (and of %d "
                    "bytes)",
                    record.dpnid, RelayBudget::kMessageBudget, RelayBudget::kByteBudget);
            return false;
        // Leaves the switch for the removal below.
        case RelayBudget::Verdict::Remove: break;
    }
    Log("DPNID %.8x: Far over its budget of %d messages and %d bytes per update interval.  Removing the participant",
        record.dpnid, RelayBudget::kMessageBudget, RelayBudget::kByteBudget);
    Close(record.dpnid, kRejectFlooding);
    return false;
}

// Logs what the two tallies hold, and nothing for a count of 0. With all set, counts of an
// interval still running are taken too, as is needed before a record is given back.
void CMazeServer::ReportDrops(int r, double now, bool all) {
    PlayerRecord& record = records_[r];
    const double interval = IntervalSeconds();
    if (const int n = all ? record.overBudget.TakeAll() : record.overBudget.TakeDue(now, interval))
        Log("DPNID %.8x: Dropped %d messages over its budget", record.dpnid, n);
    if (const int n = all ? record.wrongSize.TakeAll() : record.wrongSize.TakeDue(now, interval))
        Log("DPNID %.8x: Dropped %d game messages of a size that their kind does not have", record.dpnid, n);
}

void CMazeServer::ServerStalled(double seconds) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const double now = clock_();
    Log("The server did not run for %.1f s: its participants' backlog is relayed", seconds);
    // Packets that gathered during the pause arrive in one burst. Each budget is credited with
    // that time, so call this before the backlog is handed in.
    for (int a = activeHead_; a >= 0; a = records_[a].next) records_[a].budget.Credit(now, IntervalSeconds(), seconds);
}

void CMazeServer::SessionLost(uint32_t) { Log("ERROR! Session was lost"); }

int CMazeServer::PacketReceived(uint32_t dpnid, const uint8_t* data, size_t size) {
    return Receive(dpnid, data, size, false);
}

int CMazeServer::PacketReceivedInProcess(uint32_t dpnid, const uint8_t* data, size_t size) {
    return Receive(dpnid, data, size, true);
}

// The one way in for packets. The lock is held until the packet is dealt with, so records cannot
// change between the steps. The checks go from closing_ over the budget to the type, and the
// return value is 0 in every case.
int CMazeServer::Receive(uint32_t dpnid, const uint8_t* data, size_t size, bool inProcess) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A refused connection's packets are ignored until the transport has ended it.
    if (closing_.count(dpnid) != 0) return 0;
    // The budget holds for peers on the network; the in-process connector carries only the
    // local player.
    if (!inProcess) {
        const int r = FindPlayer(dpnid);
        // A connection without a record has no budget and is not charged here.
        if (r >= 0 && !Charge(r, data, size)) return 0;
    }
    uint16_t type = 0;
    if (!DecodePacketType(data, size, type) || size > 4096) {
        // Null data is reported as a packet of 0 bytes.
        RejectUnknownPacket(dpnid, data ? size : 0);
        return 0;
    }
    switch (static_cast<NetPacketType>(type)) {
        case NetPacketType::ClientLogin:
            if (size == kClientLoginSize) {
                HandleLogin(dpnid, data, size, inProcess);
            } else {
                Log("DPNID %.8x: Login of %d bytes.  Rejecting client", dpnid, static_cast<int>(size));
                Close(dpnid, 1);
            }
            break;
        case NetPacketType::GameMessage: RelayPacket(dpnid, data, size); break;
        // Includes a RelayedMessage from a client: that type is for the server to send.
        default: RejectUnknownPacket(dpnid, size); break;
    }
    return 0;
}

void CMazeServer::RejectUnknownPacket(uint32_t dpnid, size_t size) {
    Log("ERROR! Unknown %d byte packet from player %.8x", static_cast<int>(size), dpnid);
    Close(dpnid, 1);
}

// Admits a connection or turns it away. The steps are: find or take a record, check text and
// version, choose the role by password, check for a free place, then reply and introduce the
// participants to each other. Each refusal returns at once, because the record may be gone by
// then.
void CMazeServer::HandleLogin(uint32_t dpnid, const uint8_t* data, size_t size, bool inProcess) {
    ClientLoginData login;
    const bool readable = DecodeClientLogin(data, size, login);
    int r = FindPlayer(dpnid);
    if (r < 0 && waitingWithoutRecord_.count(dpnid) != 0) {
        // It waited without a record; the login takes one.
        r = RecordForLogin(dpnid);
        if (r < 0) {
            // Every record is an admitted participant's: every place is taken.
            Log("DPNID %.8x: Finds every place taken at its login.  Rejecting client", dpnid);
            waitingWithoutRecord_.erase(dpnid);
            TellServerFull(dpnid);
            return;
        }
    }
    // An id that neither has a record nor waits for one gets a reply with version not accepted and
    // participant id 0, which no record carries. The connection is not closed.
    if (r < 0) {
        LoginReplyData reply;
        reply.versionAccepted = 0;
        reply.maySpectate = 1;
        reply.mayFly = 1;
        reply.dpnid = dpnid;
        reply.participantId = 0;
        SendToPlayer(dpnid, EncodeLoginReply(reply), 0);
        return;
    }
    if (!readable) {
        // A name or password without its NUL.
        Log("DPNID %.8x: Unreadable login.  Rejecting client", dpnid);
        Close(dpnid, 1);
        return;
    }
    if (HasControlCharacters(login.name)) {
        // Every other pilot is shown the name: a line end in it would show as a line of its own.
        // Its own reason: the client that sent it is not out of date.
        Log("DPNID %.8x: Login name with control characters.  Rejecting client", dpnid);
        Close(dpnid, kRejectBadName);
        return;
    }
    PlayerRecord& record = records_[r];
    // The second login changes nothing: name, role and id stay, and the connection stays open.
    if (record.admitted) {
        // A participant's name is the one it logged in with.
        Log("DPNID %.8x: Dropped a second login", dpnid);
        return;
    }
    record.clientVersion = login.clientVersion;
    record.accepted = (acceptAnyVersion_ || login.clientVersion == kClientVersion) ? 1 : 0;
    Log("DPNID %.8x: Client version=%d (%s)", dpnid, static_cast<int>(login.clientVersion),
        record.accepted ? "Accepted" : "Rejected");
    if (!record.accepted) {
        Log("DPNID %.8x: Rejecting client", dpnid);
        Close(dpnid, 1);
        return;
    }
    const std::string password = login.password.substr(0, kLoginTextChars);
    // The master password works only through the in-process connector. From the network the same
    // text is just compared with the two passwords that were set.
    const bool master = inProcess && password == kMasterPassword;
    // With flyer password "a" and spectator password "b", "a" makes a flyer, "b" a spectator, and
    // "c" is refused. With no spectator password, "c" would be a spectator; with no flyer password
    // everyone flies.
    const bool mayFly = master || flyerPassword_.empty() || flyerPassword_ == password;
    const bool maySpectate = mayFly || spectatorPassword_.empty() || spectatorPassword_ == password;
    record.name = login.name.substr(0, kLoginTextChars);
    if (!maySpectate) {
        record.accepted = 0;
        Log("DPNID %.8x: %s gave a wrong password.  Rejecting client", dpnid, record.name.c_str());
        Close(dpnid, kRejectNotAdmitted);
        return;
    }
    // This record is not admitted yet, so the count covers the others only: with 8 places, the
    // eighth finds 7 and gets in.
    if (AdmittedCount() >= maxParticipants_) {
        // The places were taken while this one waited for its login.
        Log("DPNID %.8x: %s finds every place taken.  Rejecting client", dpnid, record.name.c_str());
        // Not Close, which would refuse at once: TellServerFull needs the connection a little
        // longer for its packet.
        ReleaseRecord(r);
        TellServerFull(dpnid);
        return;
    }
    Log("%s has been admitted as a %s.", record.name.c_str(), mayFly ? "Flyer" : "Spectator");
    record.admitted = true;
    // The transport hears of the admission before the reply is handed to it.
    if (outbound_) outbound_->Admitted(dpnid);
    record.mayFly = mayFly;

    LoginReplyData reply;
    reply.versionAccepted = record.accepted;
    reply.maySpectate = 1;
    reply.mayFly = mayFly ? 1 : 0;
    reply.dpnid = dpnid;
    reply.participantId = record.id;
    // Each slot has its own start position; the slot is the low five bits of the id.
    reply.start = startPositions_[record.id & 31u];
    reply.sessionBlock = sessionBlock_;
    // Sent ahead of the Joins below, so the client is given its own id before it is told of
    // others.
    SendToPlayer(dpnid, EncodeLoginReply(reply), 0);

    // Only admitted participants hear of each other. Each that hears of the new one may
    // answer it with its full state.
    const Packet joined = EncodeJoin(NetPacketType::RelayedMessage, record.id, record.name);
    for (int a = activeHead_; a >= 0; a = records_[a].next) {
        if (a == r || !Receives(a)) continue;
        SendToPlayer(records_[a].dpnid, joined, kRelayTimeoutMs);
        GrantAnswer(a, r);
    }
    // The other direction: the newcomer gets one Join, with id and name, for each participant
    // already there.
    for (int a = activeHead_; a >= 0; a = records_[a].next)
        if (a != r && Receives(a))
            SendToPlayer(dpnid, EncodeJoin(NetPacketType::RelayedMessage, records_[a].id, records_[a].name),
                         kRelayTimeoutMs);
}

// Lets from send to the participant in slot to some messages that Charge does not count, one full
// state's worth per grant. Unused grants add up to four full states at most; a fifth adds nothing.
void CMazeServer::GrantAnswer(int from, int to) {
    int& allowance = records_[from].answerAllowance[to];
    allowance = std::min(allowance + kFullStateMessages, 4 * kFullStateMessages);
}

// Checks a game message and passes it on to one participant or to all others. A sender that has
// not been accepted loses its connection; other faulty messages are just dropped.
void CMazeServer::RelayPacket(uint32_t dpnid, const uint8_t* data, size_t size) {
    const int r = FindPlayer(dpnid);
    // A connection that waits for its login without a record is not accepted either.
    const bool waitingWithoutRecord = r < 0 && waitingWithoutRecord_.count(dpnid) != 0;
    if (r < 0 && !waitingWithoutRecord) {
        Log("DPNID %.8x: Could not find data structure for this player", dpnid);
        return;
    }
    // The waiting case must be tested first: r is -1 then and indexes no record.
    if (waitingWithoutRecord || !records_[r].accepted) {
        Log("DPNID %.8x: Got position packet from bad client.  Rejecting client", dpnid);
        Close(dpnid, 1);
        return;
    }
    PlayerRecord& record = records_[r];
    GameHeader header;
    if (!DecodeGameHeader(data, size, header)) {
        // The first drop after a quiet interval is logged here; the ones after it are counted for
        // ReportDrops.
        if (record.wrongSize.Count(clock_(), IntervalSeconds()))
            Log("DPNID %.8x: Dropped a %d byte game message", dpnid, static_cast<int>(size));
        return;
    }
    if (!record.admitted) {
        Log("DPNID %.8x: Dropped a game message before the login", dpnid);
        return;
    }
    const auto kind = static_cast<GameMessageKind>(header.kind);
    if (kind == GameMessageKind::Join || kind == GameMessageKind::Leave) {
        // Only the server says who joins and leaves.
        Log("DPNID %.8x: Dropped a %s message from a participant", dpnid,
            kind == GameMessageKind::Join ? "Join" : "Leave");
        return;
    }
    if (!Relayable(r, header, size)) return;
    const double now = clock_();
    // A state request is passed on at most once per interval from one participant to
    // another, and the one asked may answer it outside its budget.
    const bool stateRequest = kind == GameMessageKind::StateRequest;
    // Asked last in the conditions below, since it has an effect: it notes the time and grants the
    // answer only for a participant that does receive the request. A request to all may therefore
    // reach some and be held back for others.
    auto passOn = [&](int a) {
        if (stateRequest) {
            double& last = record.lastStateRequest[a];
            // If the clock went back, now is less than last and the request passes, instead of
            // being blocked until the clock catches up.
            if (now - last < IntervalSeconds() && now >= last) return false;
            last = now;
            // The request goes from r to a, so the allowance is for the way back, from a to r.
            GrantAnswer(a, r);
        }
        return true;
    };
    // The sender's id is taken from its record, not from what the packet says.
    const Packet relayed = RelayedFrom(data, size, record.id);
    if (header.participant == kAllParticipants) {
        for (int a = activeHead_; a >= 0; a = records_[a].next)
            if (a != r && Receives(a) && passOn(a)) SendToPlayer(records_[a].dpnid, relayed, kRelayTimeoutMs);
    } else {
        for (int a = activeHead_; a >= 0; a = records_[a].next) {
            // Ids are unique, so the search ends at the first match. A message to someone who has
            // left matches no active record and goes nowhere.
            if (records_[a].id == header.participant) {
                if (Receives(a) && passOn(a)) SendToPlayer(records_[a].dpnid, relayed, kRelayTimeoutMs);
                break;
            }
        }
    }
    if (kind == GameMessageKind::Position) {
        PositionData position;
        // Only kept for the log line below; the message has already been passed on.
        if (DecodePosition(data, size, position)) record.reported = position.position;
    }
    // Only a position the participant reported: a spectator, or a pilot who has not flown
    // yet, has none.
    if (record.reported && now - record.lastPositionLog > kPositionLogSeconds) {
        // Over the ground first (x and z), then the height (y is up).
        Log("DPNID %.8x: Position is (%0.2f,%0.2f), height %0.2f", dpnid, static_cast<double>(record.reported->x),
            static_cast<double>(record.reported->z), static_cast<double>(record.reported->y));
        record.lastPositionLog = now;
    }
}

// Whether the message may be sent on, judged by its size and the sender's role. Logs or counts
// what it refuses; the connection stays open.
bool CMazeServer::Relayable(int r, const GameHeader& header, size_t size) {
    PlayerRecord& record = records_[r];
    // Every receiver drops a message that is not of its kind's size: it is not sent on.
    const size_t kindSize = GameMessageSize(header.kind);
    // An unknown kind has size 0. A message with a readable header is never empty, so it always
    // fails here.
    if (size != kindSize) {
        if (record.wrongSize.Count(clock_(), IntervalSeconds())) {
            if (kindSize == 0)
                Log("DPNID %.8x: Dropped a %d byte game message of the unknown kind %u", record.dpnid,
                    static_cast<int>(size), header.kind);
            else
                Log("DPNID %.8x: Dropped a %d byte game message of kind %u, which has %d bytes", record.dpnid,
                    static_cast<int>(size), header.kind, static_cast<int>(kindSize));
        }
        return false;
    }
    // A spectator puts no aircraft into the session.
    if (!record.mayFly && IsFlightMessage(header.kind)) {
        // Logged once for as long as the record is held; AllocPlayerRecord clears the flag.
        if (!record.flightRefused)
            Log("DPNID %.8x: %s is a spectator.  Dropping its aircraft choice, positions and other flight messages",
                record.dpnid, record.name.c_str());
        record.flightRefused = true;
        return false;
    }
    return true;
}

// Includes those that have not logged in yet, but not those waiting without a record.
int CMazeServer::ParticipantsConnected() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return participantsConnected_;
}

// The id exists from the time a record is given, so a value does not mean that the participant is
// admitted.
std::optional<ParticipantId> CMazeServer::ParticipantIdOf(uint32_t dpnid) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int r = FindPlayer(dpnid);
    if (r < 0) return std::nullopt;
    return records_[r].id;
}

int CMazeServer::ParticipantsAdmitted() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return AdmittedCount();
}

Vector3 CMazeServer::StartPosition(int slot) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A slot out of range gives a default Vector3 instead of reading past the table.
    if (slot < 0 || slot >= kMaxParticipants) return {};
    return startPositions_[slot];
}
