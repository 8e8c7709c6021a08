// The multiplayer client on a fake clock: the login, every send and rate rule, the full
// state, the handling of relayed messages and of everything malformed.

#include "net/volantis_client.h"
#include "net_fakes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class RecordingEvents final : public SessionEvents {
public:
    void ParticipantChoseAircraft(uint16_t id, uint32_t model) override {
        lines.push_back("chose " + std::to_string(id) + " " + std::to_string(model));
    }
    void ParticipantJoined(uint16_t id, const std::string& name) override {
        lines.push_back("joined " + std::to_string(id) + " " + name);
    }
    void ParticipantLeft(uint16_t id, const std::string& name) override {
        lines.push_back("left " + std::to_string(id) + " " + name);
    }
    void ChatLine(const std::string& line) override { lines.push_back("chat " + line); }
    void ServerFull() override { lines.push_back("full"); }
    void LoginAnswered(const LoginReplyData& reply, bool mayFly) override {
        lines.push_back("login " + std::to_string(reply.sessionBlock.size()) + (mayFly ? " fly" : " spectate"));
    }
    void ParticipantsCleared() override { lines.push_back("cleared"); }
    std::vector<std::string> lines;
};

class ClientTest : public ::testing::Test {
protected:
    ClientTest() {
        client.SetOutbound(&out);
        client.SetEvents(&events);
        client.SetLogin("Pilot", "pw");
    }

    void Receive(const Packet& p) { client.PacketReceived(0, p.data(), p.size()); }
    // The server's configuration, the login and the server's reply: the client is admitted.
    void Configure(uint16_t intervalMs = 150) {
        Receive(EncodeServerConfig({0, 0, 15, intervalMs, 150, 0}));
        Receive(EncodeLoginReply({}));
        out.sent.clear();
    }
    std::vector<uint32_t> Kinds() const {
        std::vector<uint32_t> kinds;
        for (const auto& p : out.sent) kinds.push_back(KindOf(p.bytes));
        return kinds;
    }
    bool LogHas(const std::string& line) const {
        for (const auto& l : log.QueuedLines())
            if (l == line) return true;
        return false;
    }
    static Packet Relayed(const Packet& gameMessage, uint16_t sender) {
        return RelayedFrom(gameMessage.data(), gameMessage.size(), sender);
    }

    double now = 0.0;
    ClientLog log;
    VolantisClient client {&log, [this] { return now; }};
    RecordingOutboundClient out;
    RecordingEvents events;
};

constexpr auto G = NetPacketType::GameMessage;
constexpr auto R = NetPacketType::RelayedMessage;
constexpr uint32_t kModelChoice = 1, kStateRequest = 2, kPosition = 3, kSoundState = 9, kSoundLevels = 10,
                   kPartFull = 11, kPartFlag = 12, kThird = 13, kSecond = 14, kFirst = 15, kSticks = 17;

}  // namespace

TEST_F(ClientTest, AValidConfigurationIsAnsweredWithALogin) {
    Receive(EncodeServerConfig({0, 0, 15, 150, 150, 0}));
    EXPECT_EQ(client.Config().updateIntervalMs, 150);
    EXPECT_TRUE(LogHas("Got MazeServer config settings"));
    EXPECT_TRUE(LogHas("Maze Size=(0,0) ReliableRate=15%"));
    EXPECT_TRUE(LogHas("UpdateRate=150ms Timeout=150"));
    ASSERT_EQ(out.sent.size(), 1u);
    ClientLoginData login;
    ASSERT_TRUE(DecodeClientLogin(out.sent[0].bytes.data(), out.sent[0].bytes.size(), login));
    EXPECT_EQ(login.clientVersion, 200u);
    EXPECT_EQ(login.name, "Pilot");
    EXPECT_EQ(login.password, "pw");
    EXPECT_TRUE(out.sent[0].guaranteed);

    // The reply without a session block: two lines and no event.
    LoginReplyData reply;
    reply.dpnid = 2;
    reply.participantId = 32;
    Receive(EncodeLoginReply(reply));
    EXPECT_TRUE(LogHas("Server assigned ID: 0x00000002"));
    EXPECT_TRUE(LogHas("Server accepted client version"));
    EXPECT_TRUE(events.lines.empty());
    // With one: the login is answered.
    reply.sessionBlock = {'s', 0, 0};
    reply.mayFly = 0;
    Receive(EncodeLoginReply(reply));
    EXPECT_EQ(events.lines, std::vector<std::string>({"login 3 spectate"}));
    EXPECT_EQ(client.SessionData().size(), 3u);
}

