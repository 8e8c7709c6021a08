#pragma once
// Connections that have not been admitted yet, counted by the address they come from. One
// address holds at most kMaxPerAddress of them: a machine that opens connection after
// connection (or keeps reopening the ones the server closes) cannot take every place, and
// a pilot from another address still gets in. A connection stops counting once it is
// admitted or has ended. Not thread-safe: its owner locks.
//
// Where waiting connections hold the room a newcomer needs (the network host's
// connections), one of them gives way (ConnectionGivingWay): one from the address that
// holds the most, when it holds more than the newcomer's would; failing that, one that has
// waited longer than a pilot takes to log in (kPilotLoginSeconds), from an address that
// holds as many as the newcomer's would. A pilot logs in long before that, so its
// connection never gives way; a machine that keeps reconnecting makes room for the pilot
// out of its own connections wherever one of its addresses holds two, and out of any that
// has waited that long when it is spread over many addresses.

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
    bool outlivedLogin = false;  // it has waited longer than a pilot takes to log in
};

// The waiting connection that gives way to a newcomer from newcomerAddress, nullopt when
// none does (there is no room for the newcomer). One may give way when its address holds
// more than the newcomer's would hold with the newcomer, or when it has outlived a pilot's
// login and its address holds as many as the newcomer's would. Of those that may, the one
// of the address holding the most gives way, and of that address's (or where several hold
// as many, of theirs) the longest-waiting. So an address never loses a connection to one of
// its own, nor to one that would only swap the counts; the only waiting connection of an
// address gives way only once it has outlived a pilot's login, and only to a newcomer from
// an address that holds none.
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
    // A pilot's client logs in as soon as its connection is made (its upkeep takes the
    // connection up within half a second): a connection that has waited longer than this
    // without logging in may give way to a newcomer whatever its address holds.
    static constexpr double kPilotLoginSeconds = 2.0;

    // Counts the connection against its address (IPv4, as the network host gives it) from
    // now (seconds, any clock); false, and not counted, when the address already holds
    // kMaxPerAddress. A connection id that is still counted is counted afresh.
    bool Open(uint32_t connection, uint32_t address, double now = 0.0);
    // The connection was admitted or has ended: it no longer counts (unknown ids are ignored).
    void Release(uint32_t connection);
    void Clear();

    int PendingFrom(uint32_t address) const;
    size_t Pending() const { return waiting_.size(); }
    // The address of a counted connection, 0 when it is not counted.
    uint32_t AddressOf(uint32_t connection) const;
    // The counted connection that gives way to a newcomer from the address at now, on the
    // clock Open was given (ConnectionGivingWay).
    std::optional<uint32_t> GivingWay(uint32_t newcomerAddress, double now = 0.0) const;

private:
    struct Waiting {
        uint32_t address = 0;
        uint64_t since = 0;
        double openedAt = 0.0;
    };
    std::unordered_map<uint32_t, Waiting> waiting_;  // by connection
    std::unordered_map<uint32_t, int> pendingFrom_;  // by address, never 0
    uint64_t opened_ = 0;
};
