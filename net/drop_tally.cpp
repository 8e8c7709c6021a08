#include "net/drop_tally.h"

namespace {

// now lies in the interval that began at start (a clock that went back ends it).
bool Within(double now, double start, double intervalSeconds) { return now >= start && now - start < intervalSeconds; }

}  // namespace

bool DropTally::Count(double now, double intervalSeconds) {
    const bool firstOfRun = !any_ || !Within(now, lastDrop_, intervalSeconds);
    any_ = true;
    lastDrop_ = now;
    if (firstOfRun && counted_ == 0) return true;
    if (counted_ == 0) start_ = now;
    ++counted_;
    return false;
}

int DropTally::TakeDue(double now, double intervalSeconds) {
    if (counted_ == 0 || Within(now, start_, intervalSeconds)) return 0;
    return TakeAll();
}

int DropTally::TakeAll() {
    const int counted = counted_;
    counted_ = 0;
    return counted;
}
