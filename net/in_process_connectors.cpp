/*
 * Passes packets between one client and the server in the same process: through a queue one way,
 * by direct call the other.
 */
#include "net/in_process_connectors.h"

#include "net/maze_server.h"

int CDummyConnectorServer::SendTo(uint32_t, const uint8_t* data, size_t size, bool, uint32_t) {
    if (queue_) queue_->Push(senderValue_, data, size);
    return 0;
}

int CDummyConnectorClient::Send(const uint8_t* data, size_t size, bool, uint32_t) {
    if (!server_) return 0;
    return server_->PacketReceivedInProcess(participantId_, data, size);
}
