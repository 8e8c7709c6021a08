// The sub-step's inline maths give the platform maths' results to the bit (signed zeros, a
// w other than 1 and infinities included; NaN stays NaN), and an instance's kept rotation inverse
// always belongs to its current rotation.

#include "model/force_wind.h"
#include "model/inline_math.h"
#include "tests/model/flight_fixture.h"

#include <cstring>
#include <limits>
#include <random>

namespace {

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The same bits in every component; a NaN matches any NaN (the processor passes on one of
// two NaN operands, and which one depends on the order the compiler chose for a product).
template <class T>
bool SameResults(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(float) == 0);
    const float* x = reinterpret_cast<const float*>(&a);
    const float* y = reinterpret_cast<const float*>(&b);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        if (!SameBits(x[i], y[i]) && !(std::isnan(x[i]) && std::isnan(y[i]))) return false;
    return true;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Matrices from random rotations and translations, a projection (w other than 1), signed
// zeros and non-finite entries.
std::vector<Matrix> SampleMatrices() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), offset(-50.0f, 50.0f);
    std::vector<Matrix> matrices = {MatrixIdentity(), MatrixTranslation(-0.0f, -0.0f, -0.0f),
                                    MatrixPerspectiveFovLH(0.8f, 1.5f, 0.1f, 100.0f), Matrix{}};
    for (int i = 0; i < 40; ++i) {
        Matrix m = MatrixMultiply(MatrixRotationX(angle(random)), MatrixRotationY(angle(random)));
        m = MatrixMultiply(m, MatrixRotationZ(angle(random)));
        m.m[3][0] = offset(random);
        m.m[3][1] = offset(random);
        m.m[3][2] = offset(random);
        matrices.push_back(m);
    }
    Matrix special = matrices[5];
    special.m[1][2] = -0.0f;
    special.m[3][1] = kInf;
    matrices.push_back(special);
    special.m[0][0] = kNaN;
    matrices.push_back(special);
    return matrices;
}

TEST(InlineMathTest, GivesThePlatformResultsToTheBit) {
    const std::vector<Matrix> matrices = SampleMatrices();
    const std::vector<Vector3> vectors = {
        {}, {-0.0f, 0.0f, -0.0f}, {0.0f, 1.0f, 0.0f}, {1.5f, -2.25f, 3.125f}, {1e-30f, -1e30f, 7.0f},
        {kInf, 1.0f, 0.0f},     {kNaN, 0.0f, 1.0f},  {-12.0f, 0.001f, 60.0f}};
    for (size_t i = 0; i < matrices.size(); ++i) {
        const Matrix& a = matrices[i];
        for (const Vector3& v : vectors)
            EXPECT_TRUE(SameResults(inline_math::TransformCoord(v, a), Vec3TransformCoord(v, a))) << "matrix " << i;
        for (size_t j = 0; j < matrices.size(); j += 3)
            EXPECT_TRUE(SameResults(inline_math::Multiply(a, matrices[j]), MatrixMultiply(a, matrices[j])))
                << "matrices " << i << ", " << j;
    }
    for (const Vector3& a : vectors) {
        EXPECT_TRUE(SameResults(inline_math::Length(a), Vec3Length(a)));
        for (const Vector3& b : vectors) {
            EXPECT_TRUE(SameResults(inline_math::Add(a, b), a + b));
            EXPECT_TRUE(SameResults(inline_math::Subtract(a, b), a - b));
            EXPECT_TRUE(SameResults(inline_math::Scale(a, b.y), a * b.y));
        }
    }
    const float angles[] = {0.0f, -0.0f, 1e-7f, 0.5f, -1.5707964f, 3.1415927f, 100.0f, kInf, kNaN};
    for (float angle : angles) {
        EXPECT_TRUE(SameResults(inline_math::RotationX(angle), MatrixRotationX(angle))) << angle;
        EXPECT_TRUE(SameResults(inline_math::RotationY(angle), MatrixRotationY(angle))) << angle;
        EXPECT_TRUE(SameResults(inline_math::RotationZ(angle), MatrixRotationZ(angle))) << angle;
    }
    EXPECT_TRUE(SameResults(inline_math::Translation(-0.0f, 2.0f, kNaN), MatrixTranslation(-0.0f, 2.0f, kNaN)));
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
