#include "app/session/client_net_session.h"

#include "app/globals.h"

namespace {

// The in-process server knows the local player by this id.
constexpr uint32_t kLocalParticipant = 2;

}  // namespace

ClientNetSession::ClientNetSession(ConnectionFactory makeConnection)
    : client_(&log_), localServer_(&log_) {
    if (makeConnection) connection_ = makeConnection(received_, log_);
    if (!connection_) connection_ = std::make_unique<NoNetConnection>(received_);
    connection_->Attach(&client_, [this] { PrepareConnect(); });
    client_.Install();
}

ClientNetSession::~ClientNetSession() {
    client_.SetOutbound(nullptr);
    connection_.reset();
    log_.StopWriter();
}

void ClientNetSession::StartLog() { log_.StartWriter(); }
void ClientNetSession::StopLog() { log_.StopWriter(); }
void ClientNetSession::LogLine(int level, const std::string& text) { log_.LogLine(level, "%s", text.c_str()); }
float ClientNetSession::UpdateLogTimestamp() { return log_.UpdateTimestamp(); }
void ClientNetSession::OpenLogFile() { log_.OpenFile(ClientLog::UserTempFolder()); }

void ClientNetSession::PrepareConnect() {
    client_.ClearThings();
    // The aircraft flown before belongs to the session it was chosen in. The scene stays as
    // it is: an attempt puts nothing into it, and a server that admits the client replaces
    // it with the session's, so a refused pilot flies on undisturbed.
    client_.ForgetOwnAircraft();
    // What the in-process server left unread is not the new session's; the attempt's own
    // packets arrive after this.
    received_.Clear();
    client_.SetLogin(JoiningPlayerName, JoiningPlayerPassword);
    client_.SetOutbound(connection_->Outbound());
}

bool ClientNetSession::ConnectToFoundHost() {
    // The server's first packets may already wait in the queue: they are the session's.
    return connection_->ConnectToFoundHost();
}

void ClientNetSession::ConnectLocalServer() {
    // What the previous session left unread belongs to it.
    received_.Clear();
    clientConnector_.SetServer(&localServer_);
    client_.SetOutbound(&clientConnector_);
    serverConnector_.SetClientQueue(&received_);
    localServer_.SetOutbound(&serverConnector_);
    clientConnector_.SetParticipantId(kLocalParticipant);
    localServer_.SetFlyerPassword(JoiningPlayerPassword);
    localServer_.SetAcceptAnyVersion(OfflineMode != 0);
    client_.SetLogin(JoiningPlayerName, JoiningPlayerPassword);
    localServer_.PlayerConnected(kLocalParticipant);
}

void ClientNetSession::SendInputState(int32_t leftX, int32_t leftY, int32_t rightX, int32_t rightY) {
    const int32_t sticks[4] = {leftX, leftY, rightX, rightY};
    client_.SendInputState(sticks);
}