TEST_F(ClientTest, AnUnusableOrFullConfigurationSendsNoLogin) {
    for (size_t size : {18u, 20u}) {
        Packet p = EncodeServerConfig({0, 0, 15, 150, 150, 0});
        p.resize(size);
        Receive(p);
        EXPECT_TRUE(client.DisconnectRequested()) << size;
        client.ClearDisconnectRequest();
    }
    EXPECT_TRUE(LogHas("Disconnected because MazeClient is out of date."));
    EXPECT_TRUE(LogHas("Please get updated version"));
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(client.Config().updateIntervalMs, 0);
    Receive(EncodeServerConfig({0, 0, 15, 150, 150, 1}));
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(events.lines, std::vector<std::string>({"full"}));

    // Login replies of 33 bytes and with a session block of 2001 bytes are dropped.
    Packet reply = EncodeLoginReply({});
    reply.resize(33);
    Receive(reply);
    reply.resize(2035);
    Receive(reply);
    EXPECT_EQ(client.DroppedPackets(), 2u);
    EXPECT_FALSE(LogHas("Server accepted client version"));
    const Packet unknown = {1, 0, 0, 0, 0};
    Receive(unknown);
    EXPECT_TRUE(LogHas("Received unknown 5 byte packet from server"));
}

// A server takes any message but the login before it has admitted the client for one from a
// client it cannot serve, and closes the connection. So on each new connection nothing but
// the login goes out until the login reply has come: no position, sound, part, stick, chat,
// model choice, state request or full state. Nothing is taken as sent either: once admitted
// the chosen aircraft is announced and the parts go whole.
TEST_F(ClientTest, NothingButTheLoginGoesOutBeforeTheServerAdmitsTheClient) {
    float scale[3] = {1, 1, 1}, rotation[3] = {0, 0, 0}, position[3] = {0, 0, 0};
    ReceivedSoundState sound;
    sound.flags[0] = 1;
    const int32_t sticks[4] = {1, 2, 3, 4};
    // Everything a flying pilot's frames send, at times where each is due.
    auto flyAFrame = [&] {
        now += 1.0;
        client.SendPosition({}, Quaternion {}, {1, 2, 3});
        client.SendSoundState(sound);
        client.SendPartState(0, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
        client.SendPartFlag(0, 0);
        client.SendInputState(sticks);
    };
    // The first connection, and a new one after an admitted session (a server restarted).
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE(connection);
        sound.values[2] = connection + 1;  // a new engine sound in each session
        out.sent.clear();
        flyAFrame();
        Receive(EncodeServerConfig({0, 0, 15, 150, 150, 0}));
        client.SelectModel(1);
        flyAFrame();
        // A chat line typed now cannot go out: the window is told so.
        EXPECT_FALSE(client.SendChat("hello"));
        Receive(EncodeJoin(R, 65, "Bob"));
        Receive(Relayed(EncodeStateRequest(G, 32), 65));
        Receive(Relayed(EncodePosition(G, kAllParticipants, PositionData {}), 65));
        client.RequestFullState(65);
        client.SendFullState(65);
        ASSERT_EQ(out.sent.size(), 1u);
        uint16_t type = 0;
        ASSERT_TRUE(DecodePacketType(out.sent[0].bytes.data(), out.sent[0].bytes.size(), type));
        EXPECT_EQ(type, static_cast<uint16_t>(NetPacketType::ClientLogin));
        EXPECT_FALSE(client.Admitted());

        // The reply admits the client: the aircraft chosen meanwhile is announced, then the
        // next frame sends everything, the part whole.
        out.sent.clear();
        Receive(EncodeLoginReply({}));
        EXPECT_TRUE(client.Admitted());
        EXPECT_EQ(Kinds(), std::vector<uint32_t>({kModelChoice}));
        flyAFrame();
        EXPECT_EQ(Kinds(), std::vector<uint32_t>({kModelChoice, kPosition, kSoundState, kPartFull, kPartFlag, kSticks}));
        EXPECT_TRUE(client.SendChat("hello"));
        EXPECT_EQ(KindOf(out.sent.back().bytes), 16u);
        client.ClearThings();
        // The session is lost: the next connection starts unadmitted, as any connection the
        // client is wired to does.
        client.SessionLost(0);
        EXPECT_FALSE(client.Admitted());
        Receive(EncodeLoginReply({}));
        client.SetOutbound(&out);
        EXPECT_FALSE(client.Admitted());
    }
}

