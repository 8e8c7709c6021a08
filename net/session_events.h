#pragma once
// What the multiplayer client tells the application about the session. Called on the main
// thread from the drain of the received-packet queue, so the arguments stay valid for the
// whole call and the next packet cannot overwrite them.

#include "net/protocol.h"

#include <cstdint>
#include <string>

class SessionEvents {
public:
    virtual ~SessionEvents() = default;

    // A participant announced the aircraft it flies (an index into the session's aircraft).
    virtual void ParticipantChoseAircraft(uint16_t participantId, uint32_t modelIndex) = 0;
    virtual void ParticipantJoined(uint16_t participantId, const std::string& name) = 0;
    // Raised before the participant's slot is released; name is the name it joined with.
    virtual void ParticipantLeft(uint16_t participantId, const std::string& name) = 0;
    // A line for the chat window ("Player NAME has Joined.", "NAME:TEXT", ...).
    virtual void ChatLine(const std::string& line) = 0;
    // The server has no room for another participant; no login was sent.
    virtual void ServerFull() = 0;
    // The server answered the login with a session description (never for a reply without
    // one, as from the in-process server).
    virtual void LoginAnswered(const LoginReplyData& reply, bool mayFly) = 0;
    // Every participant slot was cleared (their remote aircraft must go).
    virtual void ParticipantsCleared() = 0;
};
