/*
 * Turns game data into byte packets and received bytes back into game data. A field's place on the
 * wire is set only by the order of the writes in its encoder, so the matching decoder must read in
 * that same order. Game messages are begun with Start and Header and read through KindPacket;
 * GameMessageSize serves both sides, as the space to reserve and as the exact size a received
 * message must have. The server configuration, the login and its reply carry no game header, so
 * their decoders check size and type themselves. No state is kept between calls.
 */
#include "net/protocol.h"

#include "net/byte_order.h"

#include <cmath>

namespace {

// Taking the array by reference keeps its length in the type, so a bare pointer or an array of
// another length does not compile here.
bool Finite(const float (&v)[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
bool Finite(const Vector3& v) { return IsFinite(v); }

// Writes the eight bytes that DecodeGameHeader reads back: type at 0, participant at 2, kind at 4.
// It has to come before any payload write, since the writer only appends.
void Header(ByteWriter& w, NetPacketType type, uint16_t participant, GameMessageKind kind) {
    w.U16(static_cast<uint16_t>(type));
    w.U16(participant);
    w.U32(static_cast<uint32_t>(kind));
}

// Only reserves: the packet is still empty, and its final size comes from what is written. A kind
// without a size reserves nothing, and the packet then grows as it is written.
Packet Start(GameMessageKind kind) {
    Packet p;
    p.reserve(GameMessageSize(kind));
    return p;
}

void Vec(ByteWriter& w, const Vector3& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}
void Vec(ByteWriter& w, const float (&v)[3]) {
    for (float f : v) w.F32(f);
}
Vector3 ReadVec(ByteReader& r) {
    Vector3 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}
void ReadVec(ByteReader& r, float (&v)[3]) {
    for (float& f : v) f = r.F32();
}

// The header of a game or relayed message of exactly the kind's size.
bool KindPacket(const uint8_t* data, size_t size, GameMessageKind kind, ByteReader& r) {
    // Several kinds share a size (Join and Sticks are both 24 bytes), so the kind must match as
    // well as the size. The reader is set only after both checks, past the header, so that a
    // decoder's first read is the first payload field.
    GameHeader header;
    if (!DecodeGameHeader(data, size, header)) return false;
    if (header.kind != static_cast<uint32_t>(kind) || size != GameMessageSize(kind)) return false;
    r = ByteReader(data + kGameHeaderSize, size - kGameHeaderSize);
    return true;
}

}  // namespace

size_t GameMessageSize(GameMessageKind kind) { return GameMessageSize(static_cast<uint32_t>(kind)); }

// Each size is the 8 header bytes plus the fields the encoder writes, and must change with them.
// SoundState is 8 + 5 * 4 for the values + 3 * 12 for the vectors + 3 flags = 67; PartFull is 8 +
// 4 for the index + 2 flags + 8 for the double + 4 * 12 for the vectors = 70. A wrong number here
// makes KindPacket refuse every message of that kind.
size_t GameMessageSize(uint32_t kind) {
    switch (static_cast<GameMessageKind>(kind)) {
        case GameMessageKind::Join: return 24;
        case GameMessageKind::ModelChoice: return 12;
        case GameMessageKind::StateRequest: return 8;
        case GameMessageKind::Position: return 56;
        case GameMessageKind::Leave: return 8;
        case GameMessageKind::SoundState: return 67;
        case GameMessageKind::SoundLevels: return 16;
        case GameMessageKind::PartFull: return 70;
        case GameMessageKind::PartFlag: return 13;
        case GameMessageKind::PartVectorThird:
        case GameMessageKind::PartVectorSecond:
        case GameMessageKind::PartVectorFirst: return 25;
        case GameMessageKind::Chat: return 89;
        case GameMessageKind::Sticks: return 24;
    }
    // Reached by numbers outside the enumeration, such as 5 to 8. No packet can match a size of 0,
    // because a game header alone takes eight bytes, so an unknown kind is never decoded.
    return 0;
}

// The groups are spelled out without a default label, so a compiler that warns about unhandled
// enumerators points here when a kind is added. Numbers that are no kind at all end at the last
// return and do not count as flight.
bool IsFlightMessage(uint32_t kind) {
    switch (static_cast<GameMessageKind>(kind)) {
        case GameMessageKind::ModelChoice:
        case GameMessageKind::Position:
        case GameMessageKind::SoundState:
        case GameMessageKind::SoundLevels:
        case GameMessageKind::PartFull:
        case GameMessageKind::PartFlag:
        case GameMessageKind::PartVectorThird:
        case GameMessageKind::PartVectorSecond:
        case GameMessageKind::PartVectorFirst:
        case GameMessageKind::Sticks: return true;
        case GameMessageKind::Join:
        case GameMessageKind::StateRequest:
        case GameMessageKind::Leave:
        case GameMessageKind::Chat: return false;
    }
    return false;
}

// --- encoders ------------------------------------------------------------------------

Packet EncodeServerConfig(const ServerConfigData& config) {
    // The fields add up to 2 + 4 + 4 + 1 + 2 + 2 + 4 = 19 bytes, which is kServerConfigSize;
    // DecodeServerConfig refuses any other length.
    Packet p;
    p.reserve(kServerConfigSize);
    ByteWriter w(p);
    w.U16(static_cast<uint16_t>(NetPacketType::ServerConfig));
    w.U32(config.mapWidth);
    w.U32(config.mapHeight);
    w.U8(config.reliablePercent);
    w.U16(config.updateIntervalMs);
    w.U16(config.sendTimeoutMs);
    w.U32(config.serverFull);
    return p;
}

Packet EncodeClientLogin(const ClientLoginData& login) {
    Packet p;
    p.reserve(kClientLoginSize);
    ByteWriter w(p);
    w.U16(static_cast<uint16_t>(NetPacketType::ClientLogin));
    w.U32(login.clientVersion);
    // Text is cut to eight characters in a field of nine bytes, which leaves the last byte for the
    // NUL that DecodeClientLogin insists on. substr from 0 accepts a shorter or empty string. Both
    // fields together give 2 + 4 + 9 + 9 = 24 bytes.
    w.Text(std::string_view(login.name).substr(0, kLoginTextChars), kLoginTextChars + 1);
    w.Text(std::string_view(login.password).substr(0, kLoginTextChars), kLoginTextChars + 1);
    return p;
}

Packet EncodeLoginReply(const LoginReplyData& reply) {
    Packet p;
    // A longer block is cut without notice, since DecodeLoginReply refuses anything above the
    // limit: 2500 bytes are sent as the first 2000, in a packet of 2034.
    const size_t block = reply.sessionBlock.size() < kMaxSessionBlock ? reply.sessionBlock.size() : kMaxSessionBlock;
    p.reserve(kLoginReplyHeaderSize + block);
    ByteWriter w(p);
    w.U16(static_cast<uint16_t>(NetPacketType::LoginReply));
    w.U32(reply.versionAccepted);
    w.U32(reply.maySpectate);
    w.U32(reply.mayFly);
    w.U32(reply.dpnid);
    w.U32(reply.participantId);
    Vec(w, reply.start);
    // The writer has put the 34 header bytes straight into p, so the block can be appended to the
    // same vector. It must stay last: its length is not sent, and the decoder takes everything
    // after the header as the block.
    p.insert(p.end(), reply.sessionBlock.begin(), reply.sessionBlock.begin() + static_cast<ptrdiff_t>(block));
    return p;
}

Packet EncodeJoin(NetPacketType type, uint16_t participant, std::string_view name) {
    Packet p = Start(GameMessageKind::Join);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::Join);
    w.Text(name, kJoinNameBytes);
    return p;
}

Packet EncodeModelChoice(NetPacketType type, uint16_t participant, uint32_t modelIndex) {
    Packet p = Start(GameMessageKind::ModelChoice);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::ModelChoice);
    w.U32(modelIndex);
    return p;
}

