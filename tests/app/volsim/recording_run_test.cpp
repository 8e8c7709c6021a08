// volsim records a flight of the trainer into a file, and a second run plays it back to its
// end ("Playback Finished") and carries on with its own scene.

#include "platform/render/png_codec.h"
#include "platform/system/text.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <array>
#include <filesystem>
#include <optional>
#include <map>
#include <sys/resource.h>

namespace {

constexpr const char* kStart =
    "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n"
    "answer file Open ok path=trainer.3dm\n"
    "frame 2: command 40030\n";

// The type codes of a recording's entries, walked by their fixed sizes; -1 at a byte that
// names no entry.
std::vector<int> EntryTypes(const std::string& bytes) {
    static const size_t kSizes[] = {0, 4, 520, 104, 69, 36, 63};
    std::vector<int> types;
    size_t at = 0;
    while (at < bytes.size()) {
        const int type = static_cast<unsigned char>(bytes[at]);
        if (type < 1 || type > 6 || at + 1 + kSizes[type] > bytes.size()) {
            types.push_back(-1);
            break;
        }
        types.push_back(type);
        at += 1 + kSizes[type];
    }
    return types;
}

TEST(VolsimRecording, AFlightRecordedInOneRunPlaysBackInTheNext) {
    TempFolder folder;
    std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\nShowHintsOnStart=0\n[Effects]\nVolantis=0\n");

    const std::string record = folder.Write("record.txt", std::string(kStart) +
                                                              "answer file \"Save As\" ok path=flight\n"
                                                              "frame 5: command 40046\n"
                                                              "frame 25: command 40047\n");
    ProcessResult recorded = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", record, "--frames", "30",
                                                      "--fixed-step-ms", "16", "--trace"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // Flying alone, the status line gives the recording's seconds while it runs, and the
    // search for a server before and after it.
    const std::vector<std::string> lines = SplitLines(recorded.out);
    ASSERT_EQ(lines.size(), 31u);  // header and frames 0 to 29
    for (size_t frame = 0; frame < 30; ++frame) {
        const std::string& line = lines[frame + 1];
        const bool recording = frame >= 5 && frame < 25;
        EXPECT_EQ(line.find(",Status:Normal - Recording Mode (") != std::string::npos, recording) << line;
        if (!recording) {
            EXPECT_NE(line.find(",Connecting to Skyfair Server..."), std::string::npos) << line;
        }
    }
    EXPECT_NE(lines[25].find(" - Recording Mode (0 secs)"), std::string::npos) << lines[25];
    const std::string bytes = folder.Read("flight.rec");
    const std::vector<int> types = EntryTypes(bytes);
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[1], 2);
    std::map<int, int> counts;
    for (int type : types) ++counts[type];
    EXPECT_EQ(counts[-1], 0);
    EXPECT_EQ(counts[3], 20);  // frames 5 to 24
    EXPECT_EQ(counts[5], 20);  // one listener per step
    EXPECT_GT(counts[4], 20);  // the field's objects and the trainer's
    // The header names the default scene and the trainer.
    EXPECT_NE(bytes.substr(6, 260).find("default.sce"), std::string::npos);
    EXPECT_NE(bytes.substr(6 + 260, 260).find("trainer.3dm"), std::string::npos);

    const std::string play = folder.Write("play.txt",
                                          "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n"
                                          "answer file Open ok path=flight.rec\n"
                                          "answer message \"Playback Finished\" ok\n"
                                          "frame 2: command 40048\n");
    ProcessResult played = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", play, "--frames", "40",
                                                    "--fixed-step-ms", "16", "--trace", "--screenshot",
                                                    folder.File("playback.png") + "@8"});
    // Every dialog was answered: the playback reached its end within the run.
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.err.find("\"Playback Finished\""), std::string::npos) << played.err;
    EXPECT_EQ(SplitLines(played.out).size(), 41u);  // header and frames 0 to 39
    EXPECT_FALSE(std::filesystem::exists(folder.File("vlqwk.wrk")));

    // "PLAYBACK MODE" in yellow at the top left of a recorded frame, below the menu bar (its
    // light grey reaches down to the first row of sky at the right).
    const std::string png = folder.Read("playback.png");
    std::optional<Image> image = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(image.has_value());
    auto rgb = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &image->bgra[(static_cast<size_t>(y) * image->width + x) * 4];
        return std::array<int, 3> {p[2], p[1], p[0]};
    };
    uint32_t bar = 0;
    while (bar < image->height && rgb(image->width - 3, bar)[0] == rgb(image->width - 3, bar)[2]) ++bar;
    ASSERT_GT(bar, 10u);
    ASSERT_LT(bar, 40u);
    auto yellow = [&](uint32_t y0, uint32_t y1) {
        uint32_t count = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 0; x < 240; ++x) {
                const auto c = rgb(x, y);
                if (c[0] > 180 && c[1] > 180 && c[2] < 100) ++count;
            }
        return count;
    };
    EXPECT_EQ(yellow(0, bar), 0u) << "nothing hidden under the menu bar";
    EXPECT_GT(yellow(bar, bar + 22), 80u) << "PLAYBACK MODE below the menu bar";
}

