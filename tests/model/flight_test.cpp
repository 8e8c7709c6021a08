// The shipped sample models fly: the trainer rests on its wheels, takes off, climbs,
// glides, lands and settles; a drop onto its wheels passes through the contact states; the
// glider glides.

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

}  // namespace
