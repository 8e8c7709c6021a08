/*
 * Stateless range tests and unit conversions for sound settings.
 */
#include "platform/audio/audio_device.h"

#include <cmath>

bool FrequencyAccepted(int32_t hertz) { return hertz == 0 || (hertz >= kMinFrequency && hertz <= kMaxFrequency); }

bool VolumeAccepted(int32_t millibels) { return millibels >= kMinVolume && millibels <= kMaxVolume; }

float GainFromMillibels(int32_t millibels) { return static_cast<float>(std::pow(10.0, millibels / 2000.0)); }

float PitchForFrequency(int32_t hertz, uint32_t sampleRate) {
    if (hertz <= 0 || sampleRate == 0) return 1.0f;
    // Dividing as doubles keeps the fraction: 11025 Hz for data at 22050 Hz gives 0.5, where
    // integer division would give 0.
    return static_cast<float>(static_cast<double>(hertz) / sampleRate);
}
