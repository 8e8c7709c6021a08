#pragma once
// The network session the program runs: the multiplayer client (installed as the flown
// model's sender), its log, the in-process server with its connectors, the received-packet
// queue that the main thread drains, and the connection to a server program under them.
// While no server is reached the client is wired to the in-process server as participant 2
// and flies alone through the same login and relay path as online.

#include "app/session/net_connection.h"
#include "app/session/net_session.h"
#include "net/client_log.h"
#include "net/in_process_connectors.h"
#include "net/maze_server.h"
#include "net/packet_queue.h"
#include "net/volantis_client.h"

#include <functional>
#include <memory>

class ClientNetSession final : public NetSession {
public:
    // Makes the connection to server programs; it pushes what it receives into the queue
    // and logs into the log. Null (or a null result) gives NoNetConnection. The queue is
    // shared with the in-process server: the connection's Deliver drains both.
    using ConnectionFactory = std::function<std::unique_ptr<NetConnection>(PacketQueue&, ClientLog&)>;
    explicit ClientNetSession(ConnectionFactory makeConnection = nullptr);
    ~ClientNetSession() override;

    void StartLog() override;
    void StopLog() override;
    void LogLine(int level, const std::string& text) override;
    float UpdateLogTimestamp() override;
    void OpenLogFile() override;

    bool Init() override { return connection_->Init(); }
    void Shutdown() override { connection_->Shutdown(); }
    bool SessionLost() const override { return connection_->SessionLost(); }
    int LostReason() const override { return connection_->LostReason(); }
    bool StartHostSearch(const NetSettings& settings) override { return connection_->StartHostSearch(settings); }
    void CancelHostSearch() override { connection_->CancelHostSearch(); }
    bool ConnectToFoundHost() override;
    uint32_t TakeAttemptRefusal() override { return connection_->TakeAttemptRefusal(); }
    std::string StatsText() override { return connection_->StatsText(); }
    bool DisconnectRequested() const override { return client_.DisconnectRequested(); }
    void ClearDisconnectRequest() override { client_.ClearDisconnectRequest(); }
    bool LoginAnswered() const override { return client_.Admitted(); }

    void ResetClient() override { client_.Reset(); }
    void ClearThings() override { client_.ClearThings(); }
    void DropAllThings() override { client_.DropAllThings(); }

    void SetupLocalServer() override { localServer_.Setup(); }
    void ConnectLocalServer() override;

    void SendInputState(int32_t leftX, int32_t leftY, int32_t rightX, int32_t rightY) override;
    void SetEvents(SessionEvents* events) override { client_.SetEvents(events); }
    void DeliverReceived() override { connection_->Deliver(); }
    VolantisClient* SessionClient() override { return &client_; }

    VolantisClient& Client() { return client_; }
    CMazeServer& LocalServer() { return localServer_; }
    ClientLog& Log() { return log_; }
    NetConnection& Connection() { return *connection_; }
    PacketQueue& Received() { return received_; }

private:
    // Before each connect attempt to a found host.
    void PrepareConnect();

    ClientLog log_;
    PacketQueue received_;
    VolantisClient client_;
    CMazeServer localServer_;
    CDummyConnectorServer serverConnector_;
    CDummyConnectorClient clientConnector_;
    std::unique_ptr<NetConnection> connection_;
};
