#pragma once
// The game protocol between the multiplayer client and a session server: every packet and
// game-message kind, byte-packed little-endian with no padding, one packet per transport
// message. Encoders build whole packets; decoders take a received packet, check its size
// exactly against its type and kind, and refuse anything they cannot read safely
// (non-finite floats, text without its NUL, indices past the tables).

#include "expr/participant_slot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Packet = std::vector<uint8_t>;

enum class NetPacketType : uint16_t {
    ServerConfig = 0,
    ClientLogin = 1,
    LoginReply = 2,
    GameMessage = 3,
    RelayedMessage = 4,
};

enum class GameMessageKind : uint32_t {
    Join = 0,
    ModelChoice = 1,
    StateRequest = 2,
    Position = 3,
    Leave = 4,
    SoundState = 9,
    SoundLevels = 10,
    PartFull = 11,
    PartFlag = 12,
    PartVectorThird = 13,
    PartVectorSecond = 14,
    PartVectorFirst = 15,
    Chat = 16,
    Sticks = 17,
};

constexpr size_t kServerConfigSize = 19;
constexpr size_t kClientLoginSize = 24;
constexpr size_t kLoginReplyHeaderSize = 34;
constexpr size_t kMaxSessionBlock = 2000;
constexpr size_t kGameHeaderSize = 8;  // type, target or sender, kind
// A participant id as the game header carries it (its target or sender field).
using ParticipantId = uint16_t;
constexpr ParticipantId kAllParticipants = 255;
constexpr uint32_t kClientVersion = 200;
constexpr size_t kLoginTextChars = 8;   // name and password in a login
constexpr size_t kJoinNameBytes = 16;   // NUL included
constexpr size_t kChatTextChars = 80;
constexpr size_t kPartWireBytes = 58;

// The whole size of a game message of the kind; 0 for a kind that does not exist.
size_t GameMessageSize(GameMessageKind kind);
size_t GameMessageSize(uint32_t kind);
// The kinds that put an aircraft into the session and fly it: the aircraft choice, position,
// part and sound states and stick values (not chat, not a state request).
bool IsFlightMessage(uint32_t kind);

// Bytes 2 to 14 of ServerConfig, and its ServerFull word.
struct ServerConfigData {
    uint32_t mapWidth = 0;
    uint32_t mapHeight = 0;
    uint8_t reliablePercent = 0;
    uint16_t updateIntervalMs = 0;
    uint16_t sendTimeoutMs = 0;
    uint32_t serverFull = 0;
};

struct ClientLoginData {
    uint32_t clientVersion = kClientVersion;
    std::string name;      // at most 8 characters
    std::string password;  // at most 8 characters
};

struct LoginReplyData {
    uint32_t versionAccepted = 0;
    uint32_t maySpectate = 0;
    uint32_t mayFly = 0;
    uint32_t dpnid = 0;
    uint32_t participantId = 0;
    Vector3 start;
    std::vector<uint8_t> sessionBlock;  // at most kMaxSessionBlock bytes
};

// The first eight bytes of a game message or a relayed message.
struct GameHeader {
    NetPacketType type = NetPacketType::GameMessage;
    ParticipantId participant = 0;  // target of a GameMessage, sender of a RelayedMessage
    uint32_t kind = 0;
};

struct PositionData {
    Vector3 centreOfGravity;
    Quaternion orientation;
    Vector3 position;
    double senderTime = 0.0;
};

// --- encoders -------------------------------------------------------------------------
Packet EncodeServerConfig(const ServerConfigData& config);
Packet EncodeClientLogin(const ClientLoginData& login);
Packet EncodeLoginReply(const LoginReplyData& reply);

// Game messages (type 3, target) and relayed messages (type 4, sender) share their layout:
// header is the packet type and the participant field.
Packet EncodeJoin(NetPacketType type, uint16_t participant, std::string_view name);
Packet EncodeModelChoice(NetPacketType type, uint16_t participant, uint32_t modelIndex);
Packet EncodeStateRequest(NetPacketType type, uint16_t participant);
Packet EncodePosition(NetPacketType type, uint16_t participant, const PositionData& position);
Packet EncodeLeave(NetPacketType type, uint16_t participant);
Packet EncodeSoundState(NetPacketType type, uint16_t participant, const ReceivedSoundState& sound);
Packet EncodeSoundLevels(NetPacketType type, uint16_t participant, int32_t frequency, int32_t volume);
Packet EncodePartFull(NetPacketType type, uint16_t participant, uint32_t partIndex, const PartState& part);
Packet EncodePartFlag(NetPacketType type, uint16_t participant, uint32_t partIndex, uint8_t flag);
// kind is PartVectorThird, PartVectorSecond or PartVectorFirst.
Packet EncodePartVector(NetPacketType type, uint16_t participant, GameMessageKind kind, uint32_t partIndex,
                        const float (&vector)[3], uint8_t flag);
Packet EncodeChat(NetPacketType type, uint16_t participant, std::string_view text);
Packet EncodeSticks(NetPacketType type, uint16_t participant, const int32_t (&sticks)[4]);

// The relayed form of a game message: type 4, the sender's id (low 16 bits), bytes 4 on
// unchanged. An input shorter than a game header gives an empty packet.
Packet RelayedFrom(const uint8_t* data, size_t size, ParticipantId senderId);

// --- decoders: false (and out unspecified) when the packet cannot be used -------------
// The type of any packet of at least two bytes.
bool DecodePacketType(const uint8_t* data, size_t size, uint16_t& type);
bool DecodeServerConfig(const uint8_t* data, size_t size, ServerConfigData& out);
// Refused when a text field has no NUL within its nine bytes.
bool DecodeClientLogin(const uint8_t* data, size_t size, ClientLoginData& out);
// Refused under 34 bytes or with a session block over kMaxSessionBlock bytes.
bool DecodeLoginReply(const uint8_t* data, size_t size, LoginReplyData& out);
// At least the eight header bytes of a type 3 or type 4 packet.
bool DecodeGameHeader(const uint8_t* data, size_t size, GameHeader& out);

// The payloads of the kinds; each checks the whole packet size of its kind.
bool DecodeJoin(const uint8_t* data, size_t size, std::string& name);
bool DecodeModelChoice(const uint8_t* data, size_t size, uint32_t& modelIndex);
// Non-finite values or a zero quaternion refuse it; the quaternion comes back normalised.
bool DecodePosition(const uint8_t* data, size_t size, PositionData& out);
bool DecodeSoundState(const uint8_t* data, size_t size, ReceivedSoundState& out);
bool DecodeSoundLevels(const uint8_t* data, size_t size, int32_t& frequency, int32_t& volume);
// Part indexes of kPartStateCount or more are refused. Only the wire fields of part are set.
bool DecodePartFull(const uint8_t* data, size_t size, uint32_t& partIndex, PartState& part);
bool DecodePartFlag(const uint8_t* data, size_t size, uint32_t& partIndex, uint8_t& flag);
bool DecodePartVector(const uint8_t* data, size_t size, uint32_t& partIndex, float (&vector)[3], uint8_t& flag);
bool DecodeChat(const uint8_t* data, size_t size, std::string& text);
bool DecodeSticks(const uint8_t* data, size_t size, int32_t (&sticks)[4]);