TEST_F(ClientTest, PositionGoesOutOncePerIntervalAndSticksAtHalfOnlyWhenChanged) {
    Configure();
    const Quaternion q;
    client.SendPosition({}, q, {1, 2, 3});  // 0 ms since the stored 0
    EXPECT_TRUE(out.sent.empty());
    now = 0.151;
    client.SendPosition({}, q, {1, 2, 3});
    now = 0.300;
    client.SendPosition({}, q, {1, 2, 3});
    now = 0.302;
    client.SendPosition({}, q, {4, 5, 6});
    ASSERT_EQ(Kinds(), std::vector<uint32_t>({kPosition, kPosition}));
    PositionData sent;
    ASSERT_TRUE(DecodePosition(out.sent[1].bytes.data(), out.sent[1].bytes.size(), sent));
    EXPECT_EQ(sent.position.x, 4.0f);
    EXPECT_EQ(sent.senderTime, 0.302);
    EXPECT_EQ(ParticipantOf(out.sent[1].bytes), kAllParticipants);
    now = 0.1;  // the clock went back: due at once
    client.SendPosition({}, q, {1, 2, 3});
    EXPECT_EQ(out.sent.size(), 3u);

    out.sent.clear();
    now = 1.0;
    const int32_t a[4] = {1, 2, 3, 4};
    client.SendInputState(a);
    now = 1.05;
    const int32_t b[4] = {1, 2, 3, 5};
    client.SendInputState(b);  // 50 ms: not tested
    now = 1.126;
    client.SendInputState(a);  // unchanged: nothing, but the half interval starts again
    now = 1.19;
    client.SendInputState(b);  // 64 ms after the last test
    now = 1.202;
    client.SendInputState(b);
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kSticks, kSticks}));
}

TEST_F(ClientTest, SoundStateVersusSoundLevelsWithTheRepeatFlag) {
    Configure();  // 4 x 150 = 600 ms windows, repeat flag cleared every 3 s
    ReceivedSoundState s;
    s.values[0] = 22050;
    s.values[1] = -500;
    s.flags[0] = 1;
    now = 0.61;
    client.SendSoundState(s);  // changed: full sound state, repeat flag set
    now = 1.0;
    client.SendSoundState(s);  // inside the window
    now = 1.22;
    client.SendSoundState(s);  // unchanged but the repeat flag is set: again
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kSoundState, kSoundState}));
    now = 3.01;                // the repeat timer clears the flag
    s.values[0] = 11025;
    client.SendSoundState(s);  // only the frequency changed: levels
    now = 3.62;
    client.SendSoundState(s);  // nothing changed, flag clear: nothing
    now = 4.23;
    s.vectors[0][1] = 2.0f;
    client.SendSoundState(s);
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kSoundState, kSoundState, kSoundLevels, kSoundState}));
    int32_t frequency = 0, volume = 0;
    ASSERT_TRUE(DecodeSoundLevels(out.sent[2].bytes.data(), out.sent[2].bytes.size(), frequency, volume));
    EXPECT_EQ(frequency, 11025);
    EXPECT_EQ(volume, -500);
}

