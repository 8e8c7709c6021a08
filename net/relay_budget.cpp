/*
 * Decides for each message whether a participant may have it relayed. Charge and Credit both call
 * Fill first to bring the buckets, drops and pace up to now, so the order of calls is the order of
 * time. Charge then spends or records a drop, while Credit turns the pace measured by earlier
 * charges into extra room after a stall.
 */
#include "net/relay_budget.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMessageDepth = RelayBudget::kBurstIntervals * static_cast<double>(RelayBudget::kMessageBudget);
constexpr double kByteDepth = RelayBudget::kBurstIntervals * static_cast<double>(RelayBudget::kByteBudget);
constexpr double kRemovalMessages = RelayBudget::kRemovalFactor * static_cast<double>(RelayBudget::kMessageBudget);
constexpr double kRemovalBytes = RelayBudget::kRemovalFactor * static_cast<double>(RelayBudget::kByteBudget);

double Intervals(double seconds, double intervalSeconds) {
    // The negated test also catches NaN. An interval of zero or less counts as a millisecond,
    // which avoids dividing by zero.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return 0.0;
    return seconds / (intervalSeconds > 0.0 ? intervalSeconds : 0.001);
}

// Takes amount from the credit first (it runs out), the rest from the bucket.
void Spend(double& credit, double& bucket, double amount) {
    const double fromCredit = std::min(credit, amount);
    credit -= fromCredit;
    bucket -= amount - fromCredit;
}

}  // namespace

void RelayBudget::Start(double now) {
    *this = RelayBudget {};
    last_ = now;
}

// A quarter of an interval adds 64 messages and 4096 bytes, and drains 512 dropped messages.
void RelayBudget::Fill(double now, double intervalSeconds) {
    // A clock that went back gives nothing; the next interval counts from now.
    const double intervals = Intervals(now - last_, intervalSeconds);
    last_ = now;
    messages_ = std::min(kMessageDepth, messages_ + kMessageBudget * intervals);
    bytes_ = std::min(kByteDepth, bytes_ + kByteBudget * intervals);
    droppedMessages_ = std::max(0.0, droppedMessages_ - kRemovalMessages * intervals);
    droppedBytes_ = std::max(0.0, droppedBytes_ - kRemovalBytes * intervals);
    const double decay = std::exp(-intervals / kPaceIntervals);
    paceMessages_ *= decay;
    paceBytes_ *= decay;
    // The second test drops a credit when the clock has gone back to before it was given;
    // otherwise it could outlast its time.
    if (now > creditUntil_ || now < creditUntil_ - kCreditSeconds) creditMessages_ = creditBytes_ = 0.0;
}

RelayBudget::Verdict RelayBudget::Charge(double now, double intervalSeconds, size_t bytes) {
    Fill(now, intervalSeconds);
    const double size = static_cast<double>(bytes);
    // Both must suffice before either is spent, so a dropped message costs no allowance.
    if (messages_ + creditMessages_ >= 1.0 && bytes_ + creditBytes_ >= size) {
        Spend(creditMessages_, messages_, 1.0);
        Spend(creditBytes_, bytes_, size);
        paceMessages_ += 1.0 / kPaceIntervals;
        paceBytes_ += size / kPaceIntervals;
        return Verdict::Pass;
    }
    droppedMessages_ += 1.0;
    droppedBytes_ += size;
    // At one instant, with a full bucket and tiny messages, 1024 pass, 2048 are dropped and the
    // next one removes.
    if (droppedMessages_ > kRemovalMessages || droppedBytes_ > kRemovalBytes) return Verdict::Remove;
    return Verdict::Drop;
}

void RelayBudget::Credit(double now, double intervalSeconds, double stalledSeconds) {
    const double stalled = std::min(kMaxStallSeconds, std::max(0.0, stalledSeconds));
    // The pace as it stood when the stall began.
    const double idle = Intervals(now - stalled - last_, intervalSeconds);
    const double decay = std::exp(-idle / kPaceIntervals);
    const double intervals = Intervals(stalled, intervalSeconds);
    // A pace of 20 over a stall of 10 intervals gives 20 * 1.5 * 10 = 300 messages.
    const double messages = std::min(paceMessages_ * decay, static_cast<double>(kMessageBudget)) * kCreditMargin * intervals;
    const double bytes = std::min(paceBytes_ * decay, static_cast<double>(kByteBudget)) * kCreditMargin * intervals;
    Fill(now, intervalSeconds);
    // Added after Fill, which may have cleared an expired credit; one still running adds up.
    creditMessages_ += messages;
    creditBytes_ += bytes;
    creditUntil_ = now + kCreditSeconds;
}
