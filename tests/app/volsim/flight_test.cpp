// The trainer flown by volsim on the default field, read back from the trace: the throttle
// and elevator keys fly it off the field, the reset puts it back, the physics accuracy sets
// the sub-steps, the view commands and quick taps of the camera keys move the camera, and a
// transmitter on a pseudo-terminal moves the elevator.

#include "platform/system/text.h"
#include "tests/support/process.h"
#include "tests/app/volsim/trace_rows.h"
#include "tests/platform/serial/pseudo_terminal.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

namespace {

constexpr const char* kStart =
    "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n"
    // A pseudo-terminal has no modem lines: raising and dropping DTR are reported.
    "answer message Error ok repeat\n"
    "answer file Open ok path=trainer.3dm\n"
    "frame 2: command 40030\n";
// The model is loaded before frame 2's step (which it skips); frame 3 steps it first.
constexpr long kLoadFrame = 2;
constexpr double kDegrees = 180.0 / 3.14159265358979;

class FlightCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
        // No port dialog, and no automatic orbit of the camera around the model at rest.
        WriteSettings("none");
    }
    void WriteSettings(const std::string& port) {
        folder.Write("VL.INI", "[Main]\nInterfaceComm=" + port + "\nShowHintsOnStart=0\n[Effects]\nVolantis=0\n");
    }
    // Flies the trainer, loaded at frame 2, with the script's timed lines; one row per frame.
    std::vector<TraceRow> Fly(const std::string& timedLines, int frames,
                              const std::function<void(pid_t, const std::string&)>& onOutput = nullptr) {
        const std::string script = folder.Write("flight.txt", std::string(kStart) + timedLines);
        ProcessResult run = RunProcess(VOLSIM_PATH,
                                       {"--root", folder.Path(), "--script", script, "--frames", std::to_string(frames),
                                        "--fixed-step-ms", "16", "--trace"},
                                       onOutput);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<TraceRow> rows = ParseTrace(run.out);
        EXPECT_EQ(rows.size(), static_cast<size_t>(frames)) << run.err;
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].frame, static_cast<long>(i));
        return rows;
    }

    TempFolder folder;
};

// The first frame from `from` on at which the model flies: no contact and clear of the ground.
std::optional<size_t> LiftOffFrame(const std::vector<TraceRow>& rows, size_t from) {
    for (size_t i = from; i < rows.size(); ++i)
        if (rows[i].hasModel && rows[i].contact == 0 && rows[i].position[1] > 0.3) return i;
    return std::nullopt;
}

// The heading of the eye seen from the target, degrees about world y.
double EyeBearing(const TraceRow& row) {
    return std::atan2(row.eye[0] - row.target[0], row.eye[2] - row.target[2]) * kDegrees;
}

// Seconds of the frame step as frames.
constexpr long Frames(double seconds) { return static_cast<long>(seconds / 0.016 + 0.5); }