// A recording of the default field stays small: the trainer takes off and climbs away while
// the pilot's view follows it across the field, and the whole file (headers, sounds,
// listeners, frames and the placements of every drawn object) takes at most 3 KB a frame.
TEST(VolsimRecording, TheDefaultFieldTakesAtMostThreeKilobytesAFrame) {
    TempFolder folder;
    std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\nShowHintsOnStart=0\n[Effects]\nVolantis=0\n");
    const std::string record = folder.Write("record.txt", std::string(kStart) +
                                                              "answer file \"Save As\" ok path=flight\n"
                                                              "frame 4: keydown Q\n"
                                                              "frame 5: command 40046\n"
                                                              "frame 200: keydown M\n"
                                                              "frame 230: keyup M\n"
                                                              "frame 365: command 40047\n");
    ProcessResult recorded = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", record, "--frames", "370",
                                                      "--fixed-step-ms", "16", "/L"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string bytes = folder.Read("flight.rec");
    const std::vector<int> types = EntryTypes(bytes);
    std::map<int, int> counts;
    for (int type : types) ++counts[type];
    EXPECT_EQ(counts[-1], 0);
    ASSERT_EQ(counts[3], 360);  // frames 5 to 364
    EXPECT_GT(counts[4], 360 * 6) << "the field's objects and the trainer's are recorded";
    const double perFrame = static_cast<double>(bytes.size()) / counts[3];
    std::printf("recording of the default field: %.0f bytes a frame\n", perFrame);
    EXPECT_LE(perFrame, 3072.0);
}

// A disk that fills during a recording: files may grow to a limit that the recording
// reaches after a few frames (the program gets EFBIG, as it gets ENOSPC from a full disk).
// The recording ends with a message, and the file holds whole frames only and plays back.
TEST(VolsimRecording, ADiskThatFillsEndsTheRecordingWithAMessageAndKeepsTheWholeFrames) {
    TempFolder folder;
    std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\nShowHintsOnStart=0\n[Effects]\nVolantis=0\n");
    const std::string record = folder.Write("record.txt", std::string(kStart) +
                                                              "answer file \"Save As\" ok path=flight\n"
                                                              "answer message \"Recording\" ok\n"
                                                              "frame 5: command 40046\n");
    constexpr rlim_t kLimit = 100000;
    // Inherited by the program: the limit, and SIGXFSZ ignored so that a write past it fails.
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ProcessResult recorded = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", record, "--frames", "150",
                                                      "--fixed-step-ms", "16"});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_NE(recorded.err.find("script: message \"Recording\": The recording \""), std::string::npos) << recorded.err;
    EXPECT_NE(recorded.err.find("was stopped: File too large"), std::string::npos) << recorded.err;

    const std::string bytes = folder.Read("flight.rec");
    EXPECT_LE(bytes.size(), kLimit);
    const std::vector<int> types = EntryTypes(bytes);
    std::map<int, int> counts;
    for (int type : types) ++counts[type];
    EXPECT_EQ(counts[-1], 0) << "a partial entry at the end";
    EXPECT_GT(counts[3], 3);
    // The file ends after a whole frame: its objects, then the listener of the next step.
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), 5);

    const std::string play = folder.Write("play.txt",
                                          "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n"
                                          "answer file Open ok path=flight.rec\n"
                                          "answer message \"Playback Finished\" ok\n"
                                          "frame 2: command 40048\n");
    ProcessResult played = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", play, "--frames", "150",
                                                    "--fixed-step-ms", "16"});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.err.find("\"Playback Finished\""), std::string::npos) << played.err;
}

}  // namespace