// The message is its header alone, so a receiver learns all it carries from DecodeGameHeader.
Packet EncodeStateRequest(NetPacketType type, uint16_t participant) {
    Packet p = Start(GameMessageKind::StateRequest);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::StateRequest);
    return p;
}

Packet EncodePosition(NetPacketType type, uint16_t participant, const PositionData& position) {
    Packet p = Start(GameMessageKind::Position);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::Position);
    // Ten floats and a double follow the header, 12 + 16 + 12 + 8 = 48 bytes. The orientation goes
    // out as given; it is the decoder that normalises it.
    Vec(w, position.centreOfGravity);
    w.F32(position.orientation.x);
    w.F32(position.orientation.y);
    w.F32(position.orientation.z);
    w.F32(position.orientation.w);
    Vec(w, position.position);
    w.F64(position.senderTime);
    return p;
}

Packet EncodeLeave(NetPacketType type, uint16_t participant) {
    Packet p = Start(GameMessageKind::Leave);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::Leave);
    return p;
}

Packet EncodeSoundState(NetPacketType type, uint16_t participant, const ReceivedSoundState& sound) {
    Packet p = Start(GameMessageKind::SoundState);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::SoundState);
    w.I32(sound.values[0]);                          // frequency
    w.I32(sound.values[1]);                          // volume
    // The cast to unsigned keeps the bit pattern. The decoder reads all five values as signed, so
    // a -1 written here as 0xFFFFFFFF comes back as -1.
    w.U32(static_cast<uint32_t>(sound.values[2]));   // inside cone angle
    w.U32(static_cast<uint32_t>(sound.values[3]));   // outside cone angle
    w.I32(sound.values[4]);                          // cone outside volume
    for (const auto& v : sound.vectors) Vec(w, v);   // position, velocity, cone orientation
    for (uint8_t f : sound.flags) w.U8(f);           // on, off, looping
    return p;
}

