/*
 * Checks the angles and matrices that put three points into a frame: the origin at zero, the first
 * point on +X, the second in the XY plane with y not negative. The angle table comes first,
 * because later tests build their expected matrices from FrameTurnAngle itself. The frame tests
 * then look at mapped points within tolerances and at degenerate inputs by matrix equality. The
 * last test recomputes each frame step by step with ThreeProductFrame, and its Y axis with
 * YAxisThroughTheInverse, and compares finite results bit by bit.
 */
#include "model/frame_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// A NAN in yaw alone marks a computed row; pitch and roll are then overwritten too, whatever they
// hold.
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
    // Yaw has the opposite sign to pitch and roll in most rows, but with u negative and v zero all
    // three are +pi. The band includes 1e-5 itself, on both sides of zero.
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
            // This is the float pi widened, not the double nearest to pi. The sums below are
            // rounded to float only at the end and compared exactly, so the choice of pi can
            // change the last bit.
            const double pi = kPi;
            if (c.u > 0) {
                yaw = static_cast<float>(a);
                pitch = roll = static_cast<float>(-a);
            } else if (c.v > 0) {
                yaw = static_cast<float>(pi + a);
                pitch = roll = static_cast<float>(-pi - a);
            } else {
                // Only here do pitch and roll part, by a full turn. For u = -2, v = -1, a is
                // 0.4636: yaw is 3.605, pitch -3.605 and roll 2.678. Pitch and roll describe the
                // same rotation, but the exact comparison tells them apart.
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

// Takes dot products of the rows of the upper left 3x3 block: 1 for a row with itself, 0 for two
// different rows. The translation is not looked at.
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
        // The frame keeps lengths, so the first point's x is its distance from the origin. In the
        // second case the offset is (3, -3, 4), which gives sqrt(34), about 5.83.
        EXPECT_NEAR(f.x, Vec3Length(c.first - c.origin), 1e-4f);
        EXPECT_NEAR(f.y, 0.0f, 1e-4f);
        EXPECT_NEAR(f.z, 0.0f, 1e-4f);
        // The XY plane alone would leave two possible rolls half a turn apart; the sign of y
        // settles which one is meant.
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
        // The second point's offset is (0, 0, 2), so the roll is taken from u = 0, v = 2 and is
        // -pi/2, which turns +z onto +y.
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
        // The pitch takes (1, 0, 1) to about (0, -1, 1). The roll must come from this turned
        // point: u = -1, v = 1 gives -3pi/4, and y becomes sqrt(2).
        const Vector3 turned = Map(second, MatrixRotationZ(-kHalfPi));
        // Float products are not associative, so the grouping from the right matters to the
        // equality check below. ThreeProductFrame groups the same way.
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
        // The second point is the origin, so its offset stays zero through every turn and the roll
        // is 0.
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
    // The pitch for (1, 1) is -pi/4 and takes (2, 2, 0) to about (2.83, 0, 0). Any rounding left
    // in y is inside the zero band, so the roll is exactly 0.
    const Matrix expected =
        MatrixMultiply(MatrixTranslation(0, 0, 0),
                       MatrixMultiply(MatrixRotationY(0),
                                      MatrixMultiply(MatrixRotationZ(FrameTurnAngle(FrameTurn::Pitch, 1, 1)),
                                                     MatrixRotationX(0))));
    EXPECT_EQ(m, expected);
}

TEST(BuildFrameMatrix, PointsWithinTheBandGiveNoTurn) {
    // As a float, 1.00001f lies slightly more than 1e-5 above 1, outside the band; taking off 1e-6
    // leaves an offset of about 9e-6. With every offset inside the band all three angles are 0 and
    // only the translation remains.
    const Matrix m = BuildFrameMatrix({1, 2, 3}, {1.00001f - 1e-6f, 2, 3.000005f}, {1, 2.000009f, 3.000009f});
    EXPECT_EQ(m, MatrixTranslation(-1, -2, -3));
}

}  // namespace

// The frame as three full products and the +Y axis through the general inverse, with the
// platform maths: the fast forms must give these to the bit.
Matrix ThreeProductFrame(const Vector3& origin, const Vector3& first, const Vector3& second) {
    const Matrix t = MatrixTranslation(-origin.x, -origin.y, -origin.z);
    Vector3 d1 = Vec3TransformCoord(first, t);
    Vector3 d2 = Vec3TransformCoord(second, t);
    const Matrix ry = MatrixRotationY(FrameTurnAngle(FrameTurn::Yaw, d1.x, d1.z));
    // Both points take the yaw before the pitch is read, since the pitch needs the first point's x
    // after it has been turned into the XY plane.
    d1 = Vec3TransformCoord(d1, ry);
    d2 = Vec3TransformCoord(d2, ry);
    const Matrix rz = MatrixRotationZ(FrameTurnAngle(FrameTurn::Pitch, d1.x, d1.y));
    // Only the second point is turned further, because the roll depends on nothing else.
    d2 = Vec3TransformCoord(d2, rz);
    const Matrix rx = MatrixRotationX(FrameTurnAngle(FrameTurn::Roll, d2.y, d2.z));
    return MatrixMultiply(t, MatrixMultiply(ry, MatrixMultiply(rz, rx)));
}