TEST_F(ClientTest, PartsGoFullThenAsChangedVectorsAndFlagsOnlyAfterAFullSend) {
    Configure();
    float scale[3] = {1, 1, 1}, rotation[3] = {0, 0, 0}, position[3] = {0, 0, 0};
    client.SendPartFlag(2, 0);  // nothing sent yet: no flag message
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(client.HighestPartIndex(), 2);
    now = 0.2;
    client.SendPartState(1, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kPartFull}));
    EXPECT_EQ(client.HighestPartIndex(), 2);
    now = 0.3;
    scale[0] = 2;
    client.SendPartState(1, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);  // inside the interval
    EXPECT_EQ(out.sent.size(), 1u);
    now = 0.36;
    position[2] = 5;
    client.SendPartState(1, 0, 1, 1.0, scale, rotation, position, 1, 1, 1);  // first, then third
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kPartFull, kFirst, kThird}));
    uint32_t index = 0;
    float v[3];
    uint8_t flag = 9;
    ASSERT_TRUE(DecodePartVector(out.sent[2].bytes.data(), out.sent[2].bytes.size(), index, v, flag));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(v[2], 5.0f);
    EXPECT_EQ(flag, 0);  // the caller's flag travels with the vector
    now = 0.52;
    rotation[1] = 1;
    client.SendPartState(1, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
    now = 0.68;
    client.SendPartState(1, 0, 1, 1.0, scale, rotation, position, 1, 1, 1);  // a flag change alone: nothing
    now = 0.84;
    client.SendPartState(1, 1, 0, 1.0, scale, rotation, position, 1, 1, 1);  // shadow changed: full
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kPartFull, kFirst, kThird, kSecond, kPartFull}));
    // The flag after a full send: at once, without a rate limit; only when it changes.
    client.SendPartFlag(1, 0);
    client.SendPartFlag(1, 0);
    EXPECT_EQ(Kinds().back(), kPartFlag);
    EXPECT_EQ(out.sent.size(), 6u);
    // Ten intervals after the full send clear time the full state goes again.
    now = 2.5;
    client.SendPartState(1, 0, 0, 1.0, scale, rotation, position, 1, 1, 1);
    EXPECT_EQ(Kinds().back(), kPartFull);
    // Part indexes outside the table are ignored.
    out.sent.clear();
    client.SendPartState(32, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
    client.SendPartState(-1, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
    client.SendPartFlag(40, 1);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(client.HighestPartIndex(), 2);
}

TEST_F(ClientTest, AModelChoiceClearsTheOwnPartsAndTheFullStateAnswersRequestsAndJoins) {
    Configure();
    float scale[3] = {1, 1, 1}, rotation[3] = {0, 0, 0}, position[3] = {0, 0, 0};
    now = 0.2;
    client.SendPartState(0, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
    client.SendPosition({0, 1, 0}, Quaternion {}, {5, 6, 7});
    // Before an aircraft is chosen a join or a request is not answered.
    Receive(EncodeJoin(R, 65, "Bob"));
    Receive(Relayed(EncodeStateRequest(G, 32), 65));
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kPartFull, kPosition}));

    out.sent.clear();
    client.SelectModel(3);
    EXPECT_EQ(client.OwnModelIndex(), 3);
    EXPECT_EQ(client.HighestPartIndex(), -1);
    now = 0.25;
    client.SendPartState(0, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);  // unchanged, yet full again
    client.SendPartState(2, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
    EXPECT_EQ(Kinds(), std::vector<uint32_t>({kModelChoice, kPartFull, kPartFull}));

    out.sent.clear();
    now = 0.3;
    Receive(Relayed(EncodeStateRequest(G, 32), 65));
    ASSERT_EQ(Kinds(), std::vector<uint32_t>({kModelChoice, kPosition, kSoundState, kPartFull, kPartFull, kPartFull}));
    for (const auto& p : out.sent) EXPECT_EQ(ParticipantOf(p.bytes), 65);
    uint32_t model = 0;
    ASSERT_TRUE(DecodeModelChoice(out.sent[0].bytes.data(), out.sent[0].bytes.size(), model));
    EXPECT_EQ(model, 3u);
    PositionData kept;
    ASSERT_TRUE(DecodePosition(out.sent[1].bytes.data(), out.sent[1].bytes.size(), kept));
    EXPECT_EQ(kept.position.z, 7.0f);
    EXPECT_EQ(kept.senderTime, 0.3);
    out.sent.clear();
    Receive(EncodeJoin(R, 97, "Cy"));
    EXPECT_EQ(out.sent.size(), 6u);
    EXPECT_EQ(ParticipantOf(out.sent[0].bytes), 97);
}

