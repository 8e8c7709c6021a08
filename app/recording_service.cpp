// The program's flight recorder: the open recording with its hooks, and the playback
// frames drawn from it into the real scene.

#include "app/recording/flight_recording.h"
#include "app/recording/playback_frame.h"
#include "app/scene_adapter.h"
#include "app/services.h"
#include "expr/error_report.h"

#include <unistd.h>

namespace {

class RecordingService final : public FlightRecorder {
public:
    bool StartRecording(const std::string& path, const std::string& scenePath, const std::string& modelPath) override {
        return recording_.StartRecording(path, scenePath, modelPath);
    }
    std::string RecordingError() const override {
        const int error = recording_.WriteError();
        if (error == 0) return {};
        std::string text;
        SystemErrorText(error, text);
        return text;
    }
    bool StartPlayback(const std::string& path) override {
        pacer_ = MakeRealTimePacer();
        notices_ = {};
        return recording_.StartPlayback(path);
    }
    int PlaybackFrame(SimScene& scene, Device& device) override {
        auto* adapter = dynamic_cast<SceneAdapter*>(&scene);
        if (!adapter) return kPlaybackEnded;
        return ::PlaybackFrame(adapter->Inner(), device, recording_.File(), pacer_, notices_);
    }
    bool ReadSceneHeader(std::string& scenePath, std::string& modelPath) override {
        RecFile* file = recording_.File();
        if (!file || file->PeekType() != kRecHeader) return false;
        std::unique_ptr<RecEntry> entry = file->ReadNext();
        if (!entry) return false;
        const auto& header = static_cast<const RecHeader&>(*entry);
        scenePath = header.scenePath;
        modelPath = header.modelPath;
        return true;
    }
    void CloseRecording() override { recording_.Close(); }
    void WriteSceneHeader(const std::string& scenePath, const std::string& modelPath) override {
        recording_.WriteHeader(scenePath, modelPath);
    }
    void DeleteWorkFile() override { ::unlink(kRecordingWorkFile); }

private:
    FlightRecording recording_;
    PlaybackPacer pacer_ = MakeRealTimePacer();
    PlaybackNotices notices_;
};

}  // namespace

std::unique_ptr<FlightRecorder> MakeFlightRecorder() { return std::make_unique<RecordingService>(); }