Vector3 YAxisThroughTheInverse(const Matrix& frame) {
    Matrix inverse;
    // For a pure rotation the transpose is the inverse, so it stands in when the inversion fails.
    if (!MatrixInverse(frame, inverse)) inverse = MatrixTranspose(frame);
    // The vector is transformed as a point, so the frame's translation counts: the result is the
    // outside position of the frame's (0, 1, 0), not a bare direction.
    return Vec3TransformCoord(Vector3{0.0f, 1.0f, 0.0f}, inverse);
}

template <class T>
bool SameBits(const T& a, const T& b) {
    // Stricter than ==, which takes 0.0f and -0.0f as equal. T has to be plain data without
    // padding, or bytes with no meaning would be compared.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(BuildFrameMatrix, FastFormsGiveTheThreeProductsAndTheInverseToTheBit) {
    // The fixed seed repeats the same points on each run with a given standard library, so a
    // reported case number can be found again.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
    auto any = [&] { return Vector3{spread(random), spread(random), spread(random)}; };
    struct Points {
        Vector3 origin, first, second;
    };
    // Exact zeros (with their signs), points on the axes and within the zero band, and
    // non-finite numbers, besides random points.
    std::vector<Points> cases = {
        {{}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
        {{}, {-0.0f, 3.0f, -0.0f}, {0.0f, 0.0f, -1.0f}},
        {{}, {-2.0f, -0.0f, 0.0f}, {-0.0f, -1.0f, 0.0f}},
        {{}, {5.0f, 1e-6f, -1e-6f}, {1e-6f, 2.0f, 1e-6f}},
        {{}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, -0.0f, 2.0f}, {1.0f, 5.0f, 2.0f}, {1.0f, 6.0f, 3.0f}},
        {{}, {1e30f, 1e-30f, -1e30f}, {0.0f, 1.0f, 0.0f}},
        {{}, {std::numeric_limits<float>::infinity(), 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{}, {std::nanf(""), 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{std::nanf(""), 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    // Odd rounds put the origin at zero, even ones draw it at random, so both kinds of translation
    // are covered.
    for (int i = 0; i < 2000; ++i) cases.push_back({i % 2 ? Vector3{} : any(), any(), any()});
    for (size_t i = 0; i < cases.size(); ++i) {
        const Points& p = cases[i];
        const Matrix frame = BuildFrameMatrix(p.origin, p.first, p.second);
        const Matrix expected = ThreeProductFrame(p.origin, p.first, p.second);
        // Infinities count here as well as NaN. The bits of a NaN may depend on the order of
        // operations, so for such cases it is only required that the frame is not finite either.
        const bool anyNaN = !IsFinite(expected);
        if (!anyNaN) {
            EXPECT_TRUE(SameBits(frame, expected)) << "case " << i;
        } else {
            EXPECT_FALSE(IsFinite(frame)) << "case " << i;
        }
        const Vector3 axis = FrameYAxisOutside(frame);
        const Vector3 through = YAxisThroughTheInverse(frame);
        // Without a finite reference there is nothing to compare bit by bit, so the axis goes
        // unchecked.
        if (IsFinite(through)) {
            EXPECT_TRUE(SameBits(axis, through)) << "case " << i;
        }
    }
    // Frames that are not plain rotations take the general inverse.
    const Matrix scaled = MatrixScaling(3.0f, 0.25f, 1.0f);
    // The inverse stretches y by 1 / 0.25 = 4 where the transpose would give 0.25, so a shortcut
    // meant for rotations would show up here.
    EXPECT_TRUE(SameBits(FrameYAxisOutside(scaled), YAxisThroughTheInverse(scaled)));
    const Matrix projection = MatrixPerspectiveFovLH(0.8f, 1.5f, 0.1f, 100.0f);
    EXPECT_TRUE(SameBits(FrameYAxisOutside(projection), YAxisThroughTheInverse(projection)));
    EXPECT_TRUE(SameBits(FrameYAxisOutside(Matrix{}), YAxisThroughTheInverse(Matrix{})));
}
