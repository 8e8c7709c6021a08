/*
 * Makes recordings, whole and damaged, as starting inputs for fuzzing the recording reader. Flight
 * builds a plausible list of entries, Bytes turns such a list into file content and Save writes
 * it. WriteRecordingCorpus gets its damaged files by editing that content or by adding entries to
 * a list before it is turned into bytes. The order of entries in a list is their order in the
 * file.
 */
#include "tools/makedata/corpus.h"

#include "app/recording/rec_entries.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

std::string Bytes(const std::vector<std::unique_ptr<RecEntry>>& entries) {
    std::string out;
    for (const auto& entry : entries) {
        // Each entry is its type byte followed directly by its payload. No length is added here,
        // so the start of the next entry depends on the payload before it being read in full.
        out.push_back(static_cast<char>(entry->TypeCode()));
        const std::vector<uint8_t> payload = entry->Encode();
        out.append(payload.begin(), payload.end());
    }
    return out;
}

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + folder + "/" + name);
}

Matrix Identity() {
    Matrix m;
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Main header, header, then frames of [sound] listener, frame header, meshes.
std::vector<std::unique_ptr<RecEntry>> Flight(int frames, bool withModel) {
    std::vector<std::unique_ptr<RecEntry>> entries;
    entries.push_back(std::make_unique<RecMainHeader>());
    // A recording without a flown model has an empty model name, not a missing header.
    entries.push_back(std::make_unique<RecHeader>("SCENES\\default\\default.sce", withModel ? "MODELS\\trainer.3dm" : ""));
    for (int frame = 0; frame < frames; ++frame) {
        ReceivedSoundState sound;
        sound.values[0] = 8000 + frame;
        sound.flags[0] = 1;
        // The first argument alternates between 0 and 1, and the first sound value rises from 8000
        // by one per frame, so successive sound entries differ.
        entries.push_back(std::make_unique<RecSound>(frame % 2, sound));
        entries.push_back(std::make_unique<RecListener>(Vector3{0, 0, 1}, Vector3{-12, 1.7f, 0}, Vector3{}));
        // Times start at 0.016, not 0, and rise by 0.016: three frames give 0.016, 0.032 and
        // 0.048.
        entries.push_back(std::make_unique<RecFrameHeader>(Identity(), 0.016 * (frame + 1),
                                                           std::array<double, 4>{0.5, 0.5, 0.5, 0.5}));
        // Three meshes per frame with the object numbers -1, 4 and 9, so a negative number is
        // among them; the last argument runs 0, 1, 0.
        for (int object = 0; object < 3; ++object)
            entries.push_back(std::make_unique<RecMesh>(Identity(), object * 5 - 1, static_cast<uint8_t>(object & 1)));
    }
    return entries;
}

}  // namespace

void WriteRecordingCorpus(const std::string& folder) {
    Save(folder, "headers_only.rec", Bytes(Flight(0, false)));
    Save(folder, "three_frames.rec", Bytes(Flight(3, true)));
    std::string flight = Bytes(Flight(2, true));
    // The headers and the first frame stay whole; only the end of the last frame is missing.
    Save(folder, "cut_short.rec", flight.substr(0, flight.size() - 20));
    std::string unknown = Bytes(Flight(1, false));
    // A lone byte 9 stands where the next type byte belongs. A complete flight with a main header
    // of its own follows it, so there is more data to read after the odd byte.
    unknown.push_back('\x09');
    unknown += Bytes(Flight(1, false));
    Save(folder, "unknown_type.rec", unknown);
    auto reload = Flight(1, true);
    // A second header, without a flown model, arrives after a frame and with no new main header.
    // The frame header after it jumps from 0.016 to a time of 1e9 and has no meshes.
    reload.push_back(std::make_unique<RecHeader>("SCENES\\other.sce", ""));
    reload.push_back(std::make_unique<RecFrameHeader>(Identity(), 1e9, std::array<double, 4>{}));
    Save(folder, "second_header.rec", Bytes(reload));

    // Two headers, each followed by frames that name every object number up to 15: after the
    // second header the flown model of the first is gone.
    std::vector<std::unique_ptr<RecEntry>> replaced;
    replaced.push_back(std::make_unique<RecMainHeader>());
    for (int header = 0; header < 2; ++header) {
        replaced.push_back(std::make_unique<RecHeader>("SCENES\\default\\default.sce", "MODELS\\trainer.3dm"));
        for (int frame = 0; frame < 2; ++frame) {
            // The frame times start again at 0.016 after the second header, so time runs backwards
            // there. Unlike Flight, these frames have no sound or listener entries.
            replaced.push_back(std::make_unique<RecFrameHeader>(Identity(), 0.016 * (frame + 1), std::array<double, 4>{}));
            for (int object = 0; object < 16; ++object)
                replaced.push_back(std::make_unique<RecMesh>(Identity(), object, static_cast<uint8_t>(frame)));
        }
    }
    Save(folder, "replaced_slots.rec", Bytes(replaced));
}
