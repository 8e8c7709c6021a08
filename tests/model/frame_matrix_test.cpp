#include "model/frame_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

struct AngleCase {
    const char* name;
    float u, v;
    float yaw, pitch, roll;  // expected; NAN: computed from a below
};

// a = atan(v / u) in double precision.
double A(float u, float v) { return std::atan(static_cast<double>(v) / static_cast<double>(u)); }

TEST(FrameTurnAngle, FollowsTheQuadrantTable) {
    const float tiny = 1e-5f;   // still zero
    const float small = 2e-5f;  // no longer zero
    const AngleCase cases[] = {
        {"both zero", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"both within the band", tiny, -tiny, 0.0f, 0.0f, 0.0f},
        {"u zero, v positive", 0.0f, 2.0f, kHalfPi, -kHalfPi, -kHalfPi},
        {"u zero, v negative", tiny, -2.0f, -kHalfPi, kHalfPi, kHalfPi},
        {"u positive, v zero", 3.0f, -tiny, 0.0f, 0.0f, 0.0f},
        {"u negative, v zero", -3.0f, 0.0f, kPi, kPi, kPi},
        {"u positive, v positive", 2.0f, 1.0f, NAN, NAN, NAN},
        {"u positive, v negative", 2.0f, -1.0f, NAN, NAN, NAN},
        {"u negative, v positive", -2.0f, 1.0f, NAN, NAN, NAN},
        {"u negative, v negative", -2.0f, -1.0f, NAN, NAN, NAN},
        {"just outside the band", small, small, NAN, NAN, NAN},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.name);
        float yaw = c.yaw, pitch = c.pitch, roll = c.roll;
        if (std::isnan(yaw)) {
            const double a = A(c.u, c.v);
            const double pi = kPi;
            if (c.u > 0) {
                yaw = static_cast<float>(a);
                pitch = roll = static_cast<float>(-a);
            } else if (c.v > 0) {
                yaw = static_cast<float>(pi + a);
                pitch = roll = static_cast<float>(-pi - a);
            } else {
                yaw = static_cast<float>(pi + a);
                pitch = static_cast<float>(-pi - a);
                roll = static_cast<float>(pi - a);
            }
        }
        EXPECT_EQ(FrameTurnAngle(FrameTurn::Yaw, c.u, c.v), yaw);
        EXPECT_EQ(FrameTurnAngle(FrameTurn::Pitch, c.u, c.v), pitch);
        EXPECT_EQ(FrameTurnAngle(FrameTurn::Roll, c.u, c.v), roll);
    }
}

Vector3 Map(const Vector3& p, const Matrix& m) { return Vec3TransformCoord(p, m); }

void ExpectRotationBlock(const Matrix& m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float dot = 0;
            for (int k = 0; k < 3; ++k) dot += m(i, k) * m(j, k);
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f);
        }
}

TEST(BuildFrameMatrix, CarriesThePointsIntoTheFrame) {
    struct Case {
        Vector3 origin, first, second;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, -1, 7}, {0, 5, -2}},
        {{-3, 0.5f, 2}, {-7, -2, -1}, {-3, -4, 9}},   // first point in the -x, -y, -z quadrant
        {{0, 0, 0}, {-2, 1, 0.5f}, {0.3f, -1, -2}},
        {{5, 5, 5}, {5, 5, 9}, {5, 9, 5}},            // along +z: yaw of +pi/2
        {{0, 0, 0}, {0, 0, -3}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const Matrix m = BuildFrameMatrix(c.origin, c.first, c.second);
        ExpectRotationBlock(m);
        const Vector3 o = Map(c.origin, m);
        const Vector3 f = Map(c.first, m);
        const Vector3 s = Map(c.second, m);
        EXPECT_NEAR(Vec3Length(o), 0.0f, 1e-5f);
        EXPECT_NEAR(f.x, Vec3Length(c.first - c.origin), 1e-4f);
        EXPECT_NEAR(f.y, 0.0f, 1e-4f);
        EXPECT_NEAR(f.z, 0.0f, 1e-4f);
        EXPECT_GE(s.y, 0.0f);
        EXPECT_NEAR(s.z, 0.0f, 1e-4f);
        // The inverse carries frame vectors back.
        Matrix inverse;
        ASSERT_TRUE(MatrixInverse(m, inverse));
        const Vector3 back = Map(f, inverse);
        EXPECT_NEAR(back.x, c.first.x, 1e-4f);
        EXPECT_NEAR(back.y, c.first.y, 1e-4f);
        EXPECT_NEAR(back.z, c.first.z, 1e-4f);
    }
}

