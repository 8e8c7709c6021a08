#include "net/pending_admissions.h"

bool PendingAdmissions::Open(uint32_t connection, uint32_t address) {
    Release(connection);
    int& pending = pendingFrom_[address];
    if (pending >= kMaxPerAddress) return false;
    ++pending;
    addressOf_[connection] = address;
    return true;
}

void PendingAdmissions::Release(uint32_t connection) {
    const auto it = addressOf_.find(connection);
    if (it == addressOf_.end()) return;
    const auto count = pendingFrom_.find(it->second);
    if (count != pendingFrom_.end() && --count->second <= 0) pendingFrom_.erase(count);
    addressOf_.erase(it);
}

void PendingAdmissions::Clear() {
    addressOf_.clear();
    pendingFrom_.clear();
}

int PendingAdmissions::PendingFrom(uint32_t address) const {
    const auto it = pendingFrom_.find(address);
    return it == pendingFrom_.end() ? 0 : it->second;
}
