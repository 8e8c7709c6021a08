#pragma once
// What the pilot is told when a session server refuses the connection or ends it with a
// reason (the value the server's end of the connection carries, or the full server that its
// configuration message reports): a short cause for the log and the status line, and the
// message box.

#include "net/dplay8_client.h"

#include <cstdint>
#include <string>

// The message of a full server (and of a session without scenery).
constexpr const char* kServerFullText = "Cannot Connect - Server is Probably Full";
constexpr const char* kServerFullTitle = "Sever Connection Error";

struct RefusalNotice {
    std::string cause;  // "wrong password", ...: follows "Refused: " on the status line
    std::string text;   // the message box
    std::string title;
    // The server turned this pilot away as he is (his password, name or version, a reason
    // this client does not know): a try soon after meets the same answer, so the next one
    // waits a whole retry round. False for a refusal that passes by itself (a full server
    // frees a place, the waiting connections of the pilot's address end) and for a
    // connection the server ended for its timing or its traffic (a late login, a flood):
    // those are tried again 10 s later, as after a lost session.
    bool sameOnRetry = true;
};

// The notice of a reason (not 0, which ends no connection on purpose). A reason this client
// does not know is named by its number.
RefusalNotice DescribeRefusal(uint32_t reason);
