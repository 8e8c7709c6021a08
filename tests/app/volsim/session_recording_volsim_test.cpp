// A pilot alone in a session of volserve that offers the trainer and the glider flies the
// glider and records 5 s of the flight (File > Record, then Stop), then plays the recording
// (File > Play), all through the menu commands of a scripted volsim run on the loopback
// network. The playback draws the glider, as the playback of the same flight recorded alone
// does, and no "Playback" box says that the recording was made with other scene files.
// Before, the playback loaded the session's scenery without the session's aircraft, said
// so, and drew the sky without the glider. Every step of the script counts from the
// join (the script's "frame +N" lines) and the picture is taken by the script, so the test
// waits on the join and on what the trace says, never on a frame count.

#include "platform/render/png_codec.h"
#include "tests/app/volsim/loopback_run_environment.h"
#include "tests/app/volsim/trace_rows.h"
#include "tests/support/current_folder.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

namespace {

// 5 s of recording at the run's fixed 16 ms step, and the recorded frame of the picture.
constexpr long kRecordedFrames = 312;
constexpr long kShotInPlayback = 150;

uint32_t Rgb(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    return (uint32_t {p[2]} << 16) | (uint32_t {p[1]} << 8) | p[0];
}

// Pixels of a kind in the rectangle from (x0, y0) to (x1, y1).
template <typename Kind>
uint32_t Pixels(const Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Kind kind) {
    uint32_t count = 0;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (uint32_t x = x0; x < x1 && x < image.width; ++x)
            if (kind(Rgb(image, x, y))) ++count;
    return count;
}

// What is not the sky's blue (nor a cloud's white-blue): the glider's wings, body and lines.
bool NotSky(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return !(b > 150 && b > r + 25 && b >= g);
}

struct PlayedRun {
    ProcessResult run;
    std::optional<Image> picture;
    std::vector<TraceRow> rows;
};

// Flies the glider, records kRecordedFrames frames and plays them back; the picture is of
// the playback's recorded frame kShotInPlayback. With a port the run joins the session of
// volserve there; without one it flies alone (the loopback network it searches has no
// server).
PlayedRun RecordAndPlay(TempFolder& folder, const std::string& name, std::optional<uint16_t> port) {
    std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
    folder.Write("VL.INI", "[Main]\nShowHintsOnStart=0\nShowControlPanelOnStart=0\nInterfaceComm=none\n");
    const std::string shot = folder.File(name + ".png");
    // In the session the glider is the Model menu's second aircraft; alone it is opened.
    const std::string fly = port ? "frame 10 when joined: 42002\n" : "frame 10: 40030\n";
    const std::string script = folder.Write(
        "script.txt",
        std::string("answer dialog \"Join Skyfair\" ok name=pilot password= lan=0 address=127.0.0.1\n"
                    "answer dialog \"Select Interface Port\" ok port=none\n") +
            (port ? "" : "answer file Open ok path=glider.3dm\n") +
            std::string("answer file \"Save As\" ok path=flight\n"
                        "answer file Open ok path=flight.rec\n"
                        "answer message \"Playback Finished\" ok\n") +
            fly +
            "frame +30: 40046\n"
            "frame +" + std::to_string(kRecordedFrames) + ": 40047\n"
            "frame +10: 40048\n"
            // The play command's frame loads the recording's scene; each later frame draws
            // one recorded frame.
            "frame +" + std::to_string(kShotInPlayback + 1) + ": screenshot\n");

    // A recording's work file is made in the current folder: this run keeps its own.
    ScopedCurrentFolder inFolder {folder.Path()};
    PlayedRun played;
    bool ended = false;
    played.run = RunProcess(
        VOLSIM_PATH,
        {"--root", folder.Path(), "--script", script, "--frames", "100000", "--fixed-step-ms", "16", "--trace",
         "--screenshot", shot + "@script"},
        [&](pid_t pid, const std::string& out) {
            if (ended) return;
            // The recording's last frame is known once the trace is past it; the run ends a
            // while after the playback of all its frames.
            const std::vector<TraceRow> rows = ParseTrace(out);
            long lastRecorded = -1;
            for (const TraceRow& row : rows)
                if (row.status.find(" - Recording Mode (") != std::string::npos) lastRecorded = row.frame;
            if (lastRecorded < 0 || rows.empty() || rows.back().frame <= lastRecorded + kRecordedFrames + 100) return;
            ended = true;
            kill(pid, SIGTERM);
        },
        240);
    played.rows = ParseTrace(played.run.out);
    if (std::filesystem::exists(shot)) {
        const std::string png = folder.Read(name + ".png");
        played.picture = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
        std::filesystem::create_directories(VL_PICTURE_DIR);
        std::filesystem::copy_file(shot, std::string(VL_PICTURE_DIR) + "/session_recording_" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return played;
}

TEST(VolsimSessionRecording, AFlightRecordedInTheSessionPlaysBackTheGliderWithoutANotice) {
    TempFolder serverFolder, logs, sessionFolder, aloneFolder;
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\nglider.3dm\n");
    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 240);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Join().err;

    LoopbackRunEnvironment environment(logs.Path(), port);
    const PlayedRun session = RecordAndPlay(sessionFolder, "in_session", port);
    server.Stop();
    server.Join();
    const PlayedRun alone = RecordAndPlay(aloneFolder, "alone", std::nullopt);

    for (const PlayedRun* played : {&session, &alone}) {
        SCOPED_TRACE(played == &session ? "recorded in the session" : "recorded alone");
        EXPECT_EQ(played->run.status, 0) << played->run.err;
        EXPECT_FALSE(played->run.timedOut);
        // The playback went to its end, and said nothing of other scene files.
        EXPECT_NE(played->run.err.find("script: message \"Playback Finished\""), std::string::npos) << played->run.err;
        EXPECT_EQ(played->run.err.find("\"Playback\""), std::string::npos) << played->run.err;
        ASSERT_TRUE(played->picture.has_value()) << played->run.err;
    }
    // The recorded view follows the glider, which has climbed away from the field: it is
    // drawn at the picture's centre against the sky, in the session's playback as in the
    // playback of the flight recorded alone.
    ASSERT_TRUE(session.picture && alone.picture);
    auto glider = [](const Image& image) {
        const uint32_t cx = image.width / 2, cy = image.height / 2;
        return Pixels(image, cx - 40, cy - 30, cx + 40, cy + 30, NotSky);
    };
    EXPECT_GT(glider(*alone.picture), 20u);
    EXPECT_GE(glider(*session.picture), glider(*alone.picture) / 2);
    EXPECT_LE(glider(*session.picture), glider(*alone.picture) * 2);
}

}  // namespace
