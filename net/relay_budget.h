#pragma once
// What one participant may have relayed: a token bucket of messages and bytes, filled at
// kMessageBudget messages and kByteBudget bytes per update interval up to an allowance of
// kBurstIntervals intervals. A message passes when the bucket holds one more message and its
// bytes; otherwise it is dropped. The dropped messages and bytes go into a second bucket,
// kRemovalFactor budgets deep and drained at that many budgets per interval: a participant
// that overflows it sends far over its budget, longer than a burst, and is removed.
//
// Time is the server's clock when it handles a packet. A pilot's sends come at a steady pace,
// so bursts that land close together (jitter) pass within the allowance. When the server
// itself did not run for a while (its process stopped or starved), what each participant sent
// meanwhile arrives at once: Credit gives back that time at the pace the participant kept
// before (never more than its budget), for a while, so such a backlog passes too.
//
// A plain value, one per participant record; not thread-safe (its server's lock guards it).

#include <cstddef>

class RelayBudget {
public:
    static constexpr int kMessageBudget = 256;   // messages per update interval
    static constexpr int kByteBudget = 16384;    // bytes per update interval
    static constexpr int kBurstIntervals = 4;    // the allowance: budgets the bucket holds
    static constexpr int kRemovalFactor = 8;     // the drops that remove: budgets, and per interval
    // The pace kept before a stall is measured over about this many intervals.
    static constexpr double kPaceIntervals = 4.0;
    // A credit is the stalled time at 1.5 times the pace kept before, for at most this long
    // a stall; what is left of it after kCreditSeconds is forgotten.
    static constexpr double kCreditMargin = 1.5;
    static constexpr double kMaxStallSeconds = 30.0;
    static constexpr double kCreditSeconds = 5.0;

    enum class Verdict { Pass, Drop, Remove };

    // A full allowance at now, nothing dropped, no pace.
    void Start(double now);
    // One message of size bytes at now, with the update interval of intervalSeconds.
    Verdict Charge(double now, double intervalSeconds, size_t bytes);
    // The server did not run for stalledSeconds up to now.
    void Credit(double now, double intervalSeconds, double stalledSeconds);

    // For tests: what the bucket holds now (before the next charge fills it).
    double Messages() const { return messages_; }
    double Bytes() const { return bytes_; }

private:
    void Fill(double now, double intervalSeconds);

    double last_ = 0.0;
    double messages_ = kBurstIntervals * static_cast<double>(kMessageBudget);
    double bytes_ = kBurstIntervals * static_cast<double>(kByteBudget);
    // The credit of the last stall, above the allowance, until creditUntil_.
    double creditMessages_ = 0.0;
    double creditBytes_ = 0.0;
    double creditUntil_ = 0.0;
    // Dropped messages and bytes not yet drained.
    double droppedMessages_ = 0.0;
    double droppedBytes_ = 0.0;
    // The pace of passed messages and bytes per interval (a moving average).
    double paceMessages_ = 0.0;
    double paceBytes_ = 0.0;
};