TEST_F(FlightCheckTest, ThrottleAndElevatorKeysFlyTheTrainerOffTheField) {
    // Untouched, it settles on its four contacts and stays there.
    std::vector<TraceRow> resting = Fly("", 200);
    ASSERT_EQ(resting.size(), 200u);
    const TraceRow& settled = resting[30];
    for (size_t i = 30; i < resting.size(); ++i) {
        EXPECT_EQ(resting[i].contact, 3) << "frame " << i;
        EXPECT_LT(std::fabs(resting[i].position[1]), 1e-3);
        EXPECT_LT(Distance(resting[i].position, settled.position), 0.02) << "frame " << i;
        EXPECT_LT(resting[i].speed, 0.02);
    }

    // Q held: the throttle opens within a second and the trainer rolls down the runway.
    constexpr long kThrottle = 10;
    const std::string throttle = "frame " + std::to_string(kThrottle) + ": keydown Q\n";
    std::vector<TraceRow> handsOff = Fly(throttle, 450);
    ASSERT_EQ(handsOff.size(), 450u);
    EXPECT_GT(handsOff[kThrottle + Frames(1.0)].speed, 0.5) << "rolling within a second of opening the throttle";
    EXPECT_GT(handsOff[kThrottle + Frames(2.0)].speed, 4.0);
    EXPECT_NE(handsOff[kThrottle + Frames(2.0)].contact, 0) << "still on its wheels";
    EXPECT_GT(handsOff[kThrottle + Frames(2.0)].position[2], settled.position[2] + 2.0) << "down the runway (+z)";

    // M pulled for a while once it runs fast: it rotates and lifts off, earlier than without.
    std::vector<TraceRow> flown = Fly(throttle + "frame 200: keydown M\nframe 240: keyup M\n", 450);
    ASSERT_EQ(flown.size(), 450u);
    const std::optional<size_t> liftOff = LiftOffFrame(flown, kThrottle);
    ASSERT_TRUE(liftOff.has_value()) << "never left the ground";
    EXPECT_GE(*liftOff, 200u);
    const size_t handsOffLiftOff = LiftOffFrame(handsOff, kThrottle).value_or(handsOff.size());
    EXPECT_GE(handsOffLiftOff, *liftOff + 30) << "the elevator brought the lift-off forward";
    // And it climbs away: in the air to the end, higher and higher.
    for (size_t i = *liftOff + 10; i < flown.size(); ++i) EXPECT_EQ(flown[i].contact, 0) << "frame " << i;
    const TraceRow& last = flown.back();
    EXPECT_GT(last.position[1], 5.0);
    EXPECT_GT(last.position[1], flown[flown.size() - 1 - Frames(1.0)].position[1] + 1.0);
    EXPECT_GT(last.speed, 5.0);
    EXPECT_LT(std::fabs(last.position[0]), 1.0) << "straight along the runway";
}

// Q held and the elevator left centred: into the breeze the trainer lifts off by itself and
// climbs away gently, neither stalling nor looping (nose-up pitch is a negative rotation
// about x in the trace).
TEST_F(FlightCheckTest, HandsOffAtFullThrottleTheTrainerClimbsGently) {
    constexpr long kFrames = Frames(30.0);
    std::vector<TraceRow> rows = Fly("frame 10: keydown Q\n", kFrames);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kFrames));
    const std::optional<size_t> liftOff = LiftOffFrame(rows, kLoadFrame + 1);
    ASSERT_TRUE(liftOff.has_value()) << "never left the ground";
    EXPECT_LT(*liftOff, static_cast<size_t>(Frames(15.0)));
    const size_t climbFrom = *liftOff + Frames(2.0);
    ASSERT_LT(climbFrom + Frames(15.0), rows.size());
    double lowPitch = 90.0, highPitch = -90.0, lowSpeed = 1e9;
    for (size_t i = climbFrom; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].contact, 0) << "frame " << i;
        const double pitch = -rows[i].orientation[0];
        lowPitch = std::min(lowPitch, pitch);
        highPitch = std::max(highPitch, pitch);
        lowSpeed = std::min(lowSpeed, rows[i].speed);
        EXPECT_LT(std::fabs(rows[i].orientation[2]), 5.0) << "wings level, frame " << i;
    }
    EXPECT_GT(lowPitch, 0.0);
    EXPECT_LT(highPitch, 25.0) << "a gentle climb";
    EXPECT_GT(lowSpeed, 8.0) << "ground speed, into a 2 m/s breeze: well above the stall";
    EXPECT_GT(rows.back().position[1], rows[climbFrom].position[1] + 20.0) << "climbing";

    // A forgiving trainer: the roll runs straight down the runway, and from three seconds
    // after the lift-off (the rotation) it climbs at 5 to 15 degrees through the air (the
    // field's breeze blows 2 m/s down the runway, against the take-off), with no window of
    // three seconds steeper than 20 degrees or sinking; it never noses over or crashes.
    for (size_t i = kLoadFrame + 1; i <= *liftOff; ++i) {
        EXPECT_LT(std::fabs(rows[i].position[0]), 0.3) << "on the centre line, frame " << i;
        EXPECT_LT(std::fabs(rows[i].orientation[1]), 1.0) << "heading down the runway, frame " << i;
        EXPECT_LT(std::fabs(rows[i].orientation[2]), 1.0) << "wings level, frame " << i;
    }
    constexpr double kBreeze = 2.0;
    auto climbAngle = [&](const TraceRow& a, const TraceRow& b) {
        const double along = std::hypot(b.position[0] - a.position[0], b.position[2] - a.position[2]) +
                             kBreeze * (b.time - a.time);
        return std::atan2(b.position[1] - a.position[1], along) * kDegrees;
    };
    const size_t settled = *liftOff + Frames(3.0);
    ASSERT_LT(settled + Frames(10.0), rows.size());
    const double climb = climbAngle(rows[settled], rows.back());
    EXPECT_GE(climb, 5.0);
    EXPECT_LE(climb, 15.0);
    const size_t window = Frames(3.0);
    for (size_t i = settled; i + window < rows.size(); i += Frames(1.0)) {
        const double part = climbAngle(rows[i], rows[i + window]);
        EXPECT_GT(part, 0.0) << "frames " << i << " to " << i + window;
        EXPECT_LE(part, 20.0) << "frames " << i << " to " << i + window;
    }
    for (const TraceRow& row : rows) EXPECT_EQ(row.status.find("Collision"), std::string::npos) << row.status;
}

