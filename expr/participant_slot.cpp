#include "expr/participant_slot.h"

#include "platform/system/clock.h"

#include <cmath>

namespace {

double (*clockSource)() = nullptr;

}  // namespace

double ParticipantClockSeconds() {
    const double seconds = clockSource ? clockSource() : ProgramClockSeconds();
    const double milliseconds = std::floor(seconds * 1000.0);
    return static_cast<double>(static_cast<float>(milliseconds) * 0.001f);
}

void SetParticipantClockSource(double (*source)()) { clockSource = source; }
