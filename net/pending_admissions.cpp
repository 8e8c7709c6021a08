/*
 * Counts the connections waiting for admission by address and picks which of them may give way to
 * a newcomer. Open and Release change the waiting list and the counts per address together, so the
 * two agree.
 */
#include "net/pending_admissions.h"

std::optional<uint32_t> ConnectionGivingWay(const std::vector<WaitingConnection>& waiting, uint32_t newcomerAddress) {
    std::unordered_map<uint32_t, int> held;
    for (const WaitingConnection& w : waiting) ++held[w.address];
    const auto own = held.find(newcomerAddress);
    const int newcomerWouldHold = (own == held.end() ? 0 : own->second) + 1;
    const WaitingConnection* chosen = nullptr;
    int chosenHolds = 0;
    for (const WaitingConnection& w : waiting) {
        const int holds = held[w.address];
        // With a newcomer that would hold 2, an address holding 3 can lose a connection, one
        // holding 2 only a connection that outlived its login time, and one holding 1 none.
        const bool mayGiveWay = holds > newcomerWouldHold || (w.outlivedLogin && holds >= newcomerWouldHold);
        if (!mayGiveWay) continue;
        // The address holding the most loses first; on a tie the lowest since goes, which is the
        // earliest opened, as GivingWay passes the opening serial.
        if (chosen == nullptr || holds > chosenHolds || (holds == chosenHolds && w.since < chosen->since)) {
            chosen = &w;
            chosenHolds = holds;
        }
    }
    if (chosen == nullptr) return std::nullopt;
    return chosen->connection;
}

bool PendingAdmissions::Open(uint32_t connection, uint32_t address, double now) {
    // An id opened again first gives back its old count, or the address would be charged twice for
    // one connection.
    Release(connection);
    int& pending = pendingFrom_[address];
    if (pending >= kMaxPerAddress) return false;
    ++pending;
    waiting_[connection] = Waiting {address, ++opened_, now};
    return true;
}

void PendingAdmissions::Release(uint32_t connection) {
    const auto it = waiting_.find(connection);
    if (it == waiting_.end()) return;
    const auto count = pendingFrom_.find(it->second.address);
    // An address leaves the map with its last connection, so the map does not grow with addresses
    // no longer waiting.
    if (count != pendingFrom_.end() && --count->second <= 0) pendingFrom_.erase(count);
    waiting_.erase(it);
}

void PendingAdmissions::Clear() {
    waiting_.clear();
    pendingFrom_.clear();
}

int PendingAdmissions::PendingFrom(uint32_t address) const {
    const auto it = pendingFrom_.find(address);
    return it == pendingFrom_.end() ? 0 : it->second;
}

uint32_t PendingAdmissions::AddressOf(uint32_t connection) const {
    const auto it = waiting_.find(connection);
    return it == waiting_.end() ? 0 : it->second.address;
}

std::optional<uint32_t> PendingAdmissions::GivingWay(uint32_t newcomerAddress, double now) const {
    std::vector<WaitingConnection> waiting;
    waiting.reserve(waiting_.size());
    for (const auto& [connection, w] : waiting_)
        waiting.push_back({connection, w.address, w.since, now - w.openedAt > kPilotLoginSeconds});
    return ConnectionGivingWay(waiting, newcomerAddress);
}