Packet EncodeSoundLevels(NetPacketType type, uint16_t participant, int32_t frequency, int32_t volume) {
    Packet p = Start(GameMessageKind::SoundLevels);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::SoundLevels);
    w.I32(frequency);
    w.I32(volume);
    return p;
}

Packet EncodePartFull(NetPacketType type, uint16_t participant, uint32_t partIndex, const PartState& part) {
    Packet p = Start(GameMessageKind::PartFull);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::PartFull);
    // The index comes first, as in the other part messages. The remaining 58 bytes are
    // kPartWireBytes, and DecodePartFull reads them in this order.
    w.U32(partIndex);
    w.U8(part.visible);
    w.U8(part.shadow);
    w.F64(part.lightingFactor);
    Vec(w, part.scale);
    Vec(w, part.rotation);
    Vec(w, part.position);
    Vec(w, part.colour);
    return p;
}

Packet EncodePartFlag(NetPacketType type, uint16_t participant, uint32_t partIndex, uint8_t flag) {
    Packet p = Start(GameMessageKind::PartFlag);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::PartFlag);
    w.U32(partIndex);
    w.U8(flag);
    return p;
}

// The three vector kinds have one layout, so only the kind in the header tells the receiver which
// vector of the part is meant. The kind is not checked here; DecodePartVector refuses any other.
Packet EncodePartVector(NetPacketType type, uint16_t participant, GameMessageKind kind, uint32_t partIndex,
                        const float (&vector)[3], uint8_t flag) {
    Packet p = Start(kind);
    ByteWriter w(p);
    Header(w, type, participant, kind);
    w.U32(partIndex);
    Vec(w, vector);
    w.U8(flag);
    return p;
}

Packet EncodeChat(NetPacketType type, uint16_t participant, std::string_view text) {
    Packet p = Start(GameMessageKind::Chat);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::Chat);
    // Cut to 80 characters in a field of 81 bytes, so that a long line still ends in a NUL and the
    // message keeps its 89 bytes.
    w.Text(text.substr(0, kChatTextChars), kChatTextChars + 1);
    return p;
}

Packet EncodeSticks(NetPacketType type, uint16_t participant, const int32_t (&sticks)[4]) {
    Packet p = Start(GameMessageKind::Sticks);
    ByteWriter w(p);
    Header(w, type, participant, GameMessageKind::Sticks);
    for (int32_t s : sticks) w.I32(s);
    return p;
}

// Replaces only the first four bytes, type and participant, and copies the kind and payload
// without looking at them. A message starting 03 00 FF 00 (type 3, to 255) relayed for sender 7
// starts 04 00 07 00. The size stays the same, so the decoders accept either form.
Packet RelayedFrom(const uint8_t* data, size_t size, ParticipantId senderId) {
    Packet p;
    if (data == nullptr || size < kGameHeaderSize) return p;
    p.reserve(size);
    ByteWriter w(p);
    w.U16(static_cast<uint16_t>(NetPacketType::RelayedMessage));
    w.U16(senderId);
    p.insert(p.end(), data + 4, data + size);
    return p;
}

// --- decoders ------------------------------------------------------------------------

bool DecodePacketType(const uint8_t* data, size_t size, uint16_t& type) {
    if (data == nullptr || size < 2) return false;
    ByteReader r(data, size);
    type = r.U16();
    return true;
}

