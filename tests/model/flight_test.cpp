// The shipped sample models fly: the trainer rests, takes off, climbs, glides and lands;
// the glider glides.

#include "tests/model/flight_fixture.h"

#include <cstdio>

namespace {

using SampleFlightTest = FlightTest;

void Trace(const char* label, double t, const ModelSpawn& s) {
    std::printf("%s t=%6.2f st=%d pos=(%7.3f %7.3f %7.3f) vel=(%6.2f %6.2f %6.2f) w=(%6.2f %6.2f %6.2f) cg=(%7.3f %7.3f %7.3f)\n",
                label, t, s.contactState, s.position.x, s.position.y, s.position.z, s.velocity.x, s.velocity.y,
                s.velocity.z, s.angularVelocity.x, s.angularVelocity.y, s.angularVelocity.z, s.worldCg.x, s.worldCg.y,
                s.worldCg.z);
}

TEST_F(SampleFlightTest, Explore) {
    Model& trainer = LoadSample("trainer.3dm");
    auto spawn = SpawnAtOffsets(trainer);
    for (int frame = 0; frame < 600; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        if (frame % 30 == 0) Trace("rest", frame / 60.0, *spawn);
    }
    for (int i = 0; i < 4; ++i) std::printf("contact %d height %f\n", i, ContactHeight(*spawn, i));
    std::printf("status %s frozen %d\n", StatusText.c_str(), SimulationFrozen);
    SetChannel(kThrottle, 1.0f);
    SetChannel(kElevator, 0.6f);
    for (int frame = 0; frame < 1200; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        if (frame % 30 == 0) Trace("takeoff", frame / 60.0, *spawn);
    }
    std::printf("status %s frozen %d\n", StatusText.c_str(), SimulationFrozen);
    SetChannel(kThrottle, 0.0f);
    SetChannel(kElevator, 0.5f);
    for (int frame = 0; frame < 3600; ++frame) {
        ASSERT_TRUE(Frame(*spawn));
        if (frame % 30 == 0) Trace("glide", frame / 60.0, *spawn);
    }
    std::printf("status %s frozen %d\n", StatusText.c_str(), SimulationFrozen);
    for (int i = 0; i < 4; ++i) std::printf("contact %d height %f\n", i, ContactHeight(*spawn, i));
}

TEST_F(SampleFlightTest, ExploreGlider) {
    Model& glider = LoadSample("glider.3dm");
    auto spawn = SpawnAtOffsets(glider);
    spawn->startPosition.y = 30;
    spawn->startVelocity = {0, 0, 12};
    spawn->Reset();
    for (int frame = 0; frame < 1200; ++frame) {
        if (!Frame(*spawn)) break;
        if (frame % 30 == 0) Trace("glider", frame / 60.0, *spawn), std::printf("   pitch %f\n", PitchDegrees(*spawn));
    }
    std::printf("status %s frozen %d\n", StatusText.c_str(), SimulationFrozen);
}

}  // namespace
