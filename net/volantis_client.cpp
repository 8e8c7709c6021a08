/*
 * Keeps the client's picture of the session: incoming packets become participant slots and events,
 * and the own aircraft's state goes out at limited rates. PacketReceivedAt takes what arrives: a
 * server configuration is answered with a login, the login reply sets admitted_, and relayed
 * messages go to OnRelayed, which keeps a slot per sender. The state senders do nothing until
 * admitted_ is set, and they record what they sent, both to leave out unchanged values and to let
 * SendFullState repeat the record to one participant. SelectModel and Reset clear the part
 * records, so parts then go out whole again.
 */
#include "net/volantis_client.h"

#include "net/dplay8_client.h"
#include "net/peer_text.h"
#include "platform/system/clock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Takes the place of a missing listener, so the handlers can call events_ without a null test.
class NoSessionEvents final : public SessionEvents {
public:
    void ParticipantChoseAircraft(uint16_t, uint32_t) override {}
    void ParticipantJoined(uint16_t, const std::string&) override {}
    void ParticipantLeft(uint16_t, const std::string&) override {}
    void ChatLine(const std::string&) override {}
    void ServerFull() override {}
    void LoginAnswered(const LoginReplyData&, bool) override {}
    void ParticipantsCleared() override {}
};

NoSessionEvents noEvents;

