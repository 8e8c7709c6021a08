// The program's flight recorder: the open recording with its hooks, and the playback
// frames drawn from it into the real scene.

#include "app/recording/flight_recording.h"
#include "app/recording/playback_frame.h"
#include "app/scene_adapter.h"
#include "app/services.h"
#include "expr/error_report.h"

#include <unistd.h>

namespace {

// Passes the application's calls on to a single FlightRecording, so one object serves recording
// and playback in turn. The pacer and the notices belong to playback alone.
class RecordingService final : public FlightRecorder {
public:
    bool StartRecording(const std::string& path, const RecordedScene& scene) override {
        return recording_.StartRecording(path, scene);
    }
    // Error number 0 becomes an empty text, which CheckRecordingWrites relies on to tell a running
    // recording from a failed one.
    std::string RecordingError() const override {
        const int error = recording_.WriteError();
        if (error == 0) return {};
        std::string text;
        SystemErrorText(error, text);
        return text;
    }
    bool StartPlayback(const std::string& path) override {
        // Pacer and notices are renewed for each playback, so nothing of an earlier one carries
        // over into its timing or messages.
        pacer_ = MakeRealTimePacer();
        notices_ = {};
        return recording_.StartPlayback(path);
    }
    int PlaybackFrame(SimScene& scene, Device& device) override {
        auto* adapter = dynamic_cast<SceneAdapter*>(&scene);
        // Frames can be drawn only into the scene inside a SceneAdapter; with another kind of
        // SimScene the playback counts as ended.
        if (!adapter) return kPlaybackEnded;
        // A scene header read ahead past a session's aircraft is next.
        if (recording_.HeaderNext()) return kPlaybackHeaderNext;
        // The leading :: is needed: the plain name would find this member function instead of the
        // free one.
        return ::PlaybackFrame(adapter->Inner(), device, recording_.File(), pacer_, notices_);
    }
    bool ReadSceneHeader(RecordedScene& scene) override { return recording_.ReadHeader(scene); }
    void CloseRecording() override { recording_.Close(); }
    void WriteSceneHeader(const RecordedScene& scene) override { recording_.WriteHeader(scene); }
    // Removes the file by name from the current folder; the result is ignored, so a file that is
    // already gone does no harm.
    void DeleteWorkFile() override { ::unlink(kRecordingWorkFile); }

private:
    FlightRecording recording_;
    PlaybackPacer pacer_ = MakeRealTimePacer();
    PlaybackNotices notices_;
};

}  // namespace

std::unique_ptr<FlightRecorder> MakeFlightRecorder() { return std::make_unique<RecordingService>(); }
