#pragma once
// Connections that have not been admitted yet, counted by the address they come from. One
// address holds at most kMaxPerAddress of them: a machine that opens connection after
// connection (or keeps reopening the ones the server closes) cannot take every place, and
// a pilot from another address still gets in. A connection stops counting once it is
// admitted or has ended. Not thread-safe: its owner locks.
//
// Where waiting connections hold the room a newcomer needs (the network host's connections,
// the server's records), one of them gives way (ConnectionGivingWay): one from the address
// that holds the most, and only to a newcomer from an address that holds fewer. A pilot's
// connection, alone at its address, never gives way; a machine that keeps reconnecting
// makes room for the pilot out of its own connections wherever one of its addresses holds
// two.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// A connection waiting for its admission, as the choice of the one that gives way sees it.
struct WaitingConnection {
    uint32_t connection = 0;
    uint32_t address = 0;  // IPv4, as the network host gives it
    uint64_t since = 0;    // when it came, in any increasing count: smaller has waited longer
};

// The waiting connection that gives way to a newcomer from newcomerAddress: the
// longest-waiting one of the address that holds the most waiting connections, when that
// address holds more than the newcomer's would with the newcomer (where several hold as
// many, the one whose connection has waited longest); nullopt otherwise: there is no room
// for the newcomer. So an address never loses a connection to one of its own, nor to one
// that would only swap the counts, and the only waiting connection of an address never
// gives way.
std::optional<uint32_t> ConnectionGivingWay(const std::vector<WaitingConnection>& waiting, uint32_t newcomerAddress);

class PendingAdmissions {
public:
    // Connections not yet admitted that one address may hold.
    static constexpr int kMaxPerAddress = 2;
    // The disconnect value a connection refused for its address sees: one over its address's
    // limit, or one that gave way to a newcomer because its address held the most
    // connections waiting (the server's other refusal reasons are CMazeServer's kReject...
    // values).
    static constexpr uint32_t kRefusalReason = 6;

    // Counts the connection against its address (IPv4, as the network host gives it); false,
    // and not counted, when the address already holds kMaxPerAddress. A connection id that
    // is still counted is counted afresh.
    bool Open(uint32_t connection, uint32_t address);
    // The connection was admitted or has ended: it no longer counts (unknown ids are ignored).
    void Release(uint32_t connection);
    void Clear();

    int PendingFrom(uint32_t address) const;
    size_t Pending() const { return waiting_.size(); }
    // The address of a counted connection, 0 when it is not counted.
    uint32_t AddressOf(uint32_t connection) const;
    // The counted connection that gives way to a newcomer from the address (ConnectionGivingWay).
    std::optional<uint32_t> GivingWay(uint32_t newcomerAddress) const;

private:
    struct Waiting {
        uint32_t address = 0;
        uint64_t since = 0;
    };
    std::unordered_map<uint32_t, Waiting> waiting_;  // by connection
    std::unordered_map<uint32_t, int> pendingFrom_;  // by address, never 0
    uint64_t opened_ = 0;
};
