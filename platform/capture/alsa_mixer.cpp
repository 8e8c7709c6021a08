/*
 * Presents the simple elements of an ALSA mixer as source lines, a source selection and a capture
 * level. OpenAlsaRecordingMixer opens and loads the mixer, and the constructor then scans its
 * elements once and remembers those that matter. The other methods work only on these remembered
 * pointers, which belong to the mixer handle. Close therefore clears them together with the
 * handle, after which the object reports no lines, no selection and no level.
 */
#include "platform/capture/recording_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// plain char can give for bytes outside ASCII.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Matches anywhere in the name and in any case, so "Rear Mic" and "Internal Microphone" both
// count.
bool NamesMicrophone(std::string_view name) { return Lower(name).find("mic") != std::string::npos; }

// An enumeration not marked as a capture one is still accepted by its name. The names are compared
// whole, so "Input Source 1" would not match.
bool IsEnumeratedSource(snd_mixer_elem_t* elem) {
    if (!snd_mixer_selem_is_enumerated(elem)) return false;
    if (snd_mixer_selem_is_enum_capture(elem)) return true;
    const std::string name = Lower(snd_mixer_selem_get_name(elem));
    return name == "capture source" || name == "input source" || name == "capture input source" ||
           name == "record source";
}

// The card's overall capture switch and level, not a source of its own.
bool IsOverallCapture(snd_mixer_elem_t* elem) {
    return Lower(snd_mixer_selem_get_name(elem)).find("capture") != std::string::npos;
}

class AlsaRecordingMixer final : public RecordingMixer {
public:
    // Takes over the handle, which must already be loaded: the scan runs here and is not repeated.
    explicit AlsaRecordingMixer(snd_mixer_t* handle) : handle_(handle) { FindControls(); }
    ~AlsaRecordingMixer() override { Close(); }

    std::vector<MixerSourceLine> SourceLines() override {
        std::vector<MixerSourceLine> lines;
        if (sourceEnum_) {
            // An error comes back as a negative count, which leaves the list empty.
            const int items = snd_mixer_selem_get_enum_items(sourceEnum_);
            for (int i = 0; i < items; ++i) {
                // Zero-filled, and ALSA is given one byte less, so the name always ends in a zero.
                char name[128] = {};
                if (snd_mixer_selem_get_enum_item_name(sourceEnum_, static_cast<unsigned>(i), sizeof name - 1, name) < 0)
                    name[0] = '\0';
                // An item whose name cannot be read still gets a line, with an empty name, so that
                // line i stays item i.
                lines.push_back({name, NamesMicrophone(name)});
            }
            return lines;
        }
        for (snd_mixer_elem_t* elem : switches_) {
            const char* name = snd_mixer_selem_get_name(elem);
            lines.push_back({name, NamesMicrophone(name)});
        }
        return lines;
    }