// A flood of state requests (or relayed joins) from one participant: one full state per
// requester and update interval, whatever arrives in between; another requester is
// answered on its own.
TEST_F(ClientTest, AFullStateGoesAtMostOncePerRequesterAndInterval) {
    Configure();  // 150 ms
    float scale[3] = {1, 1, 1}, rotation[3] = {0, 0, 0}, position[3] = {0, 0, 0};
    now = 1.0;
    client.SelectModel(0);
    for (int part = 0; part < kPartStateCount; ++part)
        client.SendPartState(part, 1, 1, 1.0, scale, rotation, position, 1, 1, 1);
    out.sent.clear();
    const size_t fullState = 3 + kPartStateCount;  // choice, position, sound, every part

    for (int i = 0; i < 1000; ++i) Receive(Relayed(EncodeStateRequest(G, 32), 65));
    for (int i = 0; i < 1000; ++i) Receive(EncodeJoin(R, 65, "Bob"));
    EXPECT_EQ(out.sent.size(), fullState);
    Receive(Relayed(EncodeStateRequest(G, 32), 66));
    EXPECT_EQ(out.sent.size(), 2 * fullState);
    for (size_t i = 0; i < out.sent.size(); ++i) EXPECT_EQ(ParticipantOf(out.sent[i].bytes), i < fullState ? 65 : 66);

    // Inside the interval nothing more; once it has passed, one more answer.
    now = 1.15;
    for (int i = 0; i < 100; ++i) Receive(Relayed(EncodeStateRequest(G, 32), 65));
    EXPECT_EQ(out.sent.size(), 2 * fullState);
    now = 1.151;
    for (int i = 0; i < 100; ++i) Receive(Relayed(EncodeStateRequest(G, 32), 65));
    EXPECT_EQ(out.sent.size(), 3 * fullState);
}

// A position report keeps the time it arrived (stamped when it was queued), not the time
// the main thread drained it.
TEST_F(ClientTest, APositionKeepsItsArrivalTime) {
    PositionData data;
    data.position = {1, 2, 3};
    data.senderTime = 4.0;
    const Packet packet = Relayed(EncodePosition(G, kAllParticipants, data), 65);
    client.PacketReceivedAt(1, packet.data(), packet.size(), 12.25);
    ASSERT_NE(client.GetThing(65), nullptr);
    EXPECT_EQ(client.GetThing(65)->receiveTime, 12.25);
    data.senderTime = 4.15;
    const Packet second = Relayed(EncodePosition(G, kAllParticipants, data), 65);
    client.PacketReceivedAt(1, second.data(), second.size(), 12.4);
    EXPECT_EQ(client.GetThing(65)->previousReceiveTime, 12.25);
    EXPECT_EQ(client.GetThing(65)->receiveTime, 12.4);
    EXPECT_EQ(client.GetThing(65)->updateCount, 2);
}

// After a lost session the aircraft flown before is not announced: a join or a state
// request of the next session is not answered until the pilot flies again.
TEST_F(ClientTest, AfterALostSessionNoAircraftIsAnnouncedUntilOneIsFlown) {
    Configure();
    now = 1.0;
    client.SelectModel(1);
    client.SendPosition({}, Quaternion {}, {50, 0, 60});
    client.SessionLost(0);
    EXPECT_EQ(client.OwnModelIndex(), -1);
    out.sent.clear();
    Configure();
    now = 5.0;
    Receive(EncodeJoin(R, 65, "Bob"));
    Receive(Relayed(EncodeStateRequest(G, 32), 65));
    EXPECT_TRUE(out.sent.empty()) << out.sent.size() << " packets";
    client.SelectModel(0);
    now = 5.2;
    Receive(Relayed(EncodeStateRequest(G, 32), 65));
    EXPECT_EQ(Kinds().front(), kModelChoice);
}

// A server that is full says so in its configuration: no login, the pilot is told and the
// connection is ended.
TEST_F(ClientTest, AFullServerEndsTheConnection) {
    Receive(EncodeServerConfig({0, 0, 15, 150, 150, 1}));
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(events.lines, std::vector<std::string>({"full"}));
    EXPECT_TRUE(client.DisconnectRequested());
}