struct ResetCase {
    const char* name;
    const char* action;  // the script's action for frame kReset
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.action; }

class ResetTest : public FlightCheckTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, PutsTheTrainerBackToItsStartState) {
    // The throttle is opened only after the frames compared below.
    constexpr long kThrottle = 60, kReset = 200;
    std::vector<TraceRow> rows = Fly("frame " + std::to_string(kThrottle) + ": keydown Q\nframe 120: keyup Q\nframe " +
                                         std::to_string(kReset) + ": " + GetParam().action + "\n",
                                     kReset + 60);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kReset + 60));
    const TraceRow& start = rows[kLoadFrame];
    ASSERT_TRUE(start.hasModel);
    EXPECT_GT(Distance(rows[kReset - 1].position, start.position), 3.0) << "it had rolled away";
    EXPECT_GT(rows[kReset - 1].speed, 3.0);

    // The reset's frame is not stepped: the trace shows the start pose, at rest, with no
    // sub-steps, exactly as after the load.
    const TraceRow& reset = rows[kReset];
    EXPECT_EQ(reset.step, 0.0);
    EXPECT_LT(Distance(reset.position, start.position), 1e-5);
    EXPECT_LT(Distance(reset.orientation, start.orientation), 1e-4);
    EXPECT_EQ(reset.speed, 0.0);
    EXPECT_EQ(reset.contact, start.contact);
    EXPECT_EQ(reset.subSteps, 0);
    // From there the throttle is closed again (the channels are back at their defaults) and
    // the trainer settles exactly as it did after the load.
    for (long k = 1; kLoadFrame + k < kThrottle; ++k) {
        const TraceRow& again = rows[kReset + k];
        const TraceRow& first = rows[kLoadFrame + k];
        EXPECT_LT(Distance(again.position, first.position), 1e-4) << "frame " << kReset + k;
        EXPECT_LT(Distance(again.orientation, first.orientation), 1e-3);
        EXPECT_EQ(again.contact, first.contact);
    }
}