    std::optional<std::vector<bool>> ReadSelection(SourceSelectionKind kind) override {
        if (!Has(kind)) return std::nullopt;
        std::vector<bool> values;
        if (kind == SourceSelectionKind::Multiplexer) {
            unsigned current = 0;
            // The front left channel stands for the whole element when reading.
            if (snd_mixer_selem_get_enum_item(sourceEnum_, SND_MIXER_SCHN_FRONT_LEFT, &current) < 0) return std::nullopt;
            const int items = snd_mixer_selem_get_enum_items(sourceEnum_);
            for (int i = 0; i < items; ++i) values.push_back(static_cast<unsigned>(i) == current);
            return values;
        }
        for (snd_mixer_elem_t* elem : switches_) {
            int on = 0;
            // A switch that cannot be read counts as off instead of being left out, which keeps
            // one value per source line.
            if (snd_mixer_selem_get_capture_switch(elem, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0) on = 0;
            values.push_back(on != 0);
        }
        return values;
    }

    bool WriteSelection(SourceSelectionKind kind, const std::vector<bool>& values) override {
        if (!Has(kind)) return false;
        if (kind == SourceSelectionKind::Multiplexer) {
            // The first true value decides: {false, true, true} selects item 1. A multiplexer
            // cannot select nothing, so all false is refused.
            const auto chosen = std::find(values.begin(), values.end(), true);
            if (chosen == values.end()) return false;
            const auto item = static_cast<unsigned>(chosen - values.begin());
            if (snd_mixer_selem_set_enum_item(sourceEnum_, SND_MIXER_SCHN_FRONT_LEFT, item) < 0) return false;
            // Stereo enumerations carry one item per channel.
            for (int channel = SND_MIXER_SCHN_FRONT_RIGHT; channel <= SND_MIXER_SCHN_LAST; ++channel)
                if (snd_mixer_selem_set_enum_item(sourceEnum_, static_cast<snd_mixer_selem_channel_id_t>(channel), item) < 0)
                    break;
            return true;
        }
        bool written = true;
        // The call stands before "&& written", so the remaining switches are still set after one
        // fails. Switches beyond the end of values keep their state.
        for (size_t i = 0; i < switches_.size() && i < values.size(); ++i)
            written = snd_mixer_selem_set_capture_switch_all(switches_[i], values[i] ? 1 : 0) >= 0 && written;
        return written;
    }

    std::optional<double> CaptureLevel() override {
        long low = 0, high = 0, value = 0;
        // An empty range is refused here, as it would make the division below divide by zero.
        if (!level_ || snd_mixer_selem_get_capture_volume_range(level_, &low, &high) < 0 || high <= low) return std::nullopt;
        if (snd_mixer_selem_get_capture_volume(level_, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) return std::nullopt;
        return std::clamp(static_cast<double>(value - low) / static_cast<double>(high - low), 0.0, 1.0);
    }

    bool SetCaptureLevel(double level) override {
        long low = 0, high = 0;
        if (!level_ || snd_mixer_selem_get_capture_volume_range(level_, &low, &high) < 0 || high <= low) return false;
        // NaN would pass through clamp and reach lround, so any value that is not finite becomes
        // 0, infinity included.
        const double fraction = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
        // In a range of 0 to 31, a level of 0.5 gives 15.5, rounded to 16. CaptureLevel then
        // reports 16/31, about 0.516, so a level need not read back exactly.
        const long value = low + std::lround(fraction * static_cast<double>(high - low));
        return snd_mixer_selem_set_capture_volume_all(level_, value) >= 0;
    }

    // A further call, such as the destructor's after an explicit Close, finds no handle and
    // returns 0.
    int Close() override {
        if (!handle_) return 0;
        const int result = snd_mixer_close(handle_);
        handle_ = nullptr;
        sourceEnum_ = level_ = nullptr;
        switches_.clear();
        return result;
    }

private:
    // At most one kind is present at a time: an enumeration hides the switches, and exclusive_
    // decides between the two switch kinds.
    bool Has(SourceSelectionKind kind) const {
        switch (kind) {
            case SourceSelectionKind::Multiplexer: return sourceEnum_ != nullptr;
            case SourceSelectionKind::Mixer: return false;
            case SourceSelectionKind::MultipleSelect: return !sourceEnum_ && !switches_.empty() && !exclusive_;
            case SourceSelectionKind::SingleSelect: return !sourceEnum_ && !switches_.empty() && exclusive_;
        }
        return false;
    }

    // Gathers everything in one pass. The first enumeration found is kept, and the first candidate
    // of each level rank.
    void FindControls() {
        snd_mixer_elem_t* overallLevel = nullptr;
        snd_mixer_elem_t* microphoneLevel = nullptr;
        snd_mixer_elem_t* anyLevel = nullptr;
        for (snd_mixer_elem_t* elem = snd_mixer_first_elem(handle_); elem; elem = snd_mixer_elem_next(elem)) {
            if (!snd_mixer_selem_is_active(elem)) continue;
            if (!sourceEnum_ && IsEnumeratedSource(elem)) sourceEnum_ = elem;
            if (snd_mixer_selem_has_capture_switch(elem) && !IsOverallCapture(elem)) {
                switches_.push_back(elem);
                // One exclusive switch makes the whole set count as single-select.
                exclusive_ = exclusive_ || snd_mixer_selem_has_capture_switch_exclusive(elem);
            }
            if (snd_mixer_selem_has_capture_volume(elem)) {
                if (!overallLevel && IsOverallCapture(elem)) overallLevel = elem;
                // A boost control is passed over as the microphone's level, but it can still end
                // up as anyLevel.
                if (!microphoneLevel && NamesMicrophone(snd_mixer_selem_get_name(elem)) &&
                    Lower(snd_mixer_selem_get_name(elem)).find("boost") == std::string::npos)
                    microphoneLevel = elem;
                if (!anyLevel) anyLevel = elem;
            }
        }
        // The overall capture level is preferred, then a microphone's, then the first capture
        // volume found. With "Line" and "Mic" alone, "Mic" is taken whatever their order.
        level_ = overallLevel ? overallLevel : microphoneLevel ? microphoneLevel : anyLevel;
    }

    snd_mixer_t* handle_;
    snd_mixer_elem_t* sourceEnum_ = nullptr;
    // In the mixer's element order, which is also the order of the source lines and of the
    // selection values.
    std::vector<snd_mixer_elem_t*> switches_;
    bool exclusive_ = false;
    snd_mixer_elem_t* level_ = nullptr;
};

}  // namespace

std::unique_ptr<RecordingMixer> OpenAlsaRecordingMixer(const std::string& device) {
    snd_mixer_t* handle = nullptr;
    if (snd_mixer_open(&handle, 0) < 0) return nullptr;
    // The order matters: elements exist only after a device is attached, the simple element class
    // registered and the mixer loaded.
    if (snd_mixer_attach(handle, device.c_str()) < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle) < 0) {
        // No object owns the handle yet, so it has to be closed here.
        snd_mixer_close(handle);
        return nullptr;
    }
    return std::make_unique<AlsaRecordingMixer>(handle);
}