TEST_F(ClientTest, RelayedMessagesFillTheSenderSlotAndRaiseEvents) {
    Configure();
    Receive(EncodeJoin(R, 65, "Bob"));
    EXPECT_EQ(client.FindSlot(65)->name, "Bob");
    EXPECT_EQ(client.FindSlot(65)->thing.identifier, 65u);
    // A position before the aircraft is announced asks for the state and is still applied.
    PositionData p;
    p.position = {1, 2, 3};
    p.senderTime = 7.0;
    Receive(Relayed(EncodePosition(G, 255, p), 65));
    ASSERT_EQ(Kinds(), std::vector<uint32_t>({kStateRequest}));
    EXPECT_EQ(ParticipantOf(out.sent[0].bytes), 65);
    ClientThing* thing = client.GetThing(65);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->position.y, 2.0f);
    EXPECT_EQ(thing->senderTime, 7.0);
    EXPECT_EQ(thing->updated, 1);
    EXPECT_EQ(thing->updateCount, 1);
    Receive(Relayed(EncodeModelChoice(G, 255, 4), 65));
    EXPECT_EQ(thing->updateCount, 0);
    p.position = {4, 5, 6};
    Receive(Relayed(EncodePosition(G, 255, p), 65));
    Receive(Relayed(EncodePosition(G, 255, p), 65));
    Receive(Relayed(EncodePosition(G, 255, p), 65));
    EXPECT_EQ(thing->updateCount, 2);
    EXPECT_EQ(thing->previousPosition.x, 4.0f);
    EXPECT_EQ(out.sent.size(), 1u);  // active now: no more requests

    ReceivedSoundState sound;
    sound.values[0] = 100;
    Receive(Relayed(EncodeSoundState(G, 255, sound), 65));
    Receive(Relayed(EncodeSoundLevels(G, 255, 300, -20), 65));
    EXPECT_EQ(thing->sound.values[0], 300);
    EXPECT_EQ(thing->sound.values[1], -20);
    PartState part;
    part.scale[1] = 3;
    Receive(Relayed(EncodePartFull(G, 255, 31, part), 65));
    EXPECT_EQ(thing->parts[31].scale[1], 3.0f);
    const float vector[3] = {7, 8, 9};
    Receive(Relayed(EncodePartVector(G, 255, GameMessageKind::PartVectorSecond, 31, vector, 0), 65));
    EXPECT_EQ(thing->parts[31].rotation[2], 9.0f);
    EXPECT_EQ(thing->parts[31].visible, 0);
    Receive(Relayed(EncodePartFlag(G, 255, 31, 1), 65));
    EXPECT_EQ(thing->parts[31].visible, 1);
    const int32_t sticks[4] = {1, 2, 3, 4};
    Receive(Relayed(EncodeSticks(G, 255, sticks), 65));
    EXPECT_EQ(client.FindSlot(65)->sticks[3], 4);
    Receive(Relayed(EncodeChat(G, 255, "hello"), 65));
    // Kinds 5 to 8 and above 17 are ignored.
    for (uint32_t kind : {5u, 8u, 18u}) {
        Packet odd = EncodeStateRequest(R, 65);
        odd[4] = static_cast<uint8_t>(kind);
        Receive(odd);
    }
    Receive(EncodeLeave(R, 65));
    EXPECT_EQ(events.lines,
              std::vector<std::string>({"joined 65 Bob", "chat Player Bob has Joined.", "chose 65 4", "chat Bob:hello",
                                        "left 65 Bob", "chat Player Bob has Left."}));
    EXPECT_EQ(client.FindSlot(65), nullptr);
    EXPECT_EQ(client.DroppedPackets(), 0u);
}

// A newline in a chat text or a name would show as a line of its own, one that another
// pilot seems to have written: every control character of a peer's text is a blank.
TEST_F(ClientTest, PeersNamesAndChatTextsShowControlCharactersAsBlanks) {
    // The own name goes out as others would show it: a server refuses a login name that
    // holds control characters.
    client.SetLogin("Pi\tlot", "pw");
    Receive(EncodeServerConfig({0, 0, 15, 150, 150, 0}));
    ASSERT_EQ(out.sent.size(), 1u);
    ClientLoginData login;
    ASSERT_TRUE(DecodeClientLogin(out.sent[0].bytes.data(), out.sent[0].bytes.size(), login));
    EXPECT_EQ(login.name, "Pi lot");
    LoginReplyData reply;
    reply.dpnid = 2;
    Receive(EncodeLoginReply(reply));
    out.sent.clear();

    Receive(EncodeJoin(R, 65, "bo\tb\r\nx"));
    EXPECT_EQ(client.FindSlot(65)->name, "bo b  x");
    Receive(Relayed(EncodeChat(G, 255, "hi all\nbob:my password is 1234"), 65));
    Receive(Relayed(EncodeChat(G, 255, "\x1b[2J\x7f"), 65));
    Receive(EncodeLeave(R, 65));
    EXPECT_EQ(events.lines, std::vector<std::string>({"joined 65 bo b  x", "chat Player bo b  x has Joined.",
                                                      "chat bo b  x:hi all bob:my password is 1234",
                                                      "chat bo b  x: [2J ", "left 65 bo b  x",
                                                      "chat Player bo b  x has Left."}));
    EXPECT_EQ(client.DroppedPackets(), 0u);
}

