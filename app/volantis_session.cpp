// The session events of the multiplayer client as the application object receives them.
// Flying offline against the in-process server raises none of them (its login reply has no
// session description); until the session windows are built they change nothing here.

#include "app/volantis.h"

void Volantis::ParticipantChoseAircraft(uint16_t, uint32_t) {}

void Volantis::ParticipantJoined(uint16_t, const std::string&) {}

void Volantis::ParticipantLeft(uint16_t, const std::string&) {}

void Volantis::ChatLine(const std::string&) {}

void Volantis::ServerFull() {}

void Volantis::LoginAnswered(const LoginReplyData&, bool) {}

void Volantis::ParticipantsCleared() {}
