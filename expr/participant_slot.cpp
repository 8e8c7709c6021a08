#include "expr/participant_slot.h"

#include "platform/system/clock.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<double (*)()> clockSource {nullptr};

}  // namespace

double ParticipantClockSeconds() {
    double (*source)() = clockSource.load();
    const double seconds = source ? source() : ProgramClockSeconds();
    const double milliseconds = std::floor(seconds * 1000.0);
    return static_cast<double>(static_cast<float>(milliseconds) * 0.001f);
}

void SetParticipantClockSource(double (*source)()) { clockSource.store(source); }

RemotePose ExtrapolateRemotePose(ClientThing& slot, double now) {
    RemotePose pose {slot.position, slot.orientation};
    if (slot.updateCount < 2) return pose;
    // d: the time between the last two reports (the mean of the sender's and our own
    // measure); c: the time since the last one arrived. A frame drawn in the millisecond
    // the report arrived stands at the report and keeps the count.
    const double d = ((slot.senderTime - slot.previousSenderTime) + (slot.receiveTime - slot.previousReceiveTime)) / 2.0;
    const double c = now - slot.receiveTime;
    if (!(d > 0.0) || !(c >= 0.0)) {
        slot.updateCount = 0;
        return pose;
    }
    pose.orientation = QuaternionSlerp(slot.previousOrientation, slot.orientation, static_cast<float>((c + d) / d));
    const Vector3 velocity = (slot.position - slot.previousPosition) * static_cast<float>(1.0 / d);
    pose.position = slot.position + velocity * static_cast<float>(c);
    return pose;
}