TEST(BuildFrameMatrix, DegenerateFirstPoints) {
    // First point on the origin: no yaw, no pitch; the roll alone brings the second point
    // into the XY plane.
    {
        const Matrix m = BuildFrameMatrix({1, 1, 1}, {1, 1, 1}, {1, 1, 3});
        const Matrix expected = MatrixTranslation(-1, -1, -1) * MatrixRotationX(FrameTurnAngle(FrameTurn::Roll, 0, 2));
        EXPECT_EQ(m, expected);
        const Vector3 s = Map({1, 1, 3}, m);
        EXPECT_NEAR(s.y, 2.0f, 1e-5f);
        EXPECT_NEAR(s.z, 0.0f, 1e-5f);
    }
    // Straight above: no yaw, pitch -pi/2, then the roll of the turned second point.
    {
        const Vector3 second{1, 0, 1};
        const Matrix m = BuildFrameMatrix({0, 0, 0}, {0, 2, 0}, second);
        const Vector3 turned = Map(second, MatrixRotationZ(-kHalfPi));
        const Matrix expected = MatrixMultiply(
            MatrixTranslation(0, 0, 0),
            MatrixMultiply(MatrixRotationY(0), MatrixMultiply(MatrixRotationZ(-kHalfPi),
                                                              MatrixRotationX(FrameTurnAngle(
                                                                  FrameTurn::Roll, turned.y, turned.z)))));
        EXPECT_EQ(m, expected);
        const Vector3 f = Map({0, 2, 0}, m);
        EXPECT_NEAR(f.x, 2.0f, 1e-5f);
        EXPECT_NEAR(f.y, 0.0f, 1e-5f);
    }
    // Straight below: pitch +pi/2.
    {
        const Matrix m = BuildFrameMatrix({0, 0, 0}, {0, -2, 0}, {0, 0, 0});
        EXPECT_EQ(m, MatrixMultiply(MatrixTranslation(0, 0, 0),
                                    MatrixMultiply(MatrixRotationY(0), MatrixMultiply(MatrixRotationZ(kHalfPi),
                                                                                      MatrixRotationX(0)))));
        const Vector3 f = Map({0, -2, 0}, m);
        EXPECT_NEAR(f.x, 2.0f, 1e-5f);
    }
    // On the -x side: yaw pi.
    {
        const Matrix m = BuildFrameMatrix({0, 0, 0}, {-2, 0, 0}, {0, 1, 0});
        const Vector3 f = Map({-2, 0, 0}, m);
        EXPECT_NEAR(f.x, 2.0f, 1e-5f);
        EXPECT_NEAR(f.z, 0.0f, 1e-5f);
        const Vector3 s = Map({0, 1, 0}, m);
        EXPECT_NEAR(s.y, 1.0f, 1e-5f);
    }
}

TEST(BuildFrameMatrix, SecondPointOnTheAxisGivesNoRoll) {
    // The second point lies on the line through the origin and the first point: the frame's
    // Y axis is whatever yaw and pitch left it.
    const Matrix m = BuildFrameMatrix({0, 0, 0}, {1, 1, 0}, {2, 2, 0});
    const Matrix expected =
        MatrixMultiply(MatrixTranslation(0, 0, 0),
                       MatrixMultiply(MatrixRotationY(0),
                                      MatrixMultiply(MatrixRotationZ(FrameTurnAngle(FrameTurn::Pitch, 1, 1)),
                                                     MatrixRotationX(0))));
    EXPECT_EQ(m, expected);
}

TEST(BuildFrameMatrix, PointsWithinTheBandGiveNoTurn) {
    const Matrix m = BuildFrameMatrix({1, 2, 3}, {1.00001f - 1e-6f, 2, 3.000005f}, {1, 2.000009f, 3.000009f});
    EXPECT_EQ(m, MatrixTranslation(-1, -2, -3));
}

}  // namespace