// Compares exactly, without a tolerance, so the smallest change counts as one to send. A NaN would
// differ even from itself; the senders turn away non-finite vectors before they compare.
bool Same(const float (&a)[3], const float (&b)[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
void Copy(float (&to)[3], const float (&from)[3]) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}
bool Finite(const float (&v)[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
bool Finite(const Vector3& v) { return IsFinite(v); }
bool Finite(const Quaternion& q) { return IsFinite(q); }

}  // namespace

VolantisClient::VolantisClient(ClientLog* log, std::function<double()> clock)
    : log_(log), clock_(clock ? std::move(clock) : ProgramClockSeconds), events_(&noEvents) {}

VolantisClient::~VolantisClient() {
    // If this client is still the installed one, the global pointer moves to a silent sender, so
    // later calls do not reach a destroyed object. That sender is static because it must outlive
    // this client. A client installed since then is left in place.
    if (installed_ && MultiplayerClient == this) {
        static SilentStateSender silent;
        MultiplayerClient = &silent;
    }
}

void VolantisClient::Install() {
    MultiplayerClient = this;
    installed_ = true;
}

// The pointer is kept, not the object, so a listener must stay alive until it is replaced; nullptr
// removes it.
void VolantisClient::SetEvents(SessionEvents* events) { events_ = events ? events : &noEvents; }

void VolantisClient::SetLogin(std::string name, std::string password) {
    // Others show the name with blanks for its control characters, and a server refuses a
    // name that holds any: it goes out as it will be shown.
    loginName_ = BlankControlCharacters(name.substr(0, kLoginTextChars));
    loginPassword_ = password.substr(0, kLoginTextChars);
}

// Does not look at admitted_, because the login itself has to go out before admission. Without an
// outbound connection, or with an empty packet, it returns 0 as well, so 0 is no proof that
// something was sent.
int VolantisClient::SendAlways(const Packet& packet, uint32_t timeoutMs) {
    if (!outbound_ || packet.empty()) return 0;
    return outbound_->Send(packet.data(), packet.size(), true, timeoutMs);
}

// stored and now are in seconds, the interval in milliseconds. At an interval of 100, a send at
// 5.0 is not due again at 5.05 (50 ms) but is at 5.2 (200 ms). A stored time later than now means
// the clock went back; it counts as due, or sending would stall until the clock caught up.
bool VolantisClient::Due(double stored, double now, double intervalMs) const {
    return stored > now || (now - stored) * 1000.0 > intervalMs;
}

// --- receiving -------------------------------------------------------------------------

int VolantisClient::PacketReceived(uint32_t senderId, const uint8_t* data, size_t size) {
    return PacketReceivedAt(senderId, data, size, ParticipantClockSeconds());
}

int VolantisClient::PacketReceivedAt(uint32_t, const uint8_t* data, size_t size, double receivedAt) {
    // Kept in a member so that a position message is stamped with the time its packet arrived, not
    // the time it is handled.
    receivedAt_ = receivedAt;
    ReportDrops(clock_());
    uint16_t type = 0;
    if (!DecodePacketType(data, size, type) || size > 4096) {
        Drop("packet", data ? size : 0, 0, 0);
        return 0;
    }
    switch (static_cast<NetPacketType>(type)) {
        case NetPacketType::ServerConfig: OnServerConfig(data, size); break;
        case NetPacketType::LoginReply: OnLoginReply(data, size); break;
        case NetPacketType::RelayedMessage: OnRelayed(data, size); break;
        default:
            if (log_) log_->LogLine(2, "Received unknown %d byte packet from server", static_cast<int>(size));
            break;
    }
    return 0;
}

// When Count answers false the line is not logged but replaces lastDropText_. A run of malformed
// packets so ends in one summary line from ReportDrops, which shows the last text and the count.
// Without a log just the total in dropped_ grows.
void VolantisClient::Drop(const char* what, size_t size, uint32_t kind, uint16_t participant) {
    ++dropped_;
    if (!log_) return;
    char line[ClientLog::kLineBytes];
    std::snprintf(line, sizeof line, "Dropped a malformed %d byte %s (kind %u) from participant %u",
                  static_cast<int>(size), what, kind, static_cast<unsigned>(participant));
    // The lines of earlier intervals went out when this packet arrived (PacketReceivedAt).
    if (dropTally_.Count(clock_(), DropIntervalSeconds()))
        log_->LogLine(2, "%s", line);
    else
        lastDropText_ = line;
}

// With all set, the count is taken although its interval may still be running; ClearThings uses
// this so that a count is not left over.
void VolantisClient::ReportDrops(double now, bool all) {
    const int counted = all ? dropTally_.TakeAll() : dropTally_.TakeDue(now, DropIntervalSeconds());
    if (counted > 0 && log_)
        log_->LogLine(2, "%s (the last of %d dropped in one update interval)", lastDropText_.c_str(), counted);
}

void VolantisClient::OnServerConfig(const uint8_t* data, size_t size) {
    ServerConfigData config;
    if (!DecodeServerConfig(data, size, config)) {
        // This only records the request; the connection is not closed from inside the handler. A
        // configuration that cannot be decoded is treated as a version mismatch, and no login
        // follows.
        disconnectRequested_ = true;
        if (log_) {
            log_->LogLine(2, "Disconnected because MazeClient is out of date.");
            log_->LogLine(2, "Please get updated version");
            log_->LogLine(2, "%s", kUpdateAddress);
        }
        return;
    }
    if (config.serverFull != 0) {
        // The server keeps nobody it cannot take: this connection is ended, and the pilot told.
        disconnectRequested_ = true;
        if (log_) log_->LogLine(2, "Server is full.");
        events_->ServerFull();
        return;
    }
    // Stored after both checks, so a configuration that ends in a disconnect leaves the earlier
    // settings as they were.
    config_ = config;
    if (log_) {
        log_->LogLine(2, "Got MazeServer config settings");
        log_->LogLine(2, "Maze Size=(%d,%d) ReliableRate=%d%%", static_cast<int>(config.mapWidth),
                      static_cast<int>(config.mapHeight), static_cast<int>(config.reliablePercent));
        log_->LogLine(2, "UpdateRate=%dms Timeout=%d", static_cast<int>(config.updateIntervalMs),
                      static_cast<int>(config.sendTimeoutMs));
    }
    // The login is the answer to the configuration, so SetLogin has to be called before that
    // packet arrives for its name and password to be used.
    ClientLoginData login;
    login.clientVersion = kClientVersion;
    login.name = loginName_;
    login.password = loginPassword_;
    SendAlways(EncodeClientLogin(login), 0);
}

void VolantisClient::OnLoginReply(const uint8_t* data, size_t size) {
    LoginReplyData reply;
    if (!DecodeLoginReply(data, size, reply)) {
        Drop("login reply", size, 0, 0);
        return;
    }
    sessionData_ = reply.sessionBlock;
    ownDpnid_ = reply.dpnid;
    // The announcement belongs to the change from not admitted to admitted. A repeated reply
    // refreshes the id and the session data but does not announce the aircraft again.
    if (!admitted_) {
        admitted_ = true;
        // An aircraft chosen while the login was on its way is announced now.
        if (ownModelIndex_ >= 0)
            Send(EncodeModelChoice(NetPacketType::GameMessage, kAllParticipants, static_cast<uint32_t>(ownModelIndex_)));
    }
    if (log_) {
        log_->LogLine(2, "Server assigned ID: 0x%.8x", ownDpnid_);
        log_->LogLine(2, "Server accepted client version");
    }
    if (!sessionData_.empty()) events_->LoginAnswered(reply, reply.mayFly != 0);
}

// The search starts at the id's low five bits and goes on past free slots, because a departure
// leaves gaps. Ids 3 and 35 both start at slot 3: if 35 was put in slot 4, it must still be found
// there after 3 has left.
ParticipantSlot* VolantisClient::FindSlotForWrite(uint16_t participantId) {
    for (int probe = 0; probe < kSlotCount; ++probe) {
        ParticipantSlot& slot = slots_[(participantId + probe) & 31];
        if (slot.inUse && slot.participantId == participantId) return &slot;
    }
    return nullptr;
}

const ParticipantSlot* VolantisClient::FindSlot(uint16_t participantId) const {
    return const_cast<VolantisClient*>(this)->FindSlotForWrite(participantId);
}

// The pointer leads into slots_. Once the participant leaves, TakeSlot may give the same slot to
// another, so look the thing up again instead of keeping the pointer.
ClientThing* VolantisClient::GetThing(uint16_t participantId) {
    ParticipantSlot* slot = FindSlotForWrite(participantId);
    return slot ? &slot->thing : nullptr;
}

// Looks for the participant's own slot over the whole table first; taking the first free one at
// once could give a participant two slots. A new slot is reset as a whole, so nothing of its last
// user shows through. Returns nullptr when all are in use.
ParticipantSlot* VolantisClient::TakeSlot(uint16_t participantId) {
    if (ParticipantSlot* slot = FindSlotForWrite(participantId)) return slot;
    for (int probe = 0; probe < kSlotCount; ++probe) {
        ParticipantSlot& slot = slots_[(participantId + probe) & 31];
        if (!slot.inUse) {
            slot = ParticipantSlot {};
            slot.inUse = true;
            slot.participantId = participantId;
            slot.thing.identifier = participantId;
            return &slot;
        }
    }
    return nullptr;
}

// Clears just the marks that say the slot is live. The position, sound and parts stay until
// TakeSlot resets the slot for its next user.
void VolantisClient::ReleaseSlot(ParticipantSlot& slot) {
    slot.inUse = false;
    slot.active = 0;
    slot.spare = 0;
    slot.thing.identifier = 0;
    slot.thing.updated = 0;
    slot.thing.updateCount = 0;
}

// Works in three stages: check the header and the exact size for the kind, decode into locals,
// then apply to the sender's slot. A message that fails in the first two is dropped before a slot
// is taken, so malformed messages do not use up slots.
void VolantisClient::OnRelayed(const uint8_t* data, size_t size) {
    GameHeader header;
    if (!DecodeGameHeader(data, size, header)) {
        Drop("relayed message", size, 0, 0);
        return;
    }
    // The participant comes from the message header, because the packet itself arrives by way of
    // the server.
    const uint16_t sender = header.participant;
    const auto kind = static_cast<GameMessageKind>(header.kind);
    if (GameMessageSize(header.kind) == 0) return;  // kinds 5 to 8 and above 17 are ignored
    if (size != GameMessageSize(header.kind)) {
        Drop("relayed message", size, header.kind, sender);
        return;
    }

    // Read the whole message before anything changes.
    std::string text;
    uint32_t index = 0;
    uint8_t flag = 0;
    int32_t a = 0, b = 0;
    int32_t sticks[4];
    float vector[3];
    PositionData position;
    ReceivedSoundState sound;
    PartState part;
    // The part branches further down use index on thing.parts without a test of their own, so a
    // decoder has to answer false for an index outside that array.
    bool ok = true;
    switch (kind) {
        case GameMessageKind::Join: ok = DecodeJoin(data, size, text); break;
        case GameMessageKind::ModelChoice: ok = DecodeModelChoice(data, size, index); break;
        case GameMessageKind::StateRequest:
        case GameMessageKind::Leave: break;
        case GameMessageKind::Position: ok = DecodePosition(data, size, position); break;
        case GameMessageKind::SoundState: ok = DecodeSoundState(data, size, sound); break;
        case GameMessageKind::SoundLevels: ok = DecodeSoundLevels(data, size, a, b); break;
        case GameMessageKind::PartFull: ok = DecodePartFull(data, size, index, part); break;
        case GameMessageKind::PartFlag: ok = DecodePartFlag(data, size, index, flag); break;
        case GameMessageKind::PartVectorThird:
        case GameMessageKind::PartVectorSecond:
        case GameMessageKind::PartVectorFirst: ok = DecodePartVector(data, size, index, vector, flag); break;
        case GameMessageKind::Chat: ok = DecodeChat(data, size, text); break;
        case GameMessageKind::Sticks: ok = DecodeSticks(data, size, sticks); break;
    }
    if (!ok) {
        Drop("relayed message", size, header.kind, sender);
        return;
    }

    // Handled before TakeSlot, so that a departure of an unknown participant does not open a slot
    // for it.
    if (kind == GameMessageKind::Leave) {
        ParticipantSlot* slot = FindSlotForWrite(sender);
        if (!slot) return;
        slot->active = 0;
        // A copy, because slot->name is overwritten before the chat line is built from it.
        const std::string name = slot->name;
        events_->ParticipantLeft(sender, name);
        slot->name = kNoName;
        events_->ChatLine("Player " + name + " has Left.");
        ReleaseSlot(*slot);
        return;
    }

    // Any remaining kind opens a slot, not just Join. A participant whose join was not seen gets
    // one with its first message, and stays inactive until its model choice arrives.
    ParticipantSlot* slot = TakeSlot(sender);
    if (!slot) {
        Drop("relayed message (no free participant slot)", size, header.kind, sender);
        return;
    }
    ClientThing& thing = slot->thing;
    switch (kind) {
        case GameMessageKind::Join:
            // A peer's name and chat text are kept as they are shown: a control character
            // (a line end would start a line that seems another pilot's) is a blank.
            slot->name = BlankControlCharacters(text.substr(0, kJoinNameBytes - 1));
            // A newcomer has heard nothing of the own aircraft yet, so its state goes out without
            // being asked for.
            if (ownModelIndex_ >= 0) SendFullState(sender);
            events_->ParticipantJoined(sender, slot->name);
            events_->ChatLine("Player " + slot->name + " has Joined.");
            thing.updated = 0;
            thing.updateCount = 0;
            break;
        case GameMessageKind::ModelChoice:
            slot->active = 1;
            events_->ParticipantChoseAircraft(sender, index);
            thing.updated = 0;
            thing.updateCount = 0;
            break;
        case GameMessageKind::StateRequest:
            if (ownModelIndex_ >= 0) SendFullState(sender);
            thing.updated = 0;
            thing.updateCount = 0;
            break;
        case GameMessageKind::Position:
            // An inactive slot has had no model choice yet. The position is stored all the same,
            // and each further one asks again until the choice arrives; the answering client
            // limits its replies in SendFullState.
            if (!slot->active) RequestFullState(sender);
            // The current sample moves to the previous fields before it is overwritten; in the
            // other order both would hold the new one.
            thing.previousOrientation = thing.orientation;
            thing.previousPosition = thing.position;
            thing.previousReceiveTime = thing.receiveTime;
            thing.previousSenderTime = thing.senderTime;
            thing.centreOfGravity = position.centreOfGravity;
            thing.orientation = position.orientation;
            thing.position = position.position;
            thing.receiveTime = receivedAt_;
            thing.senderTime = position.senderTime;
            // Stops at 2, the point from which the previous and the current fields both come from
            // received positions. Join, ModelChoice and StateRequest set it back to 0, so samples
            // from before and after are not taken as a pair.
            if (thing.updateCount < 2) ++thing.updateCount;
            thing.updated = 1;
            break;
        case GameMessageKind::SoundState: thing.sound = sound; break;
        // Changes two values and leaves the rest of the last full sound state as it was, the
        // counterpart of the short message in SendSoundState.
        case GameMessageKind::SoundLevels:
            thing.sound.values[0] = a;
            thing.sound.values[1] = b;
            break;
        case GameMessageKind::PartFull: {
            if (!slot->active) RequestFullState(sender);
            // Copied field by field, because PartState also holds send times and a sent flag that
            // are no part of the message.
            PartState& target = thing.parts[index];
            target.visible = part.visible;
            target.shadow = part.shadow;
            target.lightingFactor = part.lightingFactor;
            Copy(target.scale, part.scale);
            Copy(target.rotation, part.rotation);
            Copy(target.position, part.position);
            Copy(target.colour, part.colour);
            break;
        }
        case GameMessageKind::PartFlag: thing.parts[index].visible = flag; break;
        case GameMessageKind::PartVectorThird:
        case GameMessageKind::PartVectorSecond:
        case GameMessageKind::PartVectorFirst: {
            if (!slot->active) RequestFullState(sender);
            PartState& target = thing.parts[index];
            // This mapping must match SendPartState: First carries the scale, Second the rotation
            // and Third the position.
            float(&to)[3] = kind == GameMessageKind::PartVectorFirst    ? target.scale
                            : kind == GameMessageKind::PartVectorSecond ? target.rotation
                                                                        : target.position;
            Copy(to, vector);
            target.visible = flag;
            break;
        }
        case GameMessageKind::Chat: events_->ChatLine(slot->name + ":" + BlankControlCharacters(text)); break;
        case GameMessageKind::Sticks:
            for (int i = 0; i < 4; ++i) slot->sticks[i] = sticks[i];
            break;
        case GameMessageKind::Leave: break;
    }
}

// --- sending ---------------------------------------------------------------------------

void VolantisClient::SendPosition(const Vector3& centreOfGravity, const Quaternion& orientation,
                                  const Vector3& position) {
    // Before admission nothing is sent, and nothing is taken as sent (the rates, the last
    // values and the parts' full states start with the first message that goes out).
    if (!admitted_) return;
    const double now = clock_();
    if (!Due(lastPositionSend_, now, IntervalMs())) return;
    // A non-finite value is skipped without moving lastPositionSend_, so the next finite one can
    // go out at once.
    if (!Finite(centreOfGravity) || !Finite(orientation) || !Finite(position)) return;
    // Kept for SendFullState, which sends the last position to a single participant later.
    ownCentreOfGravity_ = centreOfGravity;
    ownOrientation_ = orientation;
    ownPosition_ = position;
    PositionData data {centreOfGravity, orientation, position, now};
    Send(EncodePosition(NetPacketType::GameMessage, kAllParticipants, data));
    lastPositionSend_ = now;
}

void VolantisClient::SendInputState(const int32_t (&sticks)[4]) {
    if (!admitted_) return;
    const double now = clock_();
    // The timer limits the comparison, not just the sending: at an interval of 100 ms the sticks
    // are looked at about every 50 ms, and it restarts even when they have not moved.
    if (!Due(lastSticksTest_, now, IntervalMs() / 2.0)) return;
    if (std::memcmp(sticks, lastSticks_, sizeof lastSticks_) != 0) {
        std::memcpy(lastSticks_, sticks, sizeof lastSticks_);
        Send(EncodeSticks(NetPacketType::GameMessage, kAllParticipants, sticks));
    }
    lastSticksTest_ = now;
}

void VolantisClient::SendSoundState(const ReceivedSoundState& state) {
    if (!admitted_) return;
    const double now = clock_();
    // While repeatFlag_ is set, the full state counts as changed and is sent again at each due
    // time. At an interval of 100 ms that is about every 400 ms, until this 2000 ms timer clears
    // the flag. The test stands before the shorter one so that it also runs on calls that send
    // nothing.
    if (Due(repeatTimer_, now, 20.0 * IntervalMs())) {
        repeatFlag_ = 0;
        repeatTimer_ = now;
    }
    if (!Due(lastSoundSend_, now, 4.0 * IntervalMs())) return;
    for (const auto& v : state.vectors)
        if (!Finite(v)) return;
    bool changed = repeatFlag_ != 0;
    // The first two values are left out here: when they alone differ, the branch below sends just
    // those two instead of the whole state.
    for (int i = 2; i < 5; ++i) changed = changed || state.values[i] != lastSound_.values[i];
    for (int i = 0; i < 3; ++i) changed = changed || !Same(state.vectors[i], lastSound_.vectors[i]);
    for (int i = 0; i < 3; ++i) changed = changed || state.flags[i] != lastSound_.flags[i];
    if (changed) {
        lastSound_ = state;
        Send(EncodeSoundState(NetPacketType::GameMessage, kAllParticipants, state));
        repeatFlag_ = 1;
    } else if (state.values[0] != lastSound_.values[0] || state.values[1] != lastSound_.values[1]) {
        lastSound_.values[0] = state.values[0];
        lastSound_.values[1] = state.values[1];
        Send(EncodeSoundLevels(NetPacketType::GameMessage, kAllParticipants, state.values[0], state.values[1]));
    }
    lastSoundSend_ = now;
}

// Sends a part whole when its shadow, lighting factor or colour changed or a full state is owed,
// otherwise just the vectors that differ. Bad indexes and non-finite values are turned away before
// the record or a timer changes.
void VolantisClient::SendPartState(int32_t partIndex, uint8_t visible, uint8_t shadow, double lightingFactor,
                                   const float (&scale)[3], const float (&rotation)[3], const float (&position)[3],
                                   float red, float green, float blue) {
    if (!admitted_) return;
    if (partIndex < 0 || partIndex >= kPartStateCount) return;
    const float colour[3] = {red, green, blue};
    if (!std::isfinite(lightingFactor) || !Finite(scale) || !Finite(rotation) || !Finite(position) ||
        !Finite(colour))
        return;
    PartState& own = ownParts_[partIndex];
    const double now = clock_();
    // Ten intervals after the last marking, a full state is owed again even if nothing changed:
    // about once a second at 100 ms. lastFullSendTime holds the time of the marking, so a full
    // send caused by a new colour does not move it.
    if (Due(own.lastFullSendTime, now, 10.0 * IntervalMs())) {
        own.fullStateSent = 0;
        own.lastFullSendTime = now;
    }
    if (Due(own.lastSendTime, now, IntervalMs())) {
        const auto index = static_cast<uint32_t>(partIndex);
        if (own.shadow != shadow || own.lightingFactor != lightingFactor || !Same(own.colour, colour) ||
            !own.fullStateSent) {
            // The record is filled first because the message is encoded from it; SendFullState
            // reads the same record later.
            own.visible = visible;
            own.shadow = shadow;
            own.lightingFactor = lightingFactor;
            Copy(own.scale, scale);
            Copy(own.rotation, rotation);
            Copy(own.position, position);
            Copy(own.colour, colour);
            Send(EncodePartFull(NetPacketType::GameMessage, kAllParticipants, index, own));
            own.fullStateSent = 1;
        } else {
            // Up to three messages can go out here, one per vector. visible travels with them but
            // is not compared, so a change of visibility alone is left to SendPartFlag.
            if (!Same(own.scale, scale)) {
                Copy(own.scale, scale);
                Send(EncodePartVector(NetPacketType::GameMessage, kAllParticipants, GameMessageKind::PartVectorFirst,
                                      index, scale, visible));
            }
            if (!Same(own.rotation, rotation)) {
                Copy(own.rotation, rotation);
                Send(EncodePartVector(NetPacketType::GameMessage, kAllParticipants,
                                      GameMessageKind::PartVectorSecond, index, rotation, visible));
            }
            if (!Same(own.position, position)) {
                Copy(own.position, position);
                Send(EncodePartVector(NetPacketType::GameMessage, kAllParticipants, GameMessageKind::PartVectorThird,
                                      index, position, visible));
            }
        }
        own.lastSendTime = now;
    }
    if (partIndex > highestPartIndex_) highestPartIndex_ = partIndex;
}

// Has no rate limit, so a part appears or vanishes without waiting for an interval. While a full
// state is owed nothing is sent, as that state will carry the visibility itself.
void VolantisClient::SendPartFlag(int32_t partIndex, uint8_t visible) {
    if (!admitted_) return;
    if (partIndex < 0 || partIndex >= kPartStateCount) return;
    PartState& own = ownParts_[partIndex];
    if (own.visible != visible && own.fullStateSent) {
        Send(EncodePartFlag(NetPacketType::GameMessage, kAllParticipants, static_cast<uint32_t>(partIndex), visible));
        own.visible = visible;
    }
    if (partIndex > highestPartIndex_) highestPartIndex_ = partIndex;
}

bool VolantisClient::SendChat(std::string_view text) {
    // False tells the caller that the line could not go out; true means it was passed on, not that
    // it arrived.
    if (!admitted_ || !outbound_) return false;
    Send(EncodeChat(NetPacketType::GameMessage, kAllParticipants, text));
    return true;
}

// With the flag cleared, the next send of a part is a full one. A highest index of -1 means no
// parts, so the loop in SendFullState does not run.
void VolantisClient::ClearOwnParts() {
    for (PartState& part : ownParts_) {
        part.visible = 0;
        part.lastSendTime = 0.0;
        part.lastFullSendTime = 0.0;
        part.fullStateSent = 0;
    }
    highestPartIndex_ = -1;
}

void VolantisClient::SelectModel(int32_t modelIndex) {
    Send(EncodeModelChoice(NetPacketType::GameMessage, kAllParticipants, static_cast<uint32_t>(modelIndex)));
    // Stored even if the choice could not go out yet, which lets OnLoginReply announce it after
    // admission. The part records belong to the previous aircraft and are cleared.
    ownModelIndex_ = modelIndex;
    ClearOwnParts();
    repeatFlag_ = 0;
    repeatTimer_ = 0.0;
}

void VolantisClient::RequestFullState(uint16_t participantId) {
    Send(EncodeStateRequest(NetPacketType::GameMessage, participantId));
}

// Repeats the recorded state to one participant. The model goes first because it makes the slot
// active at the receiver; a position ahead of it would bring a request for the full state.
void VolantisClient::SendFullState(uint16_t participantId) {
    if (!admitted_) return;
    if (ownModelIndex_ < 0) return;
    const double now = clock_();
    if (ParticipantSlot* slot = FindSlotForWrite(participantId)) {
        // A second answer within one interval is left out, so a burst of requests gets one reply.
        // fullStateAnswered lets the first answer through whatever the clock says.
        if (slot->fullStateAnswered && !Due(slot->fullStateTime, now, IntervalMs())) return;
        slot->fullStateAnswered = true;
        slot->fullStateTime = now;
    }
    Send(EncodeModelChoice(NetPacketType::GameMessage, participantId, static_cast<uint32_t>(ownModelIndex_)));
    PositionData data {ownCentreOfGravity_, ownOrientation_, ownPosition_, now};
    Send(EncodePosition(NetPacketType::GameMessage, participantId, data));
    Send(EncodeSoundState(NetPacketType::GameMessage, participantId, lastSound_));
    for (int32_t i = 0; i <= highestPartIndex_ && i < kPartStateCount; ++i)
        Send(EncodePartFull(NetPacketType::GameMessage, participantId, static_cast<uint32_t>(i), ownParts_[i]));
}

// --- upkeep ----------------------------------------------------------------------------

void VolantisClient::SessionLost(uint32_t) {
    // Stops the state senders and makes the next login reply count as a first one.
    admitted_ = false;
    ForgetOwnAircraft();
}

// Puts the send timers and the own aircraft back to their start values, with -1 for no aircraft
// chosen. Admission, the configuration and the other participants' slots stay. Zeroed sticks mean
// that centred ones are not sent until they move.
void VolantisClient::Reset() {
    lastPositionSend_ = lastSoundSend_ = lastSticksTest_ = 0.0;
    ClearOwnParts();
    ownModelIndex_ = -1;
    for (int32_t& s : lastSticks_) s = 0;
    repeatFlag_ = 0;
    repeatTimer_ = 0.0;
}

// Logs the outstanding drop count first, then frees the slots without a ParticipantLeft for each;
// the listener gets the single ParticipantsCleared instead, after the slots are free.
void VolantisClient::ClearThings() {
    ReportDrops(clock_(), true);
    for (ParticipantSlot& slot : slots_) ReleaseSlot(slot);
    events_->ParticipantsCleared();
}
