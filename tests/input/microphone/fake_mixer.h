#pragma once
// A recording mixer in memory: source lines, at most one source-selection control of a
// chosen kind, an optional capture level, and counts of what was done to it. The state
// is shared with the test and guarded (the level is adjusted from the reader thread).

#include "input/recorder_configuration.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct FakeMixerState {
    std::mutex mutex;
    std::vector<MixerSourceLine> lines;
    std::optional<SourceSelectionKind> control;  // the destination's one control, if any
    std::vector<bool> values;                    // its items
    std::optional<double> level;                 // none: no capture level
    bool opens = true;                           // false: the mixer cannot be opened
    int openCount = 0;
    int closeCount = 0;
    int writeCount = 0;
    std::vector<double> levelsSet;
};

class FakeMixer final : public RecordingMixer {
public:
    explicit FakeMixer(std::shared_ptr<FakeMixerState> state) : state_(std::move(state)) {}
    ~FakeMixer() override { Close(); }

    std::vector<MixerSourceLine> SourceLines() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->lines;
    }
    std::optional<std::vector<bool>> ReadSelection(SourceSelectionKind kind) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->control != kind) return std::nullopt;
        return state_->values;
    }
    bool WriteSelection(SourceSelectionKind kind, const std::vector<bool>& values) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->control != kind || values.size() != state_->values.size()) return false;
        state_->values = values;
        ++state_->writeCount;
        return true;
    }
    std::optional<double> CaptureLevel() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->level;
    }
    bool SetCaptureLevel(double level) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->level) return false;
        state_->level = level;
        state_->levelsSet.push_back(level);
        return true;
    }
    int Close() override {
        if (closed_) return 0;
        closed_ = true;
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->closeCount;
        return 0;
    }

private:
    std::shared_ptr<FakeMixerState> state_;
    bool closed_ = false;
};

inline RecordingMixerOpener FakeMixerOpener(std::shared_ptr<FakeMixerState> state) {
    return [state]() -> std::unique_ptr<RecordingMixer> {
        std::lock_guard<std::mutex> lock(state->mutex);
        ++state->openCount;
        if (!state->opens) return nullptr;
        return std::make_unique<FakeMixer>(state);
    };
}
