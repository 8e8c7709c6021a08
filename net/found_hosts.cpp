/*
 * Keeps the address of each server that answered a host search, one entry per instance.
 */
#include "net/found_hosts.h"

bool FoundHosts::Add(const SessionGuid& instance, const NetAddress& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hosts_.size() >= kMaxFoundHosts) return false;
    for (FoundHost& host : hosts_) {
        if (host.instance == instance) {
            host.address = address;
            return true;
        }
    }
    hosts_.push_back(FoundHost {instance, address});
    return true;
}

void FoundHosts::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    hosts_.clear();
}

size_t FoundHosts::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hosts_.size();
}

// The entry is copied out under the lock, so the caller holds no reference into a vector that Add
// may move.
bool FoundHosts::Get(size_t index, FoundHost& host) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= hosts_.size()) return false;
    host = hosts_[index];
    return true;
}
