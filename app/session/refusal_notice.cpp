/*
 * Turns a refusal's number into the words shown to the pilot and the flag that decides how long
 * the next search waits. A single switch picks the notice, its labels being the constants of the
 * server, admission and client classes, so the texts follow those values. A number without a case
 * falls through to a general notice built after the switch.
 */
#include "app/session/refusal_notice.h"

#include "net/dplay8_client.h"
#include "net/maze_server.h"
#include "net/pending_admissions.h"

namespace {

constexpr const char* kRefusedTitle = "Server Connection Refused";
// The leading line breaks make this a paragraph of its own behind the specific text.
constexpr const char* kGoesOn = "\n\nVolantis flies alone meanwhile and keeps looking for the server.";

}  // namespace

RefusalNotice DescribeRefusal(uint32_t reason) {
    // One case per reason: two reasons with one value do not compile.
    switch (reason) {
        case kLostReasonOutOfDate:
            // Where the fourth value is left out, as here, sameOnRetry keeps its default of true
            // and the long wait applies.
            return {"this simulator is out of date",
                    std::string("Disconnected because MazeClient is out of date.\nPlease get updated version\n") +
                        kUpdateAddress,
                    kRefusedTitle};
        case CMazeServer::kRejectNotAdmitted:
            return {"wrong password",
                    std::string("Cannot Connect - The server refused your password.\n\nIt takes only pilots who give "
                                "its flyer or its spectator password: give it in the join dialog when you start "
                                "Volantis again.") +
                        kGoesOn,
                    kRefusedTitle};
        // The final false marks a refusal that passes by itself, which selects the short wait.
        case CMazeServer::kRejectServerFull: return {"the server is full", kServerFullText, kServerFullTitle, false};
        case CMazeServer::kRejectNoLogin:
            return {"no login within its time limit",
                    std::string("The server closed the connection: the login did not reach it in time.") + kGoesOn,
                    kRefusedTitle, false};
        case CMazeServer::kRejectFlooding:
            return {"too many messages (a flood)",
                    std::string("The server removed you from the session: this simulator sent far more messages "
                                "than the server takes (a flood).") +
                        kGoesOn,
                    kRefusedTitle, false};
        case PendingAdmissions::kRefusalReason:
            return {"too many connections from this address",
                    std::string("The server refused the connection: too many connections from this machine's "
                                "address are waiting for their login.") +
                        kGoesOn,
                    kRefusedTitle, false};
        case CMazeServer::kRejectBadName:
            return {"a player name with control characters",
                    std::string("Cannot Connect - The server refused your player name: it holds control "
                                "characters. Choose another name in the join dialog when you start Volantis again.") +
                        kGoesOn,
                    kRefusedTitle};
        default: break;
    }
    const std::string number = std::to_string(reason);
    // An unlisted reason also keeps sameOnRetry true. If 900 has no case, the cause is "reason
    // 900" and the message names the same number, so the log and the message box can be matched.
    return {"reason " + number, "The server ended the connection (reason " + number + ")." + kGoesOn, kRefusedTitle};
}
