// Two volsim processes flying together against the session server process on the loopback
// network: both join, fly the trainer, and each follows the other from the players submenu.
// Each sees the other: the other's name in its players submenu (the trace's players column),
// "Status:Looking at Player NAME" once it follows, and the other's trainer drawn where the
// camera looks. The screenshots are also written to pictures/ in the build folder for a
// person to look at.
//
// The two runs are kept in step where it matters: a run that reaches the meeting frame
// first is held (its hold file, --hold-file) until the other gets there too, so both have
// announced their aircraft before either follows the other; and both fly on until the test
// has seen each of them past its screenshot and its checks, then the test ends them
// (SIGTERM, the normal shutdown). A held run keeps its connection: it was stopped
// (SIGSTOP) before, and on a busy machine the server, hearing nothing from it for some
// 20 s, ended its session; it lost the session as it went on and showed "Failed to Connect
// - Retrying every 3 Minutes..." where the other pilot should have been.

#include "platform/render/png_codec.h"
#include "tests/app/volsim/client_logs.h"
#include "tests/app/volsim/trace_rows.h"
#include "tests/app/volsim/trainer_colours.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The script's frames: the trainer (the session's first aircraft) chosen, the meeting,
// the first participant of the players submenu followed, the screenshot, and the frame
// both runs pass before the test ends them.
constexpr long kChooseFrame = 300;
constexpr long kMeetFrame = 500;
constexpr long kFollowFrame = 700;
constexpr long kShotFrame = 900;
constexpr long kDoneFrame = 950;
constexpr int kTimeoutSeconds = 240;

// The frame of the last whole trace line, -1 before the first.
long LastFrame(const std::string& out) {
    const size_t end = out.rfind('\n');
    if (end == std::string::npos) return -1;
    const size_t start = out.rfind('\n', end - 1);
    const std::string line = out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
    if (line.empty() || line[0] < '0' || line[0] > '9') return -1;
    return std::strtol(line.c_str(), nullptr, 10);
}

// The middles of the groups of columns with the trainer's colours in the band of rows just
// below the picture's centre (where the trainers on the field are drawn, under the hangar
// and the trees); columns less than 20 pixels apart are one group.
std::vector<uint32_t> TrainerGroups(const Image& image) {
    std::vector<uint32_t> middles;
    uint32_t first = 0, last = 0;
    bool open = false;
    for (uint32_t x = 0; x < image.width; ++x) {
        bool trainer = false;
        for (uint32_t y = image.height / 2 - 20; y < image.height / 2 + 40 && !trainer; ++y)
            trainer = TrainerRed(Rgb(image, x, y)) || TrainerWhite(Rgb(image, x, y));
        if (!trainer) continue;
        if (open && x - last >= 20) middles.push_back((first + last) / 2), open = false;
        if (!open) first = x, open = true;
        last = x;
    }
    if (open) middles.push_back((first + last) / 2);
    return middles;
}

// One pilot's program folder, script and run.
struct Pilot {
    std::string name, other;
    TempFolder program, logs;
    std::string script, shot, hold;
    std::atomic<pid_t> pid {0};
    std::atomic<long> frame {-1};
    std::atomic<bool> held {false};
    std::atomic<bool> launched {false}, finished {false};
    ProcessResult run;

    Pilot(std::string own, std::string seen) : name(std::move(own)), other(std::move(seen)) {
        std::filesystem::copy(VOLSIM_DATA, program.Path(), std::filesystem::copy_options::recursive);
        program.Write("VL.INI", "[Main]\nShowHintsOnStart=0\nShowControlPanelOnStart=0\nInterfaceComm=none\n");
        script = program.Write(
            "script.txt", "answer dialog \"Join Skyfair\" ok name=" + name + " password= lan=0 address=127.0.0.1\n"
                          "answer dialog \"Select Interface Port\" ok port=none\n"
                          "answer message * ok repeat\n"
                          "frame " + std::to_string(kChooseFrame) + " when joined: 42001\n"
                          "frame " + std::to_string(kFollowFrame) + " when listed: 44000\n");
        shot = program.File(name + ".png");
        hold = program.File("hold");
    }
    void Hold(bool on) {
        if (on) program.Write("hold", "");
        else std::filesystem::remove(hold);
        held.store(on);
    }
};

}  // namespace

