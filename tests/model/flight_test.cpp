// The shipped sample models fly: the trainer rests on its wheels, takes off, climbs,
// glides, lands and settles; a drop onto its wheels passes through the contact states; the
// glider glides. Hands off, both are in trim: the trainer climbs gently at full throttle and
// glides with the throttle closed, the glider settles to its gliding speed.

#include "tests/model/flight_fixture.h"

#include <algorithm>
#include <vector>

namespace {

class SampleFlightTest : public FlightTest {
protected:
    void ExpectOnItsWheels(const ModelSpawn& spawn) {
        EXPECT_EQ(spawn.contactState, FourContacts);
        for (int i = 0; i < kContactCount; ++i) EXPECT_NEAR(ContactHeight(spawn, i), 0.0f, 0.001f) << "contact " << i;
        EXPECT_EQ(SimulationFrozen, 0) << StatusText;
    }
    static float HorizontalDistance(const Vector3& a, const Vector3& b) {
        return std::hypot(a.x - b.x, a.z - b.z);
    }
    // Angle of the flight path above the horizon, degrees (still air: the velocity is the
    // motion through the air).
    static double FlightPathDegrees(const ModelSpawn& spawn) {
        const double speed = Vec3Length(spawn.velocity);
        if (speed < 0.01) return 0.0;
        return std::asin(std::clamp(spawn.velocity.y / speed, -1.0, 1.0)) * 57.29577951308232;
    }
    static bool Upright(const ModelSpawn& spawn) { return spawn.rotation.m[1][1] > 0.0f; }