bool DecodeServerConfig(const uint8_t* data, size_t size, ServerConfigData& out) {
    uint16_t type = 0;
    // The exact size is tested first and a null pointer is caught inside DecodePacketType, so data
    // + 2 below is formed only for a packet known to be whole.
    if (size != kServerConfigSize || !DecodePacketType(data, size, type) ||
        type != static_cast<uint16_t>(NetPacketType::ServerConfig))
        return false;
    ByteReader r(data + 2, size - 2);
    out.mapWidth = r.U32();
    out.mapHeight = r.U32();
    out.reliablePercent = r.U8();
    out.updateIntervalMs = r.U16();
    out.sendTimeoutMs = r.U16();
    out.serverFull = r.U32();
    // The size check already guarantees 17 bytes after the type, just what the reads above take.
    // This fails only if the field list and kServerConfigSize drift apart.
    return !r.Overrun();
}

bool DecodeClientLogin(const uint8_t* data, size_t size, ClientLoginData& out) {
    uint16_t type = 0;
    if (size != kClientLoginSize || !DecodePacketType(data, size, type) ||
        type != static_cast<uint16_t>(NetPacketType::ClientLogin))
        return false;
    ByteReader r(data + 2, size - 2);
    out.clientVersion = r.U32();
    // The name is stored before the password is checked, so a refused login can leave out partly
    // filled.
    if (!r.Text(kLoginTextChars + 1, out.name)) return false;
    if (!r.Text(kLoginTextChars + 1, out.password)) return false;
    return !r.Overrun();
}

bool DecodeLoginReply(const uint8_t* data, size_t size, LoginReplyData& out) {
    uint16_t type = 0;
    // The lower bound must be tested before the subtraction: size is unsigned, and a packet
    // shorter than 34 bytes would wrap round to a huge block length. Exactly 34 bytes is accepted
    // and gives an empty block.
    if (size < kLoginReplyHeaderSize || size - kLoginReplyHeaderSize > kMaxSessionBlock ||
        !DecodePacketType(data, size, type) || type != static_cast<uint16_t>(NetPacketType::LoginReply))
        return false;
    ByteReader r(data + 2, size - 2);
    out.versionAccepted = r.U32();
    out.maySpectate = r.U32();
    out.mayFly = r.U32();
    out.dpnid = r.U32();
    out.participantId = r.U32();
    out.start = ReadVec(r);
    if (r.Overrun()) return false;
    out.sessionBlock.assign(data + kLoginReplyHeaderSize, data + size);
    return true;
}

// Looks at the header alone: neither the kind nor the total size is checked, so a true result does
// not mean the payload can be read. KindPacket adds those checks.
bool DecodeGameHeader(const uint8_t* data, size_t size, GameHeader& out) {
    if (data == nullptr || size < kGameHeaderSize) return false;
    ByteReader r(data, size);
    const uint16_t type = r.U16();
    if (type != static_cast<uint16_t>(NetPacketType::GameMessage) &&
        type != static_cast<uint16_t>(NetPacketType::RelayedMessage))
        return false;
    out.type = static_cast<NetPacketType>(type);
    out.participant = r.U16();
    out.kind = r.U32();
    return true;
}

bool DecodeJoin(const uint8_t* data, size_t size, std::string& name) {
    // An empty reader that only serves as a place for KindPacket to put the real one; nothing is
    // read from it before that succeeds.
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::Join, r)) return false;
    return r.Text(kJoinNameBytes, name);
}

bool DecodeModelChoice(const uint8_t* data, size_t size, uint32_t& modelIndex) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::ModelChoice, r)) return false;
    modelIndex = r.U32();
    return !r.Overrun();
}

bool DecodePosition(const uint8_t* data, size_t size, PositionData& out) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::Position, r)) return false;
    out.centreOfGravity = ReadVec(r);
    // Kept apart from out until it has been checked and scaled, so out never receives a raw
    // quaternion, though its other fields are already written by then.
    Quaternion q;
    q.x = r.F32();
    q.y = r.F32();
    q.z = r.F32();
    q.w = r.F32();
    out.position = ReadVec(r);
    out.senderTime = r.F64();
    if (r.Overrun() || !Finite(out.centreOfGravity) || !Finite(out.position) || !std::isfinite(out.senderTime))
        return false;
    // Squaring is done in double because the square of a large float overflows a float. A NaN or
    // infinity in any component makes the length non-finite, so this one test covers all four.
    const double length = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                                    static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w);
    // A length near zero has no direction and would blow up the divisions below. Otherwise any
    // length will do: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
    if (!std::isfinite(length) || length < 1e-12) return false;
    q.x = static_cast<float>(q.x / length);
    q.y = static_cast<float>(q.y / length);
    q.z = static_cast<float>(q.z / length);
    q.w = static_cast<float>(q.w / length);
    out.orientation = q;
    return true;
}

