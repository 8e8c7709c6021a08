// Seed corpora of the network fuzz targets, made with the protocol's own encoders: the
// client's side of a login and of a session with another participant, the server's side of
// connections, logins and relays, and session descriptions.

#include "net/fuzz_packet_stream.h"
#include "net/protocol.h"
#include "net/session_block.h"
#include "tools/makedata/corpus.h"

#include <fstream>

namespace {

void WriteBytes(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr auto G = NetPacketType::GameMessage;
constexpr auto R = NetPacketType::RelayedMessage;

// Puts a message into the form in which the server passes it on to other participants. The message
// is first encoded as its sender would send it, then wrapped with the sender's number, 65 in the
// session below.
Packet Relayed(const Packet& message, uint16_t sender) { return RelayedFrom(message.data(), message.size(), sender); }

}  // namespace

void WriteClientPacketCorpus(const std::string& folder) {
    // One reply object serves both login streams. Its session block is still unset when the first
    // stream is encoded and is filled in only for the second.
    LoginReplyData reply;
    reply.versionAccepted = 1;
    reply.maySpectate = 1;
    reply.mayFly = 1;
    reply.dpnid = 2;
    reply.participantId = 32;
    std::vector<uint8_t> login;
    AppendStreamRecord(login, 0, EncodeServerConfig({0, 0, 15, 150, 150, 0}));
    AppendStreamRecord(login, 0, EncodeLoginReply(reply));
    WriteBytes(folder, "offline_login", login);

    // Starts from a copy of the first stream, so this one carries two replies: the one without a
    // session block, then the one with it.
    std::vector<uint8_t> joined = login;
    reply.sessionBlock = EncodeSessionBlock({"SCENES\\field.scn", {"MODELS\\trainer.par"}});
    AppendStreamRecord(joined, 0, EncodeLoginReply(reply));
    WriteBytes(folder, "session_login", joined);

    std::vector<uint8_t> session;
    PositionData position;
    position.position = {1, 2, 3};
    position.senderTime = 1.0;
    ReceivedSoundState sound;
    sound.values[0] = 22050;
    PartState part;
    const float vector[3] = {1, 2, 3};
    const int32_t sticks[4] = {10, -10, 0, 5};
    // Join comes first and leave last, with everything between sent in the name of 65. The same
    // position goes in both before and after the model choice, so the stream holds both orders.
    // The state request is addressed to 32, the participant number that the login reply above
    // gives to this client.
    const Packet packets[] = {EncodeJoin(R, 65, "Bob"),
                              Relayed(EncodePosition(G, 255, position), 65),
                              Relayed(EncodeModelChoice(G, 255, 0), 65),
                              Relayed(EncodePosition(G, 255, position), 65),
                              Relayed(EncodeSoundState(G, 255, sound), 65),
                              Relayed(EncodeSoundLevels(G, 255, 11025, -200), 65),
                              Relayed(EncodePartFull(G, 255, 3, part), 65),
                              Relayed(EncodePartFlag(G, 255, 3, 0), 65),
                              Relayed(EncodePartVector(G, 255, GameMessageKind::PartVectorFirst, 3, vector, 1), 65),
                              Relayed(EncodePartVector(G, 255, GameMessageKind::PartVectorSecond, 3, vector, 1), 65),
                              Relayed(EncodePartVector(G, 255, GameMessageKind::PartVectorThird, 3, vector, 1), 65),
                              Relayed(EncodeChat(G, 255, "hello"), 65),
                              Relayed(EncodeSticks(G, 255, sticks), 65),
                              Relayed(EncodeStateRequest(G, 32), 65),
                              EncodeLeave(R, 65)};
    for (const Packet& packet : packets) AppendStreamRecord(session, 3, packet);
    WriteBytes(folder, "participant_session", session);
}

void WriteServerPacketCorpus(const std::string& folder) {
    // Operation: (dpnid << 2) | 0 network packet, 1 in-process packet, 2 connect, 3 disconnect.
    auto op = [](uint8_t dpnid, uint8_t what) { return static_cast<uint8_t>((dpnid << 2) | what); };
    ClientLoginData login;
    login.name = "Ann";
    login.password = "pw";
    std::vector<uint8_t> stream;
    // A connect has no body; its operation byte is 2 << 2 | 2 = 10. The DPNID gets the upper six
    // bits, so 63 is the highest that fits. DPNID 2 then logs in with in-process packets and DPNID
    // 3 with network packets, which covers both ways in.
    AppendStreamRecord(stream, op(2, 2), {});
    AppendStreamRecord(stream, op(2, 1), EncodeClientLogin(login));
    AppendStreamRecord(stream, op(3, 2), {});
    login.name = "Bob";
    login.password = "dusk4610";
    AppendStreamRecord(stream, op(3, 0), EncodeClientLogin(login));
    AppendStreamRecord(stream, op(2, 1), EncodeModelChoice(G, 255, 1));
    PositionData position;
    AppendStreamRecord(stream, op(2, 1), EncodePosition(G, 255, position));
    AppendStreamRecord(stream, op(3, 0), EncodeStateRequest(G, 32));
    AppendStreamRecord(stream, op(3, 0), EncodeChat(G, 255, "hi"));
    // Only DPNID 3 disconnects; DPNID 2 is still connected when the stream ends.
    AppendStreamRecord(stream, op(3, 3), {});
    WriteBytes(folder, "two_participants", stream);

    std::vector<uint8_t> full;
    // Thirty-three connects in a row without a login, with operation bytes from 6 (DPNID 1) to 134
    // (DPNID 33).
    for (uint8_t d = 1; d <= 33; ++d) AppendStreamRecord(full, op(d, 2), {});
    WriteBytes(folder, "full_server", full);

    // Disconnecting DPNID 63 moves the clock on by two bytes of milliseconds (upkeep).
    auto clockStep = [&](std::vector<uint8_t>& s, uint16_t ms) {
        // The low byte goes first: 600 is 0x0258 and is stored as 58 02. Two bytes limit one step
        // to 65535 ms, so longer waits need several steps.
        AppendStreamRecord(s, op(63, 3), {static_cast<uint8_t>(ms), static_cast<uint8_t>(ms >> 8)});
    };
    // One logs in, one stays silent past the login deadline, a third comes after.
    std::vector<uint8_t> deadline;
    // The login object is shared by the streams of this function and still holds Bob's data from
    // the first one, so both fields are set again.
    login.name = "Ann";
    login.password = "pw";
    AppendStreamRecord(deadline, op(1, 2), {});
    AppendStreamRecord(deadline, op(2, 2), {});
    AppendStreamRecord(deadline, op(1, 0), EncodeClientLogin(login));
    // The two steps add up to 1200 ms. DPNID 1 has logged in before them, while DPNID 2 has
    // connected but sends its login only afterwards.
    clockStep(deadline, 600);
    clockStep(deadline, 600);
    AppendStreamRecord(deadline, op(2, 0), EncodeClientLogin(login));
    AppendStreamRecord(deadline, op(3, 2), {});
    AppendStreamRecord(deadline, op(3, 0), EncodeClientLogin(login));
    // Comes from the participant that logged in before the clock moved, so the stream ends with
    // traffic from a login older than the wait.
    AppendStreamRecord(deadline, op(1, 0), EncodeChat(G, 255, "late"));
    WriteBytes(folder, "login_deadline", deadline);

    // A participant over its budget, then far over it; an answer outside it.
    std::vector<uint8_t> budget;
    AppendStreamRecord(budget, op(1, 2), {});
    AppendStreamRecord(budget, op(1, 0), EncodeClientLogin(login));
    AppendStreamRecord(budget, op(2, 2), {});
    // Only the name changes; the password stays the one set for the previous stream.
    login.name = "Bob";
    AppendStreamRecord(budget, op(2, 0), EncodeClientLogin(login));
    AppendStreamRecord(budget, op(2, 0), EncodeStateRequest(G, 32));
    // The answer to the request just above: DPNID 2 asks 32 for its state, and DPNID 1 replies to
    // 65 alone instead of using the 255 of its other messages.
    AppendStreamRecord(budget, op(1, 0), EncodeModelChoice(G, 65, 0));
    // In the client corpus a join arrives as a relayed message; here a participant sends one
    // itself, under the other's name.
    AppendStreamRecord(budget, op(2, 0), EncodeJoin(G, 255, "Ann"));
    const int32_t sticks[4] = {1, 2, 3, 4};
    // No clock step stands between these 300 messages, so they count as one burst. After 200 ms,
    // 2100 more follow from the same sender, each only three bytes long, which keeps the seed
    // small.
    for (int i = 0; i < 300; ++i) AppendStreamRecord(budget, op(1, 0), EncodeSticks(G, 255, sticks));
    clockStep(budget, 200);
    for (int i = 0; i < 2100; ++i) AppendStreamRecord(budget, op(1, 0), {3, 0, 0});
    // Sent by the other participant, which has sent only three messages before, so the stream ends
    // with a sender that caused none of the flood.
    AppendStreamRecord(budget, op(2, 0), EncodeChat(G, 255, "still here"));
    WriteBytes(folder, "message_budget", budget);
}

void WriteSessionBlockCorpus(const std::string& folder) {
    // Between them the two blocks cover an aircraft list with two entries and an empty one, and a
    // scenery name with and without a folder.
    WriteBytes(folder, "scenery_and_aircraft",
               EncodeSessionBlock({"SCENES\\field.scn", {"MODELS\\trainer.par", "MODELS\\glider.par"}}));
    WriteBytes(folder, "scenery_only", EncodeSessionBlock({"field.scn", {}}));
}