    // Lowest and highest value seen.
    struct Span {
        double low = 1e30, high = -1e30;
        void Add(double v) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
};

TEST_F(SampleFlightTest, TrainerAtRestStaysPut) {
    Model& trainer = LoadSample("trainer.3dm");
    auto spawn = SpawnAtOffsets(trainer);
    for (int frame = 0; frame < 60; ++frame) ASSERT_TRUE(Frame(*spawn));
    const Vector3 settled = spawn->worldCg;
    for (int frame = 0; frame < 9 * 60; ++frame) ASSERT_TRUE(Frame(*spawn));
    ExpectOnItsWheels(*spawn);
    EXPECT_LT(Vec3Length(spawn->worldCg - settled), 0.001f) << "drift";
    EXPECT_LT(Vec3Length(spawn->velocity), 0.001f);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SampleFlightTest, TrainerTakesOffClimbsGlidesAndLands) {
    Model& trainer = LoadSample("trainer.3dm");
    auto spawn = SpawnAtOffsets(trainer);
    for (int frame = 0; frame < 60; ++frame) ASSERT_TRUE(Frame(*spawn));
    const Vector3 start = spawn->worldCg;

    // Full throttle and a little up elevator: it rolls, lifts off and climbs.
    SetChannel(kThrottle, 1.0f);
    SetChannel(kElevator, 0.6f);
    float liftOffDistance = -1.0f;
    double maxGroundSpeed = 0.0;
    for (int frame = 0; frame < 20 * 60; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        if (liftOffDistance < 0.0f) {
            maxGroundSpeed = std::max(maxGroundSpeed, static_cast<double>(Vec3Length(spawn->velocity)));
            if (spawn->contactState == Airborne && LowestContactHeight(*spawn) > 0.3f)
                liftOffDistance = HorizontalDistance(spawn->worldCg, start);
        }
    }
    std::printf("lift-off after %.1f m at up to %.1f m/s; after 20 s: %.1f m high, %.1f m out\n", liftOffDistance,
                maxGroundSpeed, spawn->worldCg.y, HorizontalDistance(spawn->worldCg, start));
    EXPECT_GT(liftOffDistance, 5.0f);
    EXPECT_LT(liftOffDistance, 80.0f);
    EXPECT_GT(maxGroundSpeed, 6.0);
    EXPECT_GT(spawn->worldCg.y, 20.0f) << "climbing";
    EXPECT_EQ(spawn->contactState, Airborne);

    // Throttle cut, sticks centred: it glides down, lands and comes to rest on its wheels.
    SetChannel(kThrottle, 0.0f);
    SetChannel(kElevator, 0.5f);
    int touchdownFrame = -1;
    for (int frame = 0; frame < 120 * 60; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        ASSERT_EQ(SimulationFrozen, 0) << StatusText;
        if (touchdownFrame < 0 && spawn->contactState != Airborne) touchdownFrame = frame;
    }
    std::printf("touchdown %.1f s after the throttle cut; at rest %.1f m from the start\n", touchdownFrame / 60.0,
                HorizontalDistance(spawn->worldCg, start));
    EXPECT_GT(touchdownFrame, 0);
    ExpectOnItsWheels(*spawn);
    EXPECT_LT(Vec3Length(spawn->velocity), 0.5f);
    EXPECT_TRUE(messages.Messages().empty());
}

// Elevator centred all the way. Full throttle: it rolls, lifts off by itself and climbs
// gently, neither stalling nor looping. Throttle closed at height: the nose drops into a
// glide without a steep dive, and after a few lightly damped swings it glides steadily.
TEST_F(SampleFlightTest, TrainerHandsOffClimbsGentlyAndGlidesWithTheThrottleClosed) {
    Model& trainer = LoadSample("trainer.3dm");
    auto spawn = SpawnAtOffsets(trainer);
    for (int frame = 0; frame < 60; ++frame) ASSERT_TRUE(Frame(*spawn));
    SetChannel(kThrottle, 1.0f);
    int liftOffFrame = -1;
    for (int frame = 0; frame < 20 * 60 && liftOffFrame < 0; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        if (spawn->contactState == Airborne && LowestContactHeight(*spawn) > 0.3f) liftOffFrame = frame;
    }
    ASSERT_GE(liftOffFrame, 0) << "no lift-off within 20 s, reached " << Vec3Length(spawn->velocity) << " m/s";

    // The first two seconds are the rotation; then 30 s of climb.
    Span pitch, speed;
    for (int frame = 0; frame < 2 * 60; ++frame) ASSERT_TRUE(Frame(*spawn));
    const float climbStart = spawn->worldCg.y;
    for (int frame = 0; frame < 30 * 60; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        ASSERT_EQ(spawn->contactState, Airborne) << "back on the ground " << frame / 60.0 << " s into the climb";
        ASSERT_TRUE(Upright(*spawn)) << frame / 60.0 << " s into the climb";
        pitch.Add(PitchDegrees(*spawn));
        speed.Add(Vec3Length(spawn->velocity));
    }
    const float climbed = spawn->worldCg.y - climbStart;
    std::printf("hands-off climb from %.1f s: pitch %.1f to %.1f degrees at %.1f to %.1f m/s, %.1f m in 30 s\n",
                liftOffFrame / 60.0, pitch.low, pitch.high, speed.low, speed.high, climbed);
    EXPECT_GT(pitch.low, 0.0) << "nose up all the way";
    EXPECT_LT(pitch.high, 25.0) << "a gentle climb";
    EXPECT_GT(speed.low, 10.0) << "well above the stall (about 8 m/s)";
    EXPECT_LT(speed.high, 18.0);
    EXPECT_GT(climbed, 25.0);
    EXPECT_LT(climbed, 120.0);

    // Throttle closed.
    SetChannel(kThrottle, 0.0f);
    Span cutPitch, cutPath, cutSpeed, glidePath, glideSpeed;
    const float cutHeight = spawn->worldCg.y;
    for (int frame = 0; frame < 20 * 60; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        ASSERT_EQ(spawn->contactState, Airborne) << "down " << frame / 60.0 << " s after the cut";
        ASSERT_TRUE(Upright(*spawn));
        cutPitch.Add(PitchDegrees(*spawn));
        cutPath.Add(FlightPathDegrees(*spawn));
        cutSpeed.Add(Vec3Length(spawn->velocity));
        if (frame >= 12 * 60) {
            glidePath.Add(FlightPathDegrees(*spawn));
            glideSpeed.Add(Vec3Length(spawn->velocity));
        }
    }
    std::printf("throttle cut at %.1f m: pitch %.1f to %.1f, path %.1f to %.1f degrees, %.1f to %.1f m/s; "
                "from 12 s on: path %.1f to %.1f degrees at %.1f to %.1f m/s\n",
                cutHeight, cutPitch.low, cutPitch.high, cutPath.low, cutPath.high, cutSpeed.low, cutSpeed.high,
                glidePath.low, glidePath.high, glideSpeed.low, glideSpeed.high);
    EXPECT_GT(cutPitch.low, -30.0) << "no steep dive";
    EXPECT_GT(cutPath.low, -30.0);
    EXPECT_LT(cutSpeed.high, 18.0) << "no speed gathered in a dive";
    EXPECT_GT(cutSpeed.low, 8.5) << "no stall as the nose drops";
    EXPECT_GT(glidePath.low, -15.0) << "a shallow glide";
    EXPECT_LT(glidePath.high, -3.0) << "descending";
    EXPECT_GT(glideSpeed.low, 10.0);
    EXPECT_LT(glideSpeed.high, 16.0);
    EXPECT_TRUE(messages.Messages().empty());
}

// Dropped from 30 cm with a little bank: one wheel touches, then two, then all four, and
// the trainer comes to rest on its wheels.
TEST_F(SampleFlightTest, TrainerDroppedOntoItsWheelsPassesThroughTheContactStates) {
    Model& trainer = LoadSample("trainer.3dm");
    auto spawn = SpawnAtOffsets(trainer);
    spawn->startPosition.y += 0.3f;
    spawn->startRotation.z = 0.05f;
    spawn->Reset();
    std::vector<int32_t> states{spawn->contactState};
    for (int frame = 0; frame < 3 * 60; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        if (spawn->contactState != states.back()) states.push_back(spawn->contactState);
    }
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + 4),
              (std::vector<int32_t>{Airborne, OneContact, Hinge, FourContacts}));
    ExpectOnItsWheels(*spawn);
    EXPECT_LT(Vec3Length(spawn->velocity), 0.01f);
}

