#include "app/recording/flight_recording.h"

#include "expr/globals.h"
#include "model/globals.h"

#include <new>

FlightRecording::~FlightRecording() { Close(); }

template <typename Entry, typename... Args>
bool FlightRecording::Put(Args&&... args) {
    if (!file_) return true;
    std::unique_ptr<Entry> entry;
    try {
        entry = std::make_unique<Entry>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return false;
    }
    file_->Write(std::move(entry));
    return true;
}

void FlightRecording::Install() {
    CurrentRecording = this;
    CurrentListenerRecorder = this;
    CurrentSoundRecorder = this;
}

void FlightRecording::Uninstall() {
    if (CurrentRecording == this) CurrentRecording = nullptr;
    if (CurrentListenerRecorder == this) CurrentListenerRecorder = nullptr;
    if (CurrentSoundRecorder == this) CurrentSoundRecorder = nullptr;
}

bool FlightRecording::StartRecording(const std::string& path, const std::string& scenePath,
                                     const std::string& modelPath) {
    Close();
    lastStartError_ = 0;
    file_ = std::make_unique<RecFile>(path);
    if (!file_->OpenForRecording()) {
        lastStartError_ = file_->WriteError();
        file_.reset();
        return false;
    }
    Install();
    WriteHeader(scenePath, modelPath);
    return true;
}

bool FlightRecording::StartPlayback(const std::string& path) {
    Close();
    file_ = std::make_unique<RecFile>(path);
    file_->OpenForPlayback();
    if (file_->PeekType() != kRecMainHeader) return false;
    file_->ReadNext();
    return true;
}

void FlightRecording::Close() {
    Uninstall();
    file_.reset();
}

bool FlightRecording::WriteHeader(const std::string& scenePath, const std::string& modelPath) {
    return Put<RecHeader>(scenePath, modelPath);
}

bool FlightRecording::RecordFrameHeader(const Matrix& viewMatrix, double clockSeconds) {
    return Put<RecFrameHeader>(viewMatrix, clockSeconds);
}

bool FlightRecording::RecordMesh(const Matrix& world, int32_t recordNumber, uint8_t flag) {
    return Put<RecMesh>(world, recordNumber, flag);
}

bool FlightRecording::RecordListener(const Vector3& front, const Vector3& position, const Vector3& velocity) {
    return Put<RecListener>(front, position, velocity);
}

bool FlightRecording::RecordSound(int32_t soundIndex, const ReceivedSoundState& state) {
    return Put<RecSound>(soundIndex, state);
}

std::string RecordingFileName(const std::string& chosen) {
    const size_t dot = chosen.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = chosen.substr(dot);
        if (extension == ".rec" || extension == ".REC") return chosen;
    }
    return chosen + ".rec";
}
