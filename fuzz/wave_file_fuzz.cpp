// The wave reader on arbitrary bytes: it must refuse or read, and what it read must be
// consistent with the file.

#include "platform/audio/wave_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveSound sound;
    const int32_t result = ParseWaveFile(std::span<const uint8_t>(data, size), sound);
    if (result == kWaveOk) {
        if (sound.data.size() > size) std::abort();
        if (sound.format.extra.size() != sound.format.extraSize) std::abort();
        if (sound.format.formatTag == WaveFormat::kPcm && sound.format.extraSize != 0) std::abort();
    } else if (!sound.data.empty() || sound.format.formatTag != 0) {
        std::abort();  // a failure leaves nothing behind
    }
    return 0;
}