// Launched high up at 12 m/s, faster than it trims: after the first swings (a lightly damped
// phugoid) it glides with a steady pitch and sinks slowly. The camera follows its centre
// of gravity although it has no ground contacts.
TEST_F(SampleFlightTest, GliderGlidesWithSteadyPitch) {
    Model& glider = LoadSample("glider.3dm");
    auto spawn = SpawnAtOffsets(glider);
    spawn->startPosition.y = 300.0f;
    spawn->startVelocity = {0.0f, 0.0f, 12.0f};
    spawn->Reset();
    for (int frame = 0; frame < 60 * 60; ++frame) ASSERT_TRUE(Frame(*spawn));

    double lowPitch = 90, highPitch = -90;
    const float height = spawn->worldCg.y;
    const Vector3 where = spawn->worldCg;
    for (int frame = 0; frame < 10 * 60; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        lowPitch = std::min(lowPitch, PitchDegrees(*spawn));
        highPitch = std::max(highPitch, PitchDegrees(*spawn));
        ASSERT_EQ(spawn->worldCg, spawn->position);
    }
    const double sinkRate = (height - spawn->worldCg.y) / 10.0;
    const double speed = HorizontalDistance(spawn->worldCg, where) / 10.0;
    std::printf("glider after 60 s: pitch %.1f to %.1f degrees, sink %.2f m/s at %.1f m/s (glide ratio %.1f)\n",
                lowPitch, highPitch, sinkRate, speed, speed / sinkRate);
    EXPECT_LT(highPitch - lowPitch, 3.0);
    EXPECT_GT(sinkRate, 0.2);
    EXPECT_LT(sinkRate, 3.0);
    EXPECT_GT(speed, 4.0);
    EXPECT_TRUE(messages.Messages().empty());
}

// Hand-launched high up, a little slower or faster than it trims (7.5 m/s), hands off: it
// settles to one gliding speed within a narrow band, never near the stall (about 5 m/s).
// (Thrown much faster it zooms up and swings for long: a clean glider's phugoid is lightly
// damped.)
TEST_F(SampleFlightTest, GliderSettlesHandsOffToItsGlidingSpeed) {
    Model& glider = LoadSample("glider.3dm");
    const float launchSpeeds[] = {6.0f, 7.5f, 9.0f};
    for (const float launch : launchSpeeds) {
        SCOPED_TRACE(testing::Message() << "launched at " << launch << " m/s");
        auto spawn = SpawnAtOffsets(glider);
        spawn->startPosition.y = 300.0f;
        spawn->startVelocity = {0.0f, 0.0f, launch};
        spawn->Reset();
        Span speed, late;
        for (int frame = 0; frame < 40 * 60; ++frame) {
            ASSERT_TRUE(Frame(*spawn));
            ASSERT_TRUE(Upright(*spawn)) << frame / 60.0 << " s";
            const double v = Vec3Length(spawn->velocity);
            if (frame >= 3 * 60) speed.Add(v);
            if (frame >= 30 * 60) late.Add(v);
        }
        std::printf("glider launched at %.1f m/s: %.1f to %.1f m/s after 3 s, %.2f to %.2f m/s after 30 s\n", launch,
                    speed.low, speed.high, late.low, late.high);
        EXPECT_GT(speed.low, 5.5);
        EXPECT_LT(speed.high, 10.0);
        EXPECT_GT(late.low, 6.5);
        EXPECT_LT(late.high, 8.5);
        EXPECT_LT(late.high - late.low, 0.6) << "steady";
    }
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
