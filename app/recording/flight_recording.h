#pragma once
// The one open recording of the program (a RecFile) and the hooks through which the
// drawing, the frame step and the sounds write to it. While a recording is open its hooks
// are installed as CurrentRecording, CurrentListenerRecorder and CurrentSoundRecorder;
// they write only while RecordingState is 1.

#include "app/recording/rec_file.h"
#include "app/recording/recorded_scene.h"
#include "model/sound.h"
#include "scene/scene_hooks.h"

#include <memory>
#include <string>

class FlightRecording final : public DrawRecorder, public ListenerRecorder, public SoundRecorder {
public:
    FlightRecording() = default;
    ~FlightRecording() override;
    FlightRecording(const FlightRecording&) = delete;
    FlightRecording& operator=(const FlightRecording&) = delete;

    // A new recording file (the open one closed first), opened for recording, its first
    // header naming the scene and flown model files ("" without a model) and a session's
    // aircraft. False when the file cannot be created or written (WriteError says why):
    // nothing is then open.
    bool StartRecording(const std::string& path, const RecordedScene& scene);
    // The system's error number of the first failed write of the open recording; 0 while
    // none failed (or none is open). The file then ends with its last whole frame.
    int WriteError() const { return file_ ? file_->WriteError() : lastStartError_; }
    // A new recording file (the open one closed first) opened for playback. True when it
    // begins with a main header, which is then read; a refused file stays open.
    bool StartPlayback(const std::string& path);
    // Closes the open recording, if any.
    void Close();

    RecFile* File() const { return file_.get(); }

    // The header entries of a scene: its scene and flown model files, then one for each of
    // a session's aircraft (up to the first empty name). False when one could not be made.
    bool WriteHeader(const RecordedScene& scene);
    // Playback: a header is next (one read ahead counts).
    bool HeaderNext() const;
    // Playback: reads the header that is next with the aircraft headers that follow it (a
    // further scene header is read ahead and kept for the next call). False when no header
    // is next or the file ends inside one.
    bool ReadHeader(RecordedScene& scene);

    bool RecordFrameHeader(const Matrix& viewMatrix, double clockSeconds) override;
    bool RecordMesh(const Matrix& world, int32_t recordNumber, uint8_t flag) override;
    bool RecordListener(const Vector3& front, const Vector3& position, const Vector3& velocity) override;
    bool RecordSound(int32_t soundIndex, const ReceivedSoundState& state) override;

private:
    // Makes the entry and writes it; false only when the entry could not be made (a file
    // that cannot be written fails silently).
    template <typename Entry, typename... Args>
    bool Put(Args&&... args);
    void Install();
    void Uninstall();

    std::unique_ptr<RecFile> file_;
    int lastStartError_ = 0;
    std::unique_ptr<RecEntry> aheadHeader_;  // a scene header read past a session's aircraft
};

// The record command's file name: kept when its part from the last "." is ".rec" or
// ".REC" exactly, otherwise with ".rec" appended.
std::string RecordingFileName(const std::string& chosen);
