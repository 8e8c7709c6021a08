// Interface configuration files of arbitrary text: the twelve standard channels and the
// channels named by the file's own sections are reloaded from it, then every channel is
// read (keys held, the clock moving, device tables holding odd values, calibrated and
// uncalibrated). Checks: every value read is finite; a channel saved to a fresh file and
// reloaded from it saves the same bytes again.

#include "expr/globals.h"
#include "fuzz/fuzz_folder.h"
#include "input/channels.h"
#include "input/input_var.h"
#include "input/interface_config.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

const char* const kStandardNames[] = {"_Throttle", "_Aileron", "_Elevator", "_Rudder", "_Retract", "_Aux1",
                                      "_Aux2",     "_Aux3",    "_Aux4",     "_Aux5",   "_Aux6",    "_Aux7"};

double fakeNow = 1.0;
double FakeClock() { return fakeNow += 0.0137; }

// Section names in the text (at most a few), as a model's input names could be.
std::vector<std::string> SectionNames(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (names.size() < 4 && (at = text.find('[', at)) != std::string::npos) {
        const size_t close = text.find_first_of("]\r\n", at + 1);
        if (close == std::string::npos) break;
        if (text[close] == ']') names.push_back(text.substr(at + 1, close - at - 1));
        at = close;
    }
    return names;
}

void Check(ObjCalcInputVar& channel) {
    const double value = channel.ReadValue();
    if (!std::isfinite(value)) {
        std::fprintf(stderr, "channel %s read %f\n", channel.Name().c_str(), value);
        std::abort();
    }
}

// Save to a fresh file, reload a twin from it, save the twin to another fresh file: the
// two files hold the same bytes.
void CheckRoundTrip(const ObjCalcInputVar& channel) {
    const std::string first = FuzzFolder() + "/first.int";
    const std::string second = FuzzFolder() + "/second.int";
    std::remove(first.c_str());
    std::remove(second.c_str());
    FlushProfileCache();
    InterfaceConfigPath = first;
    channel.Save();
    ObjCalcInputVar twin(channel.Name(), channel.ID);
    InterfaceConfigPath = second;
    twin.Save();
    std::string a, b;
    if (!ReadWholeFile(first, a) || !ReadWholeFile(second, b) || a != b) {
        std::fprintf(stderr, "round trip of %s differs:\n%s\n---\n%s\n", channel.Name().c_str(), a.c_str(), b.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetKeyboardClockSource(&FakeClock);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = WriteFuzzFile("fuzz.int", text);
    FlushProfileCache();
    InterfaceConfigPath = path;
    RecordingState = 0;

    // Device tables: ordinary values and a few that no device writes.
    const float odd[] = {0.0f, 0.5f, 1.0f, -3.0f, 7.5f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    uint32_t seed = static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i) seed = seed * 31u + data[i];
    for (int i = 0; i < kTransmitterChannelCount; ++i) TransmitterChannels[i].store(odd[(seed + i) % 8]);
    for (int i = 0; i < kJoystickChannelCount; ++i) JoystickChannels[i].store(odd[(seed + 3 * i) % 8]);
    for (int i = 0; i < kMicrophoneChannelCount; ++i) MicrophoneChannels[i].store(odd[(seed + 5 * i) % 8]);
    for (int key = 0; key < 256; ++key) KeyStates[key] = ((seed >> (key % 8)) & 1) ? 2 : 0;

    std::vector<ObjCalcInputVar> channels;
    for (int i = 0; i < 12; ++i) channels.emplace_back(kStandardNames[i], i + 1);
    for (const std::string& name : SectionNames(text)) channels.emplace_back(name, 1);

    for (auto& channel : channels) {
        for (int read = 0; read < 3; ++read) Check(channel);
        (void)channel.GetLabel();
        channel.BeginCalibration();
        channel.SampleCalibration();
        channel.Calibrated = 1;
        Check(channel);
        channel.Reversed = !channel.Reversed;
        Check(channel);
        channel.ResetToDefault();
        Check(channel);
    }

    // One channel in every fourth input, as the file left it, saved and reloaded (file
    // writes are synced to disk: the round trip is the slow part).
    if (seed % 4 == 0) {
        ObjCalcInputVar& channel = channels[(seed / 4) % 12];
        InterfaceConfigPath = path;
        channel.Reload();
        CheckRoundTrip(channel);
    }
    InterfaceConfigPath.clear();
    for (int& key : KeyStates) key = 0;
    return 0;
}
