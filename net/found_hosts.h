#pragma once
// The session servers that answered the running host search: written by the network
// thread, read by the main thread, every access under one lock. At most kMaxFoundHosts
// instances per search (once full, answers are dropped); a later answer of a recorded
// instance replaces its address.

#include "net/host_search_datagram.h"
#include "platform/network/net_address.h"

#include <cstddef>
#include <mutex>
#include <vector>

struct FoundHost {
    SessionGuid instance {};
    NetAddress address;
};

class FoundHosts {
public:
    static constexpr size_t kMaxFoundHosts = 256;

    // False when the table is full (the answer is dropped).
    bool Add(const SessionGuid& instance, const NetAddress& address);
    void Clear();
    size_t Count() const;
    // False when index is not below the count.
    bool Get(size_t index, FoundHost& host) const;

private:
    mutable std::mutex mutex_;
    std::vector<FoundHost> hosts_;
};