INSTANTIATE_TEST_SUITE_P(ByKeyAndCommand, ResetTest,
                         ::testing::Values(ResetCase {"F12", "key F12"}, ResetCase {"Command", "command 40102"}),
                         [](const ::testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

TEST_F(FlightCheckTest, ThePhysicsAccuracySetsTheSubSteps) {
    // Spans of frames with the accuracy chosen before the first of them.
    struct Span {
        long first, last;
        const char* command;
    };
    const Span spans[] = {{5, 19, nullptr}, {20, 39, "40088"}, {40, 59, "40090"}, {60, 79, "40089"}};
    std::string script = "frame 10: keydown Q\n";
    for (const Span& span : spans)
        if (span.command) script += "frame " + std::to_string(span.first) + ": " + span.command + "\n";
    std::vector<TraceRow> rows = Fly(script, 80);
    ASSERT_EQ(rows.size(), 80u);

    int counts[4] = {};
    for (int s = 0; s < 4; ++s) {
        counts[s] = rows[spans[s].first].subSteps;
        for (long f = spans[s].first; f <= spans[s].last; ++f)
            EXPECT_EQ(rows[f].subSteps, counts[s]) << "frame " << f;
    }
    const int medium = counts[0], high = counts[1], low = counts[2];
    EXPECT_GE(low, 1);
    EXPECT_GT(medium, low);
    EXPECT_GT(high, medium);
    EXPECT_EQ(counts[3], medium) << "medium again";
    // Before the model is loaded there is nothing to count.
    EXPECT_EQ(rows[0].subSteps, -1);
}

TEST_F(FlightCheckTest, ViewCommandsMoveTheCamera) {
    std::vector<TraceRow> rows = Fly("frame 20: 40034\nframe 30: 40034\nframe 40: 40035\nframe 50: 40035\n"
                                     "frame 60: 40092\nframe 80: 40093\nframe 100: 40094\nframe 120: 40095\n"
                                     "frame 140: 40096\nframe 160: 40097\n",
                                     180);
    ASSERT_EQ(rows.size(), 180u);
    for (const TraceRow& row : rows) ASSERT_TRUE(row.hasCamera) << row.frame;
    const std::array<double, 3> viewer = rows[19].eye;
    EXPECT_LT(Distance(viewer, {-12.0, 1.7, 0.0}), 1e-3) << "the ground viewer of the scene";
    EXPECT_LT(Distance(rows[19].target, rows[19].position), 1.0) << "looking at the trainer";

    // F11: the trainer's own view (its first, the chase camera), then its next one.
    const TraceRow& chase = rows[25];
    EXPECT_LT(Distance(chase.eye, chase.position), 5.0);
    EXPECT_LT(chase.eye[2], chase.position[2] - 1.0) << "behind it";
    const TraceRow& next = rows[35];
    EXPECT_LT(Distance(next.eye, next.position), 5.0);
    EXPECT_GT(Distance(next.eye, chase.eye), 1.0);
    // F10: back to the ground viewer where it stood; again: only the zoom mode changes.
    EXPECT_LT(Distance(rows[45].eye, viewer), 1e-3);
    EXPECT_LT(Distance(rows[55].eye, viewer), 1e-3);

    // The camera keys as menu commands: each acts for a few frames, then lets go.
    struct Pulse {
        long frame;
        const char* name;
        std::function<void(const TraceRow& before, const TraceRow& after)> check;
    };
    auto range = [](const TraceRow& row) { return Distance(row.eye, row.target); };
    const Pulse pulses[] = {
        {60, "zoom in", [&](const TraceRow& b, const TraceRow& a) { EXPECT_LT(range(a), 0.6 * range(b)); }},
        {80, "zoom out", [&](const TraceRow& b, const TraceRow& a) { EXPECT_GT(range(a), 1.6 * range(b)); }},
        {100, "rotate left",
         [&](const TraceRow& b, const TraceRow& a) {
             EXPECT_GT(EyeBearing(a) - EyeBearing(b), 10.0);
             EXPECT_NEAR(a.eye[1], b.eye[1], 1e-3);
             EXPECT_NEAR(range(a), range(b), 0.01 * range(b));
         }},
        {120, "rotate right",
         [&](const TraceRow& b, const TraceRow& a) {
             EXPECT_LT(EyeBearing(a) - EyeBearing(b), -10.0);
             EXPECT_NEAR(a.eye[1], b.eye[1], 1e-3);
         }},
        {140, "rotate up", [&](const TraceRow& b, const TraceRow& a) { EXPECT_GT(a.eye[1], b.eye[1] + 1.0); }},
        {160, "rotate down", [&](const TraceRow& b, const TraceRow& a) { EXPECT_LT(a.eye[1], b.eye[1] - 1.0); }},
    };
    for (const Pulse& pulse : pulses) {
        SCOPED_TRACE(pulse.name);
        const TraceRow& before = rows[pulse.frame - 1];
        const TraceRow& after = rows[pulse.frame + 12];
        pulse.check(before, after);
        EXPECT_LT(Distance(rows[pulse.frame + 18].eye, after.eye), 1e-3) << "the key was let go";
    }
}

// Taps of a camera key whose press and release reach the program before one frame each act
// as a press held for one frame does: three quick taps turn the view three times as far.
TEST_F(FlightCheckTest, QuickTapsOfACameraKeyEachAct) {
    constexpr int kFrames = 80;
    auto turned = [&](const std::vector<TraceRow>& rows) {
        return rows.size() == kFrames ? EyeBearing(rows[kFrames - 1]) - EyeBearing(rows[39]) : 0.0;
    };
    const double still = turned(Fly("", kFrames));
    const double once = turned(Fly("frame 40: keydown F6\nframe 41: keyup F6\n", kFrames)) - still;
    const double taps = turned(Fly("frame 40: key F6\nframe 40: key F6\nframe 40: key F6\n", kFrames)) - still;
    EXPECT_GT(once, 1.0) << "a key held for one frame turns the view";
    EXPECT_NEAR(taps, 3.0 * once, 0.1 * once) << "each quick tap turned it as far";
}

TEST_F(FlightCheckTest, TransmitterFramesOnThePortMoveTheElevator) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    WriteSettings(pty.SlavePath());
    // Throttle and the other sticks on the keyboard, the elevator on transmitter channel 3.
    folder.Write("stick.int",
                 "[Main]\nShortTitle=Elevator on the transmitter\n"
                 "[_Throttle]\nType=Keyboard\nRate=1.0\nDefault=0.0\nKeyUp=Q\nKeyDown=A\nKeyCenter=A\n"
                 "[_Aileron]\nType=Keyboard\nRate=0.5\nDefault=0.5\nKeyUp=L\nKeyDown=J\nKeyCenter=K\nKeyAutoCenter=1\n"
                 "[_Elevator]\nType=Transmitter\nID=3\nDefault=0.5\n"
                 "[_Rudder]\nType=Keyboard\nRate=0.5\nDefault=0.5\nKeyUp=F\nKeyDown=S\nKeyCenter=D\nKeyAutoCenter=1\n");
    folder.Write("inter.lst", folder.File("stick.int") + "\n");

    const std::string keys = "frame 10: keydown Q\n";
    constexpr int kFrames = 400;
    std::vector<TraceRow> centred = Fly(keys, kFrames);
    ASSERT_EQ(centred.size(), static_cast<size_t>(kFrames));

    bool sent = false;
    std::vector<TraceRow> pulled = Fly(keys, kFrames, [&](pid_t, const std::string& out) {
        // Once the trainer stands on its wheels (the load resets the channels to their
        // defaults): one frame of four channels, channel 3 at full travel.
        if (!sent && out.find("\n15,") != std::string::npos) sent = pty.Write({1, 4, 128, 128, 255, 128});
    });
    ASSERT_TRUE(sent);
    ASSERT_EQ(pulled.size(), static_cast<size_t>(kFrames));

    // Full up elevator holds the tail down on the take-off run (nose up is a negative
    // rotation about x) and takes the trainer off well before the centred elevator does.
    double centredPitch = 0.0, pulledPitch = 0.0;
    for (size_t i = 100; i < 200; ++i) {
        centredPitch += centred[i].orientation[0] / 100.0;
        pulledPitch += pulled[i].orientation[0] / 100.0;
    }
    EXPECT_LT(pulledPitch, centredPitch - 2.0);
    const std::optional<size_t> liftOff = LiftOffFrame(pulled, 10);
    ASSERT_TRUE(liftOff.has_value()) << "the pulled elevator lifts it off";
    EXPECT_GE(LiftOffFrame(centred, 10).value_or(centred.size()), *liftOff + 40);
    EXPECT_GT(pulled.back().position[1], centred.back().position[1] + 3.0);
}

}  // namespace