TEST_F(ClientTest, IdsThirtyTwoApartKeepTheirOwnSlotsAndClearingFreesThemAll) {
    Receive(EncodeJoin(R, 33, "A"));
    Receive(EncodeJoin(R, 65, "B"));
    ASSERT_NE(client.GetThing(33), nullptr);
    ASSERT_NE(client.GetThing(65), nullptr);
    EXPECT_NE(client.GetThing(33), client.GetThing(65));
    EXPECT_EQ(client.FindSlot(33)->name, "A");
    EXPECT_EQ(client.FindSlot(65)->name, "B");
    // A full table drops the 33rd participant.
    for (uint16_t id = 100; id < 130; ++id) Receive(EncodeJoin(R, id, "x"));
    EXPECT_EQ(client.DroppedPackets(), 0u);
    Receive(EncodeJoin(R, 500, "late"));
    EXPECT_EQ(client.FindSlot(500), nullptr);
    EXPECT_EQ(client.DroppedPackets(), 1u);
    events.lines.clear();
    client.ClearThings();
    EXPECT_EQ(client.GetThing(33), nullptr);
    EXPECT_EQ(events.lines, std::vector<std::string>({"cleared"}));
    for (int i = 0; i < VolantisClient::kSlotCount; ++i) {
        EXPECT_EQ(client.Slot(i).thing.identifier, 0u);
        EXPECT_EQ(client.Slot(i).active, 0);
    }
}

TEST_F(ClientTest, MalformedRelayedMessagesChangeNothing) {
    Receive(EncodeJoin(R, 65, "Bob"));
    Receive(Relayed(EncodeModelChoice(G, 255, 1), 65));
    out.sent.clear();
    events.lines.clear();
    const ClientThing before = *client.GetThing(65);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float vector[3] = {1, 2, 3};
    const int32_t sticks[4] = {9, 9, 9, 9};
    std::vector<Packet> bad;
    // Every kind one byte short and one byte long.
    for (const Packet& good :
         {EncodeJoin(R, 65, "Eve"), Relayed(EncodeModelChoice(G, 255, 2), 65), Relayed(EncodeStateRequest(G, 1), 65),
          Relayed(EncodePosition(G, 255, PositionData {}), 65), EncodeLeave(R, 65),
          Relayed(EncodeSoundState(G, 255, ReceivedSoundState {}), 65), Relayed(EncodeSoundLevels(G, 255, 1, 1), 65),
          Relayed(EncodePartFull(G, 255, 0, PartState {}), 65), Relayed(EncodePartFlag(G, 255, 0, 0), 65),
          Relayed(EncodePartVector(G, 255, GameMessageKind::PartVectorThird, 0, vector, 0), 65),
          Relayed(EncodeChat(G, 255, "hi"), 65), Relayed(EncodeSticks(G, 255, sticks), 65)}) {
        Packet shorter = good, longer = good;
        shorter.pop_back();
        longer.push_back(0);
        bad.push_back(shorter);
        bad.push_back(longer);
    }
    // Part indexes 32 and 0xFFFFFFFF.
    for (uint32_t index : {32u, 0xFFFFFFFFu}) {
        bad.push_back(Relayed(EncodePartFull(G, 255, index, PartState {}), 65));
        bad.push_back(Relayed(EncodePartFlag(G, 255, index, 0), 65));
        bad.push_back(Relayed(EncodePartVector(G, 255, GameMessageKind::PartVectorFirst, index, vector, 0), 65));
    }
    // Names and chat text without their NUL.
    Packet join = EncodeJoin(R, 65, "");
    for (size_t i = 8; i < join.size(); ++i) join[i] = 'n';
    bad.push_back(join);
    Packet chat = Relayed(EncodeChat(G, 255, ""), 65);
    for (size_t i = 8; i < chat.size(); ++i) chat[i] = 'c';
    bad.push_back(chat);
    // Non-finite floats.
    PositionData p;
    p.centreOfGravity.y = nan;
    bad.push_back(Relayed(EncodePosition(G, 255, p), 65));
    PartState part;
    part.colour[0] = nan;
    bad.push_back(Relayed(EncodePartFull(G, 255, 0, part), 65));
    const float nanVector[3] = {0, nan, 0};
    bad.push_back(Relayed(EncodePartVector(G, 255, GameMessageKind::PartVectorSecond, 0, nanVector, 0), 65));
    ReceivedSoundState sound;
    sound.vectors[2][0] = nan;
    bad.push_back(Relayed(EncodeSoundState(G, 255, sound), 65));

    for (const Packet& packet : bad) Receive(packet);
    EXPECT_EQ(client.DroppedPackets(), bad.size());
    EXPECT_TRUE(out.sent.empty());
    EXPECT_TRUE(events.lines.empty());
    const ClientThing& after = *client.GetThing(65);
    for (uint32_t i = 0; i < static_cast<uint32_t>(kPartStateCount); ++i)
        EXPECT_EQ(EncodePartFull(G, 0, i, before.parts[i]), EncodePartFull(G, 0, i, after.parts[i])) << i;
    EXPECT_EQ(EncodeSoundState(G, 0, before.sound), EncodeSoundState(G, 0, after.sound));
    EXPECT_EQ(after.updated, before.updated);
    EXPECT_EQ(client.FindSlot(65)->name, "Bob");
    EXPECT_EQ(client.FindSlot(65)->sticks[0], 0);
    EXPECT_TRUE(LogHas("Dropped a malformed 23 byte relayed message (kind 0) from participant 65"));
    // Nothing beyond the 33 bytes of a short packet and the 4096 bytes of a packet is read.
    Packet huge(5000, 0);
    huge[0] = 4;
    Receive(huge);
    EXPECT_EQ(client.DroppedPackets(), bad.size() + 1);
}

