// The protocol's packets against byte arrays written out by hand from the layout tables:
// offsets, widths, little-endian order, text fields and sizes.

#include "net/protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// IEEE 754 singles used below, little-endian.
#define F1 0x00, 0x00, 0x80, 0x3F    // 1.0
// Each of these names expands to four list entries, so a vector of three floats is written as
// three names and fills twelve bytes.
#define F2 0x00, 0x00, 0x00, 0x40    // 2.0
// The sign is the top bit of the last byte: 0x3F of 1.0 becomes 0xBF.
#define FM1 0x00, 0x00, 0x80, 0xBF   // -1.0
#define FH 0x00, 0x00, 0x00, 0x3F    // 0.5
#define F4 0x00, 0x00, 0x80, 0x40    // 4.0
#define F0 0x00, 0x00, 0x00, 0x00    // 0.0

// Each entry becomes one byte and keeps only its low eight bits, so a wider field has to be
// spelled out byte by byte: 256 as a single entry would turn into 0.
Packet Bytes(std::initializer_list<int> list) {
    Packet p;
    for (int b : list) p.push_back(static_cast<uint8_t>(b));
    return p;
}

}  // namespace

TEST(Protocol, ServerConfigLoginAndReplyMatchTheirTables) {
    ServerConfigData config;
    // Four different bytes, so that a wrong byte order or a shifted field cannot go unnoticed; the
    // send timeout below does the same for two bytes.
    config.mapWidth = 0x01020304;
    config.mapHeight = 5;
    config.reliablePercent = 15;
    config.updateIntervalMs = 150;
    config.sendTimeoutMs = 0x0102;
    config.serverFull = 1;
    // Two bytes of type, two 4-byte map sizes, one byte of percent, two 2-byte times (150 is 0x96)
    // and the 4-byte full flag make 19 bytes. The single percent byte leaves the fields after it
    // at odd offsets, so no padding may slip in.
    const Packet configBytes = Bytes({0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0x0F, 0x96, 0x00,
                                      0x02, 0x01, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(EncodeServerConfig(config), configBytes);
    ServerConfigData decoded;
    // Decoding starts from the array written by hand, not from the encoder's output, so a mistake
    // shared by encoder and decoder cannot cancel itself out.
    ASSERT_TRUE(DecodeServerConfig(configBytes.data(), configBytes.size(), decoded));
    EXPECT_EQ(decoded.mapWidth, 0x01020304u);
    EXPECT_EQ(decoded.mapHeight, 5u);
    EXPECT_EQ(decoded.reliablePercent, 15);
    EXPECT_EQ(decoded.updateIntervalMs, 150);
    EXPECT_EQ(decoded.sendTimeoutMs, 0x0102);
    EXPECT_EQ(decoded.serverFull, 1u);

    ClientLoginData login;
    login.name = "Pilot123456";  // only the first eight characters travel
    login.password = "pw";
    // Type in 2 bytes, version in 4, then name and password in 9 each, 24 in all. The ninth byte
    // of a text field is its NUL, which is why only eight characters fit. The version was not set
    // above: 0xC8 is the 200 that ClientLoginData starts with.
    const Packet loginBytes = Bytes({0x01, 0x00, 0xC8, 0x00, 0x00, 0x00, 'P', 'i', 'l', 'o', 't', '1', '2', '3', 0x00,
                                     'p', 'w', 0, 0, 0, 0, 0, 0, 0x00});
    EXPECT_EQ(EncodeClientLogin(login), loginBytes);
    ClientLoginData back;
    ASSERT_TRUE(DecodeClientLogin(loginBytes.data(), loginBytes.size(), back));
    EXPECT_EQ(back.clientVersion, 200u);
    EXPECT_EQ(back.name, "Pilot123");
    EXPECT_EQ(back.password, "pw");

    LoginReplyData reply;
    reply.versionAccepted = 1;
    reply.maySpectate = 1;
    // Differs from maySpectate beside it, so that exchanging the two flags would change the bytes.
    reply.mayFly = 0;
    reply.dpnid = 2;
    reply.participantId = 32;
    reply.start = {1.0f, 0.5f, -1.0f};
    // The block has no length field: it is whatever follows the fixed 34 bytes (2 of type, five
    // 4-byte numbers, three floats). Here that is three bytes, and its trailing zeros must survive
    // the way back.
    reply.sessionBlock = {'a', 0, 0};
    const Packet replyBytes = Bytes({0x02, 0x00, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0, 0, 0, 0x02, 0, 0, 0, 0x20, 0,
                                     0, 0, F1, FH, FM1, 'a', 0, 0});
    EXPECT_EQ(EncodeLoginReply(reply), replyBytes);
    LoginReplyData replyBack;
    ASSERT_TRUE(DecodeLoginReply(replyBytes.data(), replyBytes.size(), replyBack));
    EXPECT_EQ(replyBack.participantId, 32u);
    EXPECT_EQ(replyBack.dpnid, 2u);
    EXPECT_EQ(replyBack.mayFly, 0u);
    EXPECT_EQ(replyBack.start.z, -1.0f);
    EXPECT_EQ(replyBack.sessionBlock, std::vector<uint8_t>({'a', 0, 0}));
}

// Each message starts with the same 8 bytes: packet type and participant in 2 bytes each, then the
// kind in 4. What follows is packed without gaps, and the arrays below spell it out for each kind.
TEST(Protocol, EveryGameMessageKindMatchesItsTable) {
    const auto G = NetPacketType::GameMessage;
    struct Case {
        const char* name;
        Packet encoded;
        Packet expected;
    };
    PositionData position;
    position.centreOfGravity = {1.0f, 2.0f, -1.0f};
    position.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    position.position = {0.5f, 0.0f, 4.0f};
    // A double that is exact in binary: six zero bytes, then F8 3F. Together with the ten floats
    // before it and the header, the message is 56 bytes.
    position.senderTime = 1.5;
    ReceivedSoundState sound;
    sound.values[0] = 22050;  // 0x5622
    sound.values[1] = -100;   // 0xFFFFFF9C
    sound.values[2] = 1;
    sound.values[3] = 2;
    sound.values[4] = -3;
    // The values that are not zero lie on the diagonal, each a different number, so mixing up the
    // vectors or their components would move them in the expected bytes.
    sound.vectors[0][0] = 1.0f;
    sound.vectors[1][1] = 2.0f;
    sound.vectors[2][2] = -1.0f;
    sound.flags[0] = 1;
    sound.flags[1] = 0;
    sound.flags[2] = 1;
    // On the wire the part's index comes first, then one byte each for visible and shadow, then
    // the lighting factor as a double. That puts the double at byte 14, where it is not aligned,
    // so it cannot be read through a plain double pointer.
    PartState part;
    part.visible = 1;
    part.shadow = 0;
    part.lightingFactor = 1.5;
    part.scale[0] = 1.0f, part.scale[1] = 2.0f, part.scale[2] = 4.0f;
    part.rotation[0] = 0.0f, part.rotation[1] = 0.5f, part.rotation[2] = 0.0f;
    part.position[0] = -1.0f, part.position[1] = 0.0f, part.position[2] = 0.0f;
    part.colour[0] = 1.0f, part.colour[1] = 1.0f, part.colour[2] = 0.5f;
    const float vector[3] = {0.5f, 1.0f, 2.0f};
    // Chosen for their bytes: -1 fills all four with 0xFF, and 256 sets only the second, so sign
    // and byte order both show.
    const int32_t sticks[4] = {1, -1, 256, 0};

    // The decoding checks further down pick rows by their position (0 Join, 3 Position, 5
    // SoundState, 7 PartFull), so a row added or moved before them needs those numbers changed
    // too.
    const Case cases[] = {
        {"Join", EncodeJoin(NetPacketType::RelayedMessage, 0x0120, "Bob"),
         Bytes({0x04, 0, 0x20, 0x01, 0, 0, 0, 0, 'B', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"ModelChoice", EncodeModelChoice(G, 255, 7), Bytes({0x03, 0, 0xFF, 0, 1, 0, 0, 0, 7, 0, 0, 0})},
        {"StateRequest", EncodeStateRequest(G, 33), Bytes({0x03, 0, 33, 0, 2, 0, 0, 0})},
        {"Position", EncodePosition(G, 255, position),
         Bytes({0x03, 0, 0xFF, 0, 3, 0, 0, 0, F1, F2, FM1, F0, F0, F0, F1, FH, F0, F4, 0, 0, 0, 0, 0, 0, 0xF8,
                0x3F})},
        {"Leave", EncodeLeave(NetPacketType::RelayedMessage, 65), Bytes({0x04, 0, 65, 0, 4, 0, 0, 0})},
        {"SoundState", EncodeSoundState(G, 255, sound),
         Bytes({0x03, 0, 0xFF, 0, 9, 0, 0, 0, 0x22, 0x56, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 0xFD,
                0xFF, 0xFF, 0xFF, F1, F0, F0, F0, F2, F0, F0, F0, FM1, 1, 0, 1})},
        {"SoundLevels", EncodeSoundLevels(G, 255, 22050, -100),
         Bytes({0x03, 0, 0xFF, 0, 10, 0, 0, 0, 0x22, 0x56, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF})},
        {"PartFull", EncodePartFull(G, 255, 31, part),
         Bytes({0x03, 0, 0xFF, 0, 11, 0, 0, 0, 31, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, F1, F2, F4, F0, FH,
                F0, FM1, F0, F0, F1, F1, FH})},
        {"PartFlag", EncodePartFlag(G, 255, 3, 0), Bytes({0x03, 0, 0xFF, 0, 12, 0, 0, 0, 3, 0, 0, 0, 0})},
        {"PartVectorThird", EncodePartVector(G, 255, GameMessageKind::PartVectorThird, 2, vector, 1),
         Bytes({0x03, 0, 0xFF, 0, 13, 0, 0, 0, 2, 0, 0, 0, FH, F1, F2, 1})},
        {"PartVectorSecond", EncodePartVector(G, 255, GameMessageKind::PartVectorSecond, 2, vector, 0),
         Bytes({0x03, 0, 0xFF, 0, 14, 0, 0, 0, 2, 0, 0, 0, FH, F1, F2, 0})},
        {"PartVectorFirst", EncodePartVector(G, 255, GameMessageKind::PartVectorFirst, 2, vector, 1),
         Bytes({0x03, 0, 0xFF, 0, 15, 0, 0, 0, 2, 0, 0, 0, FH, F1, F2, 1})},
        {"Sticks", EncodeSticks(G, 255, sticks),
         Bytes({0x03, 0, 0xFF, 0, 17, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encoded, c.expected);
    }

    // Chat: 81 bytes of text field, at most 80 characters, byte 88 always 0.
    const Packet chat = EncodeChat(G, 255, std::string(100, 'x'));
    // The 8 header bytes and the 81 of text. The length does not depend on the text: of 100
    // characters, 80 fill bytes 8 to 87.
    ASSERT_EQ(chat.size(), 89u);
    EXPECT_EQ(Packet(chat.begin(), chat.begin() + 8), Bytes({0x03, 0, 0xFF, 0, 16, 0, 0, 0}));
    EXPECT_EQ(chat[8], 'x');
    EXPECT_EQ(chat[87], 'x');
    EXPECT_EQ(chat[88], 0);
    const Packet shortChat = EncodeChat(G, 255, "hi");
    // "hi" takes bytes 8 and 9, so the text ends at byte 10 while the packet still runs on to byte
    // 88.
    EXPECT_EQ(shortChat[10], 0);
    EXPECT_EQ(shortChat[88], 0);

    // Decoding gives back what was encoded.
    const Case& positionCase = cases[3];
    PositionData p;
    ASSERT_TRUE(DecodePosition(positionCase.expected.data(), positionCase.expected.size(), p));
    EXPECT_EQ(p.centreOfGravity.y, 2.0f);
    // This orientation already has length 1, so the scaling that the decoder applies leaves it
    // unchanged.
    EXPECT_EQ(p.orientation.w, 1.0f);
    EXPECT_EQ(p.position.z, 4.0f);
    EXPECT_EQ(p.senderTime, 1.5);
    ReceivedSoundState s;
    ASSERT_TRUE(DecodeSoundState(cases[5].expected.data(), cases[5].expected.size(), s));
    EXPECT_EQ(s.values[0], 22050);
    EXPECT_EQ(s.values[4], -3);
    EXPECT_EQ(s.vectors[2][2], -1.0f);
    EXPECT_EQ(s.flags[2], 1);
    uint32_t index = 0;
    PartState partBack;
    ASSERT_TRUE(DecodePartFull(cases[7].expected.data(), cases[7].expected.size(), index, partBack));
    // 31 is the highest part index the decoder takes; 32 is refused in a later test.
    EXPECT_EQ(index, 31u);
    EXPECT_EQ(partBack.shadow, 0);
    EXPECT_EQ(partBack.lightingFactor, 1.5);
    EXPECT_EQ(partBack.scale[2], 4.0f);
    EXPECT_EQ(partBack.colour[2], 0.5f);
    std::string name;
    // This row was encoded as a relayed message, while other tests decode a Join sent as a game
    // message: the decoder takes both types.
    ASSERT_TRUE(DecodeJoin(cases[0].expected.data(), cases[0].expected.size(), name));
    EXPECT_EQ(name, "Bob");
    std::string text;
    ASSERT_TRUE(DecodeChat(shortChat.data(), shortChat.size(), text));
    EXPECT_EQ(text, "hi");
}

TEST(Protocol, RelayReplacesTheFirstFourBytesAndKeepsTheRest) {
    // The 255 is the sender's participant field, which the relay must overwrite: 0x2345 appears as
    // 45 23, and the type goes from 3 to 4. The four different bytes of the choice show that kind
    // and payload are carried over in order.
    const Packet message = EncodeModelChoice(NetPacketType::GameMessage, 255, 0x0A0B0C0D);
    EXPECT_EQ(RelayedFrom(message.data(), message.size(), 0x2345),
              Bytes({0x04, 0, 0x45, 0x23, 1, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}));
    // Seven bytes cannot hold the 8-byte header, and the answer is an empty packet, which a caller
    // can tell from a relayed one.
    EXPECT_TRUE(RelayedFrom(message.data(), 7, 1).empty());
}

TEST(Protocol, EveryKindOneByteShortOrLongIsRefused) {
    const auto G = NetPacketType::GameMessage;
    PositionData position;
    const float vector[3] = {};
    const int32_t sticks[4] = {};
    // StateRequest and Leave are absent: they consist of the header alone, so one byte less leaves
    // 7 and the header check in the loop would end the test before any decoder ran.
    const std::vector<Packet> packets = {
        EncodeJoin(G, 1, "a"), EncodeModelChoice(G, 1, 0), EncodePosition(G, 1, position),
        EncodeSoundState(G, 1, ReceivedSoundState {}), EncodeSoundLevels(G, 1, 0, 0),
        EncodePartFull(G, 1, 0, PartState {}), EncodePartFlag(G, 1, 0, 0),
        EncodePartVector(G, 1, GameMessageKind::PartVectorFirst, 0, vector, 0), EncodeChat(G, 1, "x"),
        EncodeSticks(G, 1, sticks)};
    for (const Packet& packet : packets) {
        // The unchanged packet is tried as well, which shows that the refusals at -1 and 1 are due
        // to the length and not to the contents.
        for (int delta : {-1, 0, 1}) {
            Packet p = packet;
            if (delta < 0) p.pop_back();
            if (delta > 0) p.push_back(0);
            std::string s;
            uint32_t u = 0;
            uint8_t b = 0;
            int32_t i = 0, j = 0;
            int32_t four[4];
            float v[3];
            PositionData pd;
            ReceivedSoundState ss;
            PartState ps;
            GameHeader header;
            ASSERT_TRUE(DecodeGameHeader(p.data(), p.size(), header));
            // Stays false for a kind without a case below, so a packet added to the list without
            // its decoder fails at delta 0 instead of passing unexamined.
            bool ok = false;
            switch (static_cast<GameMessageKind>(header.kind)) {
                case GameMessageKind::Join: ok = DecodeJoin(p.data(), p.size(), s); break;
                case GameMessageKind::ModelChoice: ok = DecodeModelChoice(p.data(), p.size(), u); break;
                case GameMessageKind::Position: ok = DecodePosition(p.data(), p.size(), pd); break;
                case GameMessageKind::SoundState: ok = DecodeSoundState(p.data(), p.size(), ss); break;
                case GameMessageKind::SoundLevels: ok = DecodeSoundLevels(p.data(), p.size(), i, j); break;
                case GameMessageKind::PartFull: ok = DecodePartFull(p.data(), p.size(), u, ps); break;
                case GameMessageKind::PartFlag: ok = DecodePartFlag(p.data(), p.size(), u, b); break;
                // Of the three vector kinds only the first is in the list; adding another needs
                // its own case here.
                case GameMessageKind::PartVectorFirst: ok = DecodePartVector(p.data(), p.size(), u, v, b); break;
                case GameMessageKind::Chat: ok = DecodeChat(p.data(), p.size(), s); break;
                case GameMessageKind::Sticks: ok = DecodeSticks(p.data(), p.size(), four); break;
                default: break;
            }
            EXPECT_EQ(ok, delta == 0) << "kind " << header.kind << " delta " << delta;
        }
    }
    ServerConfigData config;
    Packet configBytes = EncodeServerConfig(config);
    configBytes.push_back(0);
    EXPECT_FALSE(DecodeServerConfig(configBytes.data(), configBytes.size(), config));
    // The packet was 20 bytes after the push, so this cuts it to 18, one short of the full 19.
    configBytes.resize(18);
    EXPECT_FALSE(DecodeServerConfig(configBytes.data(), configBytes.size(), config));
    ClientLoginData login;
    Packet loginBytes = EncodeClientLogin(login);
    loginBytes.pop_back();
    EXPECT_FALSE(DecodeClientLogin(loginBytes.data(), loginBytes.size(), login));
    GameHeader header;
    EXPECT_FALSE(DecodeGameHeader(loginBytes.data(), 7, header));
}

TEST(Protocol, UntrustedFieldsAreRefused) {
    const auto G = NetPacketType::GameMessage;
    // Part indexes 32 and 0xFFFFFFFF.
    for (uint32_t index : {32u, 0xFFFFFFFFu}) {
        const Packet full = EncodePartFull(G, 1, index, PartState {});
        uint32_t u = 0;
        PartState part;
        EXPECT_FALSE(DecodePartFull(full.data(), full.size(), u, part));
        const Packet flag = EncodePartFlag(G, 1, index, 1);
        uint8_t b = 0;
        EXPECT_FALSE(DecodePartFlag(flag.data(), flag.size(), u, b));
        const float vector[3] = {};
        const Packet vec = EncodePartVector(G, 1, GameMessageKind::PartVectorSecond, index, vector, 0);
        float v[3];
        EXPECT_FALSE(DecodePartVector(vec.data(), vec.size(), u, v, b));
    }
    // Non-finite floats, a zero quaternion.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A default PositionData decodes without trouble, as the length test shows. Each trial starts
    // again from one and spoils a single field, so a refusal points to that field.
    PositionData bad;
    bad.position.x = nan;
    Packet p = EncodePosition(G, 1, bad);
    PositionData out;
    EXPECT_FALSE(DecodePosition(p.data(), p.size(), out));
    bad = PositionData {};
    // A quaternion of length zero stands for no rotation and cannot be scaled to length 1, since
    // that would divide by zero.
    bad.orientation = {0, 0, 0, 0};
    p = EncodePosition(G, 1, bad);
    EXPECT_FALSE(DecodePosition(p.data(), p.size(), out));
    bad = PositionData {};
    bad.senderTime = std::numeric_limits<double>::infinity();
    p = EncodePosition(G, 1, bad);
    EXPECT_FALSE(DecodePosition(p.data(), p.size(), out));
    bad = PositionData {};
    // Length 2 is wrong but can be mended: the decoder accepts it and divides by the length, so w
    // comes back as 1. What it hands on is therefore not always what was sent.
    bad.orientation = {0, 0, 0, 2};
    p = EncodePosition(G, 1, bad);
    ASSERT_TRUE(DecodePosition(p.data(), p.size(), out));
    EXPECT_FLOAT_EQ(out.orientation.w, 1.0f);
    PartState part;
    part.lightingFactor = std::nan("");
    p = EncodePartFull(G, 1, 0, part);
    uint32_t u = 0;
    EXPECT_FALSE(DecodePartFull(p.data(), p.size(), u, part));
    ReceivedSoundState sound;
    // A component in the middle of the nine, so checking only the first or last of them would not
    // be enough.
    sound.vectors[1][2] = nan;
    p = EncodeSoundState(G, 1, sound);
    EXPECT_FALSE(DecodeSoundState(p.data(), p.size(), sound));
    // Text without its NUL.
    p = EncodeJoin(G, 1, "");
    // Fills the whole text field after the header, its last byte included, so a reader that looked
    // for the end of the text would run past the packet.
    for (size_t i = 8; i < p.size(); ++i) p[i] = 'n';
    std::string s;
    EXPECT_FALSE(DecodeJoin(p.data(), p.size(), s));
    p = EncodeChat(G, 1, "");
    for (size_t i = 8; i < p.size(); ++i) p[i] = 'c';
    EXPECT_FALSE(DecodeChat(p.data(), p.size(), s));
    ClientLoginData login;
    p = EncodeClientLogin(login);
    // Bytes 6 to 14 are the name with its NUL. The password field, which begins at 15, is left as
    // it was, so the unterminated name alone must cause the refusal.
    for (size_t i = 6; i < 15; ++i) p[i] = 'l';
    EXPECT_FALSE(DecodeClientLogin(p.data(), p.size(), login));
    // Login replies of 33 bytes and with 2001 bytes of session block (2035 in all).
    LoginReplyData reply;
    p = EncodeLoginReply(reply);
    EXPECT_TRUE(DecodeLoginReply(p.data(), p.size(), reply));
    // One byte less than the fixed part of 34; the same packet at its full length was accepted
    // just before.
    EXPECT_FALSE(DecodeLoginReply(p.data(), 33, reply));
    // 34 fixed bytes and 2000 of session block, the largest that is accepted; resize fills the new
    // bytes with zeros. One byte more, 2035, is refused below.
    p.resize(2034);
    EXPECT_TRUE(DecodeLoginReply(p.data(), p.size(), reply));
    EXPECT_EQ(reply.sessionBlock.size(), 2000u);
    p.resize(2035);
    EXPECT_FALSE(DecodeLoginReply(p.data(), p.size(), reply));
}
