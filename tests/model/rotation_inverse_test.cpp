// An instance's kept rotation inverse always belongs to its current rotation.

#include "model/force_wind.h"
#include "tests/model/flight_fixture.h"

#include <cstring>

namespace {

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class RotationInverseTest : public FlightTest {};

TEST_F(RotationInverseTest, TheKeptInverseFollowsEveryChangeOfTheRotation) {
    Model& trainer = LoadSample("trainer.3dm");
    ModelSpawn spawn(&trainer);
    Matrix singular;  // all zero: no inverse, the transpose stands in
    const Matrix rotations[] = {MatrixIdentity(),
                                MatrixRotationX(0.3f),
                                MatrixMultiply(MatrixRotationY(-1.2f), MatrixRotationZ(0.4f)),
                                singular,
                                MatrixRotationX(0.3f)};
    for (const Matrix& rotation : rotations) {
        spawn.rotation = rotation;
        EXPECT_TRUE(SameBits(spawn.ToBody(), InverseRotation(rotation)));
        EXPECT_TRUE(SameBits(spawn.ToBody(), InverseRotation(rotation)));  // asked again: the same
    }

    // A change in one element only, and a copy of the instance that turns on its own.
    spawn.rotation = MatrixRotationX(0.3f);
    spawn.ToBody();
    spawn.rotation.m[2][1] = std::nextafter(spawn.rotation.m[2][1], 1.0f);
    EXPECT_TRUE(SameBits(spawn.ToBody(), InverseRotation(spawn.rotation)));
    ModelSpawn copy = spawn;
    copy.rotation = MatrixRotationZ(-0.7f);
    EXPECT_TRUE(SameBits(copy.ToBody(), InverseRotation(copy.rotation)));
    EXPECT_TRUE(SameBits(spawn.ToBody(), InverseRotation(spawn.rotation)));

    // A step of flight turns the body: the publication reads the new rotation's inverse.
    spawn.startPosition = {0.0f, 60.0f, 0.0f};
    spawn.startVelocity = {0.0f, 0.0f, 12.0f};
    spawn.startAngularVelocity = {0.2f, 0.5f, -0.3f};
    spawn.Reset();
    Frame(spawn);
    Frame(spawn);
    const Vector3 expected = Vec3TransformCoord(spawn.velocity, InverseRotation(spawn.rotation));
    spawn.PublishAndStep(0.0);  // publishes the motion as it stands (a step of no time)
    EXPECT_EQ(PublishedModelVariables.SpeedX, expected.x);
    EXPECT_EQ(PublishedModelVariables.SpeedZ, expected.z);
}

}  // namespace
