#pragma once
// The log lines of dropped packets, so that a flood of them cannot flood the log: the first
// drop after a quiet interval gets a line of its own at once; the drops that follow are
// counted, and the count of each interval becomes one line once the interval is over (the
// caller asks with TakeDue before each Count, and now and then). A sustained flood so writes
// one line per interval.
//
// A plain value; not thread-safe.

class DropTally {
public:
    // One drop at now. True when it gets a line of its own (it is then not counted).
    bool Count(double now, double intervalSeconds);
    // The drops counted in an interval that is over at now, taken; 0 when none is due.
    int TakeDue(double now, double intervalSeconds);
    // Every drop counted and not yet taken, due or not.
    int TakeAll();

private:
    bool any_ = false;     // a drop was seen
    double lastDrop_ = 0.0;
    double start_ = 0.0;   // the first counted drop of the interval
    int counted_ = 0;
};