bool DecodeSoundState(const uint8_t* data, size_t size, ReceivedSoundState& out) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::SoundState, r)) return false;
    // Read into a local and copied at the end, so a refused message leaves the caller's last sound
    // state as it was.
    ReceivedSoundState s;
    for (int32_t& v : s.values) v = r.I32();
    for (auto& v : s.vectors) ReadVec(r, v);
    for (uint8_t& f : s.flags) f = r.U8();
    if (r.Overrun()) return false;
    for (const auto& v : s.vectors)
        if (!Finite(v)) return false;
    out = s;
    return true;
}

bool DecodeSoundLevels(const uint8_t* data, size_t size, int32_t& frequency, int32_t& volume) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::SoundLevels, r)) return false;
    frequency = r.I32();
    volume = r.I32();
    return !r.Overrun();
}

bool DecodePartFull(const uint8_t* data, size_t size, uint32_t& partIndex, PartState& part) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::PartFull, r)) return false;
    partIndex = r.U32();
    // Starts as a copy of the caller's part, so that fields the message does not carry keep their
    // values when s is assigned back. On refusal part is untouched, but partIndex has already been
    // overwritten and must not be used.
    PartState s = part;
    s.visible = r.U8();
    s.shadow = r.U8();
    s.lightingFactor = r.F64();
    ReadVec(r, s.scale);
    ReadVec(r, s.rotation);
    ReadVec(r, s.position);
    ReadVec(r, s.colour);
    if (r.Overrun() || partIndex >= static_cast<uint32_t>(kPartStateCount)) return false;
    if (!std::isfinite(s.lightingFactor) || !Finite(s.scale) || !Finite(s.rotation) || !Finite(s.position) ||
        !Finite(s.colour))
        return false;
    part = s;
    return true;
}

bool DecodePartFlag(const uint8_t* data, size_t size, uint32_t& partIndex, uint8_t& flag) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::PartFlag, r)) return false;
    partIndex = r.U32();
    flag = r.U8();
    // The index and flag are set even when this returns false, so the result has to be tested
    // before the index is used on a table.
    return !r.Overrun() && partIndex < static_cast<uint32_t>(kPartStateCount);
}

bool DecodePartVector(const uint8_t* data, size_t size, uint32_t& partIndex, float (&vector)[3], uint8_t& flag) {
    GameHeader header;
    if (!DecodeGameHeader(data, size, header)) return false;
    const auto kind = static_cast<GameMessageKind>(header.kind);
    // The caller does not say which kind it expects, so it is taken from the header and limited to
    // the three that share this layout. It is not handed back: a caller that needs to know which
    // vector arrived reads the header itself.
    if (kind != GameMessageKind::PartVectorThird && kind != GameMessageKind::PartVectorSecond &&
        kind != GameMessageKind::PartVectorFirst)
        return false;
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, kind, r)) return false;
    partIndex = r.U32();
    float v[3];
    ReadVec(r, v);
    flag = r.U8();
    if (r.Overrun() || partIndex >= static_cast<uint32_t>(kPartStateCount) || !Finite(v)) return false;
    for (int i = 0; i < 3; ++i) vector[i] = v[i];
    return true;
}

bool DecodeChat(const uint8_t* data, size_t size, std::string& text) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::Chat, r)) return false;
    // Text has the last word: the size is already right, but a field with no NUL in its 81 bytes
    // is still refused.
    return r.Text(kChatTextChars + 1, text);
}

bool DecodeSticks(const uint8_t* data, size_t size, int32_t (&sticks)[4]) {
    ByteReader r(nullptr, 0);
    if (!KindPacket(data, size, GameMessageKind::Sticks, r)) return false;
    int32_t s[4];
    for (int32_t& v : s) v = r.I32();
    if (r.Overrun()) return false;
    // Copied only once all four are read, so a refused message leaves the previous stick values in
    // place. Their range is not checked here; any 32-bit value passes.
    for (int i = 0; i < 4; ++i) sticks[i] = s[i];
    return true;
}
