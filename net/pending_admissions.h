#pragma once
// Connections that have not been admitted yet, counted by the address they come from. One
// address holds at most kMaxPerAddress of them: a machine that opens connection after
// connection (or keeps reopening the ones the server closes) cannot take every place, and
// a pilot from another address still gets in. A connection stops counting once it is
// admitted or has ended. Not thread-safe: its owner locks.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class PendingAdmissions {
public:
    // Connections not yet admitted that one address may hold.
    static constexpr int kMaxPerAddress = 2;
    // The disconnect value a connection refused for its address sees (the server's other
    // refusal reasons are CMazeServer's kReject... values).
    static constexpr uint32_t kRefusalReason = 6;

    // Counts the connection against its address (IPv4, as the network host gives it); false,
    // and not counted, when the address already holds kMaxPerAddress. A connection id that
    // is still counted is counted afresh.
    bool Open(uint32_t connection, uint32_t address);
    // The connection was admitted or has ended: it no longer counts (unknown ids are ignored).
    void Release(uint32_t connection);
    void Clear();

    int PendingFrom(uint32_t address) const;
    size_t Pending() const { return addressOf_.size(); }

private:
    std::unordered_map<uint32_t, uint32_t> addressOf_;  // by connection
    std::unordered_map<uint32_t, int> pendingFrom_;     // by address, never 0
};