TEST(VolsimFlyingTogether, EachPilotListsFollowsAndSeesTheOther) {
    TempFolder serverFolder;
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\nglider.3dm\n");

    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), kTimeoutSeconds + 30);
    const uint16_t port = server.WaitForPort();
    if (port == 0) {
        server.Stop();
        const ProcessResult& served = server.Join();
        FAIL() << "volserve printed no port: " << served.out << served.err;
    }

    Pilot alice("alice", "bob"), bob("bob", "alice");
    Pilot* pilots[2] = {&alice, &bob};
    // Each run's own log folder (TMPDIR) goes with its environment: the second is started
    // once the first is running.
    std::mutex stepLock;
    bool ended = false;  // both told to end (under stepLock)
    setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
    setenv("VOLANTIS_SESSION_PORT", std::to_string(port).c_str(), 1);
    const char* before = std::getenv("TMPDIR");
    const std::string savedTmp = before ? before : "";

    // Holds the run that reached the meeting frame first until the other has reached it;
    // ends both once both are past the last frame the checks read, or the other has ended.
    auto keepInStep = [&](int self) {
        std::lock_guard<std::mutex> lock(stepLock);
        Pilot& me = *pilots[self];
        Pilot& peer = *pilots[1 - self];
        if (!ended && (me.finished.load() || peer.finished.load())) {
            ended = true;
            for (Pilot* pilot : {&me, &peer})
                if (!pilot->finished.load() && pilot->pid.load() > 0) kill(pilot->pid.load(), SIGTERM);
            return;
        }
        if (me.frame.load() >= kMeetFrame && peer.frame.load() < kMeetFrame && !me.held.load()) me.Hold(true);
        if (peer.held.load() && me.frame.load() >= kMeetFrame) peer.Hold(false);
        if (!ended && me.frame.load() >= kDoneFrame && peer.frame.load() >= kDoneFrame) {
            ended = true;
            kill(me.pid.load(), SIGTERM);
            kill(peer.pid.load(), SIGTERM);
        }
    };

    std::vector<std::thread> runs;
    for (int i = 0; i < 2; ++i) {
        Pilot& pilot = *pilots[i];
        setenv("TMPDIR", pilot.logs.Path().c_str(), 1);
        runs.emplace_back([&, i] {
            Pilot& self = *pilots[i];
            self.run = RunProcess(
                VOLSIM_PATH,
                {"--root", self.program.Path(), "--script", self.script, "--frames", "100000", "--fixed-step-ms", "16",
                 "--trace", "--screenshot", self.shot + "@" + std::to_string(kShotFrame), "--hold-file", self.hold},
                [&self, &keepInStep, i](pid_t pid, const std::string& out) {
                    if (self.pid.exchange(pid) == 0) self.launched.store(true);
                    self.frame.store(std::max(self.frame.load(), LastFrame(out)));
                    keepInStep(i);
                },
                kTimeoutSeconds);
            self.launched.store(true);
            self.finished.store(true);
            keepInStep(i);
        });
        // The child has its environment once it is running.
        while (!pilot.launched.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& run : runs) run.join();
    if (before) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
    unsetenv("VOLANTIS_SESSION_PORT");
    server.Stop();
    const ProcessResult& served = server.Join();

    // What went on, for a failure: the server's lines and each pilot's client log.
    struct ShowOnFailure {
        const std::string& served;
        Pilot* const* pilots;
        ~ShowOnFailure() {
            if (!::testing::Test::HasFailure()) return;
            std::printf("volserve:\n%s\n", served.c_str());
            for (int i = 0; i < 2; ++i)
                std::printf("client log of %s:\n%s\n", pilots[i]->name.c_str(), ClientLogs(pilots[i]->logs.Path()).c_str());
        }
    } showOnFailure {served.out, pilots};

    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_NE(served.out.find("alice has been admitted as a Flyer."), std::string::npos) << served.out;
    EXPECT_NE(served.out.find("bob has been admitted as a Flyer."), std::string::npos) << served.out;
    for (Pilot* pilot : pilots) {
        SCOPED_TRACE(pilot->name);
        EXPECT_EQ(pilot->run.status, 0) << pilot->run.err;
        EXPECT_FALSE(pilot->run.timedOut);
        const std::vector<TraceRow> rows = ParseTrace(pilot->run.out);
        ASSERT_FALSE(rows.empty()) << pilot->run.err;
        ASSERT_GE(rows.back().frame, kDoneFrame) << pilot->run.err;

        bool flies = false, listed = false, looking = false, lookingBefore = false;
        const std::string status = "Status:Looking at Player " + pilot->other;
        for (const TraceRow& row : rows) {
            if (row.frame > kChooseFrame && row.frame < kDoneFrame) flies = flies || row.hasModel;
            if (row.frame > kMeetFrame && row.frame < kDoneFrame) listed = listed || row.players == pilot->other;
            if (row.frame < kFollowFrame) lookingBefore = lookingBefore || row.status == status;
            if (row.frame > kFollowFrame && row.frame <= kDoneFrame) {
                // Once followed, the other stays followed until both are done.
                if (!looking) looking = row.status == status;
                else EXPECT_EQ(row.status, status) << "frame " << row.frame;
            }
        }
        EXPECT_TRUE(flies) << "the trainer is flown";
        EXPECT_TRUE(listed) << "the players submenu lists " << pilot->other;
        EXPECT_FALSE(lookingBefore);
        EXPECT_TRUE(looking) << status;
        for (const TraceRow& row : rows)
            if (row.frame == kShotFrame) {
                EXPECT_EQ(row.status, status);
                EXPECT_EQ(row.players, pilot->other);
            }

        // Two trainers on the field: the other's where the camera looks, its red tail and
        // stripes and its white wings around the picture's centre, and the own one metres to
        // the side of it.
        const std::string png = pilot->program.Read(pilot->name + ".png");
        std::optional<Image> picture = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
        ASSERT_TRUE(picture.has_value()) << "no screenshot of frame " << kShotFrame;
        ASSERT_GE(picture->width, 320u);
        ASSERT_GE(picture->height, 240u);
        const uint32_t red = CentrePixels(*picture, 50, 30, TrainerRed);
        const uint32_t white = CentrePixels(*picture, 50, 30, TrainerWhite);
        EXPECT_GT(red, 20u) << "the other's trainer is drawn at the centre";
        EXPECT_GT(white, 100u) << "the other's trainer is drawn at the centre";
        const std::vector<uint32_t> groups = TrainerGroups(*picture);
        const uint32_t middle = picture->width / 2;
        std::string where;
        int centred = 0, aside = 0;
        for (uint32_t x : groups) {
            where += " " + std::to_string(x);
            const uint32_t off = x > middle ? x - middle : middle - x;
            if (off < 50) ++centred;
            else if (off > 60) ++aside;
        }
        EXPECT_EQ(centred, 1) << "trainers at columns" << where;
        EXPECT_EQ(aside, 1) << "trainers at columns" << where;
        std::filesystem::create_directories(VL_PICTURE_DIR);
        const std::string kept = std::string(VL_PICTURE_DIR) + "/flying_together_" + pilot->name + ".png";
        std::filesystem::copy_file(pilot->shot, kept, std::filesystem::copy_options::overwrite_existing);
        std::printf("picture for a person to look at: %s (centre: %u red, %u white pixels; trainers at columns%s)\n",
                    kept.c_str(), red, white, where.c_str());
    }
}
