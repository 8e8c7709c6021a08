// A recording of arbitrary bytes: opened for playback, then played frame by frame into an
// unloaded scene on the recording device (headers are read as the application reads them),
// and finally read entry by entry to its end.

#include "app/recording/playback_frame.h"
#include "app/recording/rec_file.h"
#include "expr/globals.h"
#include "fuzz/fuzz_folder.h"
#include "input/control_channels.h"
#include "platform/render/recording_device.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/scene.h"

#include <cstdint>
#include <string_view>

namespace {

class QuietSink final : public MessageSink {
public:
    void Show(std::string_view, std::string_view) override {}
};

struct Setup {
    Setup() {
        SetMessageSink(&sink);
        for (int i = 0; i < kStandardChannelCount; ++i)
            ControlChannels[i] = std::make_shared<ObjCalcInputVar>("_Fuzz" + std::to_string(i), i + 1);
    }
    QuietSink sink;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    const std::string path =
        WriteFuzzFile("input.rec", std::string_view(reinterpret_cast<const char*>(data), size));

    RecordingState = 2;
    RecordingClock = 0.0;
    {
        Scene scene(FuzzFolder() + "/none.sce");
        RecordingDevice device(64, 64);
        PlaybackPacer pacer;
        double now = 0.0;
        pacer.now = [&now] { return now += 0.01; };
        pacer.sleep = [](int milliseconds) {
            if (milliseconds < 0 || milliseconds > kLongestPlaybackWait) std::abort();
        };
        RecFile file(path);
        file.OpenForPlayback();
        if (file.PeekType() == kRecMainHeader) file.ReadNext();
        for (size_t frame = 0; frame <= size; ++frame) {
            const int result = PlaybackFrame(scene, device, &file, pacer);
            if (result == kPlaybackEnded) break;
            if (result == kPlaybackHeaderNext && !file.ReadNext()) break;
        }
        while (file.ReadNext()) {
        }
    }
    RecordingState = 0;
    return 0;
}
