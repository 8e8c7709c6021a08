// A recording of arbitrary bytes: opened for playback, then played frame by frame on the
// recording device into a loaded scene whose models replace each other in their slots (two
// scene models bring children of one ModelNumber; every header loads the flown model into
// slot 0 again, as a played-back header does), so recorded numbers also name objects that
// are gone; a header is read with the session aircraft headers after it; finally the file is
// read entry by entry to its end.

#include "app/recording/flight_recording.h"
#include "app/recording/playback_frame.h"
#include "app/recording/rec_file.h"
#include "expr/globals.h"
#include "fuzz/fuzz_folder.h"
#include "input/control_channels.h"
#include "platform/render/recording_device.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "platform/system/ini.h"
#include "scene/object3d_maker.h"
#include "scene/scene.h"

#include <cstdint>
#include <cstdlib>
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
        InstallObject3DMaker();
        SetProgramFolder(FuzzFolder());
        scenePath = WriteFuzzFile("played.sce", "[Models]\nA\nB\n[A]\nFileName=a.3dm\n[B]\nFileName=b.3dm\n");
        for (const char* name : {"a", "b"})
            WriteFuzzFile(std::string(name) + ".3dm", std::string("[3DObjects]\nBody\n[Body]\nType=Box\n[Models]\nKid\n") +
                                                       "[Kid]\nFileName=" + name + "_kid.3dm\n");
        WriteFuzzFile("a_kid.3dm", "[Main]\nModelNumber=7\n[3DObjects]\nP\nQ\n[P]\nType=Box\n[Q]\nType=Sphere\n");
        WriteFuzzFile("b_kid.3dm", "[Main]\nModelNumber=7\n[3DObjects]\nR\n[R]\nType=Box\n");
        modelPath = WriteFuzzFile("flown.3dm", "[3DObjects]\nWing\nTail\n[Wing]\nType=Box\n[Tail]\nType=Box\n");
    }
    std::string scenePath, modelPath;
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
        Scene scene(setup.scenePath);
        scene.Load();
        scene.LoadMainModel(setup.modelPath);
        RecordingDevice device(64, 64);
        PlaybackPacer pacer;
        PlaybackNotices notices;
        double now = 0.0;
        pacer.now = [&now] { return now += 0.01; };
        pacer.sleep = [](int milliseconds) {
            if (milliseconds < 0 || milliseconds > kLongestPlaybackWait) std::abort();
        };
        // Opened as the play command opens it (a refused file stays open and plays nothing);
        // a header is read with the session aircraft that follow it.
        FlightRecording recording;
        recording.StartPlayback(path);
        RecFile& file = *recording.File();
        for (size_t frame = 0; frame <= size; ++frame) {
            const int result = recording.HeaderNext() ? static_cast<int>(kPlaybackHeaderNext)
                                                      : PlaybackFrame(scene, device, &file, pacer, notices);
            if (result == kPlaybackEnded) break;
            if (result != kPlaybackHeaderNext) continue;
            RecordedScene read;
            if (!recording.ReadHeader(read)) break;
            // Aircraft come only after a scene, and each names a file.
            if (read.scenePath.empty() && !read.aircraft.empty()) std::abort();
            for (const std::string& aircraft : read.aircraft)
                if (aircraft.empty()) std::abort();
            scene.LoadMainModel(setup.modelPath);
        }
        while (file.ReadNext()) {
        }
    }
    RecordingState = 0;
    return 0;
}
