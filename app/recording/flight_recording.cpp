/*
 * Owns the open RecFile and turns the calls of the drawing, listener and sound hooks into entries
 * of it. StartRecording installs this object as the three global hooks and writes the scene's
 * headers; from then on the Record methods pass their values through Put. StartPlayback installs
 * no hooks, and headers are then taken with HeaderNext and ReadHeader. Both close the previous
 * file first. Playback can be one header ahead of the file, so aheadHeader_ is looked at before
 * the file itself.
 */
#include "app/recording/flight_recording.h"

#include "expr/globals.h"
#include "model/globals.h"

#include <new>

FlightRecording::~FlightRecording() { Close(); }

template <typename Entry, typename... Args>
bool FlightRecording::Put(Args&&... args) {
    // Without an open file there is nothing to lose, so a hook called then reports success.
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
    // A hook that meanwhile points to another recorder is left alone.
    if (CurrentRecording == this) CurrentRecording = nullptr;
    if (CurrentListenerRecorder == this) CurrentListenerRecorder = nullptr;
    if (CurrentSoundRecorder == this) CurrentSoundRecorder = nullptr;
}

bool FlightRecording::StartRecording(const std::string& path, const RecordedScene& scene) {
    Close();
    lastStartError_ = 0;
    file_ = std::make_unique<RecFile>(path);
    if (!file_->OpenForRecording()) {
        // The error number is copied before the file object goes, since WriteError has no other
        // source once file_ is null.
        lastStartError_ = file_->WriteError();
        file_.reset();
        return false;
    }
    Install();
    WriteHeader(scene);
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
    // A header read ahead belongs to the closed file; left here, it would be taken for the next
    // file's first one.
    aheadHeader_.reset();
}

bool FlightRecording::WriteHeader(const RecordedScene& scene) {
    bool made = Put<RecHeader>(scene.scenePath, scene.modelPath);
    // Each aircraft as a header without a scene: read back as appended to the scene above.
    for (const std::string& aircraft : scene.aircraft) {
        // A header with both names empty would end the run of aircraft when read back.
        if (aircraft.empty()) break;
        // Put stands before "&& made" so that one failure does not keep the later aircraft from
        // being written.
        made = Put<RecHeader>(std::string(), aircraft) && made;
    }
    return made;
}

bool FlightRecording::HeaderNext() const { return aheadHeader_ || (file_ && file_->PeekType() == kRecHeader); }

// Headers (S, M), ("", A), ("", B), (T, N) give scene S with model M and aircraft A and B; (T, N)
// waits in aheadHeader_ and starts the next call.
bool FlightRecording::ReadHeader(RecordedScene& scene) {
    scene = {};
    std::unique_ptr<RecEntry> entry = std::move(aheadHeader_);
    if (!entry) {
        if (!file_ || file_->PeekType() != kRecHeader) return false;
        entry = file_->ReadNext();
        if (!entry) return false;
    }
    const auto& header = static_cast<const RecHeader&>(*entry);
    scene.scenePath = header.scenePath;
    scene.modelPath = header.modelPath;
    // A header without a scene here names no scene: it is taken as such (and refused).
    if (scene.scenePath.empty()) return true;
    while (file_->PeekType() == kRecHeader) {
        std::unique_ptr<RecEntry> next = file_->ReadNext();
        if (!next) return false;
        const auto& more = static_cast<const RecHeader&>(*next);
        if (!more.scenePath.empty() || more.modelPath.empty()) {
            aheadHeader_ = std::move(next);
            break;
        }
        scene.aircraft.push_back(more.modelPath);
    }
    return true;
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
    // The search covers the whole path: "a.b/flight" has the extension ".b/flight" and becomes
    // "a.b/flight.rec".
    const size_t dot = chosen.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = chosen.substr(dot);
        if (extension == ".rec" || extension == ".REC") return chosen;
    }
    return chosen + ".rec";
}