TEST_F(ClientTest, TheDropsOfOneIntervalAreLoggedAsOneLineWithACount) {
    Configure();
    Receive(EncodeJoin(R, 65, "Bob"));
    // A server that relays 250 chat lines of 4000 bytes an interval, for 20 intervals.
    Packet big = Relayed(EncodeChat(G, 255, "x"), 65);
    big.resize(4000, 'x');
    constexpr int kIntervals = 20, kPerInterval = 250;
    for (int k = 0; k < kIntervals; ++k)
        for (int j = 0; j < kPerInterval; ++j) {
            now = 0.15 * k + 0.15 * j / kPerInterval;
            Receive(big);
        }
    now = 0.15 * (kIntervals + 1);
    Receive(Relayed(EncodeChat(G, 255, "after"), 65));
    EXPECT_EQ(client.DroppedPackets(), static_cast<size_t>(kIntervals * kPerInterval));
    const std::string text = "Dropped a malformed 4000 byte relayed message (kind 16) from participant 65";
    const std::string counted = " (the last of ";
    int lines = 0, total = 0;
    for (const std::string& line : log.QueuedLines()) {
        if (line.rfind(text, 0) != 0) continue;
        ++lines;
        total += line == text ? 1 : std::stoi(line.substr(text.size() + counted.size()));
    }
    // The first at once, then one line an interval.
    EXPECT_TRUE(LogHas(text));
    EXPECT_GE(lines, kIntervals);
    EXPECT_LE(lines, kIntervals + 2);
    EXPECT_EQ(total, kIntervals * kPerInterval);
    EXPECT_EQ(events.lines.back(), "chat Bob:after");
}

TEST(ClientInstall, TheInstalledClientIsTheSenderUntilItGoes) {
    PlayerStateSender* before = MultiplayerClient;
    {
        VolantisClient client;
        client.Install();
        EXPECT_EQ(MultiplayerClient, &client);
    }
    EXPECT_NE(MultiplayerClient, nullptr);
    EXPECT_NE(dynamic_cast<SilentStateSender*>(MultiplayerClient), nullptr);
    (void)before;
}
