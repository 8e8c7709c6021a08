/*
 * Checks the vector, matrix and quaternion functions of the math header against hand-worked values
 * and against each other. Points are row vectors multiplied from the left, so in a product the
 * left factor acts first, and this order runs through the transform, view, projection and
 * quaternion tests. The two ExpectNear overloads compare element by element within a tolerance,
 * and FromRows writes expected matrices as they appear on paper. Larger tests walk a table of
 * cases, while edge inputs such as zero vectors, singular matrices and NaN have their own
 * expectations. The tests share only constants and helpers, so they can run in any order.
 */
#include "platform/math/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// An absolute bound, not a relative one. The largest element compared with it is 76, where
// neighbouring floats are about 7.6e-6 apart, so bigger expected values would need a wider
// tolerance.
constexpr float kTolerance = 1e-5f;

// A NaN in the actual vector fails here too, because its difference from the expected value is
// never within the tolerance.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance = kTolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element " << r << "," << c;
}

// Fills the matrix in reading order, the outer list giving the row and the inner list the column.
// The indexes are not checked, so a list must not exceed four rows of four values.
Matrix FromRows(std::initializer_list<std::initializer_list<float>> rows) {
    Matrix m;
    int r = 0;
    for (auto row : rows) {
        int c = 0;
        for (float v : row) m.m[r][c++] = v;
        ++r;
    }
    return m;
}

// Where an elementary transform carries a point, in the left-handed row-vector convention.
struct PointCase {
    const char* name;
    // Applied to the point with Vec3TransformCoord, so a table entry covers both the builder of
    // the matrix and the row-vector multiplication.
    Matrix transform;
    Vector3 point;
    Vector3 expected;
};

TEST(Math3d, ElementaryTransformsCarryPointsAsDirect3DDoes) {
    // Rounded to float, this angle has a cosine of about -4e-8 rather than 0, which is why the
    // results are compared with a tolerance.
    const float quarter = kPi / 2;
    // The combined case shows the order: (1,0,0) is scaled to (2,0,0), turned to (0,2,0), then
    // moved to (1,2,0). With the factors reversed it would end at (0,4,0). The axis {0, 2, 0} is
    // deliberately not of unit length, so the axis rotation has to normalise it, and a zero axis
    // has to give the identity instead of dividing by zero.
    const PointCase cases[] = {
        {"RotationY +90 takes +x to -z", MatrixRotationY(quarter), {1, 0, 0}, {0, 0, -1}},
        {"RotationY +90 takes +z to +x", MatrixRotationY(quarter), {0, 0, 1}, {1, 0, 0}},
        {"RotationX +90 takes +y to +z", MatrixRotationX(quarter), {0, 1, 0}, {0, 0, 1}},
        {"RotationX +90 takes +z to -y", MatrixRotationX(quarter), {0, 0, 1}, {0, -1, 0}},
        {"RotationZ +90 takes +x to +y", MatrixRotationZ(quarter), {1, 0, 0}, {0, 1, 0}},
        {"RotationZ +90 takes +y to -x", MatrixRotationZ(quarter), {0, 1, 0}, {-1, 0, 0}},
        {"Translation adds", MatrixTranslation(1, 2, 3), {1, 1, 1}, {2, 3, 4}},
        {"Scaling scales", MatrixScaling(2, 3, 4), {1, 1, 1}, {2, 3, 4}},
        {"scale, rotate, then translate (left factor first)",
         MatrixScaling(2, 2, 2) * MatrixRotationZ(quarter) * MatrixTranslation(1, 0, 0),
         {1, 0, 0}, {1, 2, 0}},
        {"yaw-pitch-roll: roll, then pitch, then yaw",
         MatrixRotationYawPitchRoll(quarter, 0, 0), {1, 0, 0}, {0, 0, -1}},
        {"yaw-pitch-roll equals Rz Rx Ry", MatrixRotationYawPitchRoll(0.3f, 0.5f, 0.7f),
         {1, 2, 3},
         Vec3TransformCoord({1, 2, 3},
                            MatrixRotationZ(0.7f) * MatrixRotationX(0.5f) * MatrixRotationY(0.3f))},
        {"axis rotation about +y equals RotationY", MatrixRotationAxis({0, 2, 0}, quarter),
         {1, 0, 0}, {0, 0, -1}},
        {"axis rotation about a zero axis is the identity", MatrixRotationAxis({0, 0, 0}, 1.0f),
         {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Vec3TransformCoord(c.point, c.transform), c.expected);
    }
}

TEST(Math3d, MatrixLayoutsMatchTheDeviceConventions) {
    // Translation in the last row; rotation rows as the device documents them.
    ExpectNear(MatrixTranslation(4, 5, 6),
               FromRows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}));
    // The sign pattern is what matters below: the positive sine sits above the diagonal for X and
    // Z, but below it for Y. Swapping the signs would turn the other way.
    float c = std::cos(0.5f), s = std::sin(0.5f);
    ExpectNear(MatrixRotationX(0.5f), FromRows({{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}));
    ExpectNear(MatrixRotationY(0.5f), FromRows({{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}));
    ExpectNear(MatrixRotationZ(0.5f), FromRows({{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    Matrix a = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    Matrix b = FromRows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 1, 1, 1}});
    // The first row is 1*2 + 4*1 = 6, 2*3 + 4*1 = 10, 3*4 + 4*1 = 16 and 4*1 = 4. The full last
    // row of b makes the product differ from b * a, so swapped operands are noticed.
    ExpectNear(a * b, FromRows({{6, 10, 16, 4}, {18, 26, 36, 8}, {30, 42, 56, 12}, {42, 58, 76, 16}}));
    ExpectNear(MatrixTranspose(a),
               FromRows({{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}}));
    EXPECT_TRUE(MatrixIsIdentity(MatrixIdentity()));
    EXPECT_EQ(MatrixIdentity().Data()[15], 1.0f);
}

TEST(Math3d, InverseRoundTripsAndRefusesSingularMatrices) {
    const Matrix invertible[] = {
        MatrixIdentity(),
        MatrixTranslation(3, -4, 5),
        MatrixScaling(2, 0.5f, -3),
        MatrixRotationYawPitchRoll(0.4f, -1.1f, 2.3f) * MatrixTranslation(10, 20, -30),
        MatrixLookAtLH({3, 4, -5}, {0, 1, 0}, {0, 1, 0}),
        MatrixPerspectiveFovLH(0.75f, 4.0f / 3.0f, 0.5f, 10000.0f),
        FromRows({{2, 1, 0, 0}, {1, 3, 1, 0}, {0, 1, 4, 1}, {1, 0, 1, 5}}),
    };
    for (const auto& m : invertible) {
        Matrix inverse;
        float det = 0;
        // A failed inversion has to stop the test here, since the products below would otherwise
        // use a matrix that was not computed.
        ASSERT_TRUE(MatrixInverse(m, inverse, &det));
        EXPECT_NE(det, 0.0f);
        // Both orders are checked, with a tolerance ten times wider than usual because rounding
        // errors add up through the inversion and the multiplication.
        ExpectNear(m * inverse, MatrixIdentity(), 1e-4f);
        ExpectNear(inverse * m, MatrixIdentity(), 1e-4f);
    }
    float det = 0;
    Matrix scaling = MatrixScaling(2, 3, 4);
    Matrix inverse;
    ASSERT_TRUE(MatrixInverse(scaling, inverse, &det));
    EXPECT_FLOAT_EQ(det, 24.0f);
    EXPECT_FLOAT_EQ(MatrixDeterminant(scaling), 24.0f);

    // Three ways to have no inverse: all zeros, one axis flattened, and a second row that is twice
    // the first.
    const Matrix singular[] = {
        Matrix{},
        MatrixScaling(1, 0, 1),  // the flat shadow projection
        FromRows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
    };
    for (const auto& m : singular) {
        // Filled with a recognisable translation so that any write to the output on failure shows
        // up. The determinant still holds 24 from above on the first pass, so reading 0 proves
        // that a failure reports it as well.
        Matrix untouched = MatrixTranslation(7, 7, 7);
        EXPECT_FALSE(MatrixInverse(m, untouched, &det));
        EXPECT_EQ(det, 0.0f);
        EXPECT_EQ(untouched, MatrixTranslation(7, 7, 7));
    }
    Matrix withNan = MatrixIdentity();
    // A NaN determinant does not compare equal to zero, so a test for zero alone would accept this
    // matrix. The call also shows that the determinant argument may be left out.
    withNan.m[1][1] = std::nanf("");
    EXPECT_FALSE(MatrixInverse(withNan, inverse));
}

TEST(Math3d, LookAtPutsTheTargetOnThePositiveZAxis) {
    Vector3 eye{0, 0, -5}, target{0, 0, 0}, up{0, 1, 0};
    Matrix view = MatrixLookAtLH(eye, target, up);
    ExpectNear(Vec3TransformCoord(target, view), {0, 0, 5});
    ExpectNear(Vec3TransformCoord(eye, view), {0, 0, 0});
    // +x of the world is to the right of a camera looking along +z with y up.
    ExpectNear(Vec3TransformCoord({1, 0, 0}, view), {1, 0, 5});
    // A camera east of the origin looking west: north (+z) is on its right.
    Matrix west = MatrixLookAtLH({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // Seen from (10,0,0), the point lies 10 ahead along -x and 1 towards +z, which gives x = 1 and
    // depth 10.
    ExpectNear(Vec3TransformCoord({0, 0, 1}, west), {1, 0, 10});
    ExpectNear(Vec3TransformCoord({0, 1, 0}, west), {0, 1, 10});
}

TEST(Math3d, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
    float zn = 0.5f, zf = 100.0f, fov = kPi / 2, aspect = 2.0f;
    Matrix p = MatrixPerspectiveFovLH(fov, aspect, zn, zf);
    ExpectNear(Vec3TransformCoord({0, 0, zn}, p), {0, 0, 0});
    ExpectNear(Vec3TransformCoord({0, 0, zf}, p), {0, 0, 1});
    // At 90 degrees the top edge at distance d is at y = d; the right edge at x = 2 d.
    ExpectNear(Vec3TransformCoord({0, 10, 10}, p), {0, 1, Vec3TransformCoord({0, 0, 10}, p).z});
    // The vertical scale is 1 at 90 degrees and the aspect of 2 halves the horizontal one, so x =
    // 20 * 0.5 / 10 = 1.
    EXPECT_NEAR(Vec3TransformCoord({20, 0, 10}, p).x, 1.0f, kTolerance);
    // Without the divide, w carries the view-space depth, here the z of 7. This is the value the
    // perspective division uses.
    Vector4 clip = Vec3Transform({1, 2, 7}, p);
    EXPECT_FLOAT_EQ(clip.w, 7.0f);

    // Width 4 and height 2 are full extents centred on the axis, so x = 2 and y = 1 are the edges.
    Matrix o = MatrixOrthoLH(4, 2, 1, 11);
    ExpectNear(Vec3TransformCoord({2, 1, 1}, o), {1, 1, 0});
    ExpectNear(Vec3TransformCoord({-2, -1, 11}, o), {-1, -1, 1});
    // Bottom 480 and top 0 flip the y axis, so (0,0) lands in the upper left corner as in screen
    // coordinates.
    Matrix oc = MatrixOrthoOffCenterLH(0, 640, 480, 0, 0, 1);
    ExpectNear(Vec3TransformCoord({0, 0, 0}, oc), {-1, 1, 0});
    ExpectNear(Vec3TransformCoord({640, 480, 1}, oc), {1, -1, 1});
}

TEST(Math3d, VectorOperations) {
    Vector3 a{1, 2, 3}, b{4, -5, 6};
    ExpectNear(Vec3Add(a, b), {5, -3, 9});
    ExpectNear(Vec3Subtract(a, b), {-3, 7, -3});
    ExpectNear(Vec3Scale(a, 2), {2, 4, 6});
    EXPECT_FLOAT_EQ(Vec3Dot(a, b), 12.0f);
    ExpectNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    ExpectNear(Vec3Cross(a, b), {27, 6, -13});
    EXPECT_FLOAT_EQ(Vec3Length({3, 4, 0}), 5.0f);
    ExpectNear(Vec3Normalize({0, 0, 2}), {0, 0, 1});
    ExpectNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    // Zero and NaN input both give exactly the zero vector, so callers get no NaN back from
    // normalising.
    EXPECT_EQ(Vec3Normalize({0, 0, 0}), (Vector3{0, 0, 0}));
    EXPECT_EQ(Vec3Normalize({std::nanf(""), 0, 0}), (Vector3{0, 0, 0}));
    // The square, 1e-60, is too small for a float and becomes 0, so a length computed purely in
    // float would mistake this vector for zero.
    EXPECT_EQ(Vec3Normalize({1e-30f, 0, 0}).x, 1.0f);  // tiny but not zero still normalises
    ExpectNear(Vec3Lerp(a, b, 0.5f), {2.5f, -1.5f, 4.5f});
    ExpectNear(Vec3Minimize(a, b), {1, -5, 3});
    ExpectNear(Vec3Maximize(a, b), {4, 2, 6});
}

TEST(Math3d, TransformCoordDividesByWAndTransformNormalIgnoresTranslation) {
    Matrix m = MatrixScaling(2, 2, 2) * MatrixTranslation(10, 20, 30);
    ExpectNear(Vec3TransformCoord({1, 1, 1}, m), {12, 22, 32});
    ExpectNear(Vec3TransformNormal({1, 1, 1}, m), {2, 2, 2});
    Matrix projective = MatrixIdentity();
    projective.m[3][3] = 2.0f;  // w = 2 for every point
    ExpectNear(Vec3TransformCoord({4, 6, 8}, projective), {2, 3, 4});
    // With the last column all zero, w is 0, and dividing would turn the 3 into infinity and the
    // zeros into NaN.
    Matrix zeroW{};
    zeroW.m[0][0] = 1;
    ExpectNear(Vec3TransformCoord({3, 0, 0}, zeroW), {3, 0, 0});  // w 0: left undivided
}

TEST(Math3d, QuaternionsRoundTripThroughMatrices) {
    // For the half turns w is 0, so the other components cannot be found by dividing by it and
    // must come from the largest diagonal element.
    const Matrix rotations[] = {
        MatrixIdentity(),
        MatrixRotationX(0.7f),
        MatrixRotationY(kPi / 2),
        MatrixRotationZ(-2.0f),
        MatrixRotationX(kPi),  // trace -1: the branches for a large diagonal element
        MatrixRotationY(kPi),
        MatrixRotationZ(kPi),
        MatrixRotationYawPitchRoll(2.9f, -0.4f, 1.7f),
        MatrixRotationAxis({1, 1, 1}, 2.5f),
    };
    for (const auto& r : rotations) {
        Quaternion q = QuaternionRotationMatrix(r);
        EXPECT_NEAR(QuaternionLength(q), 1.0f, 1e-5f);
        // The matrices are compared, not the quaternions, because q and -q describe the same
        // rotation. The absolute dot products below allow for the same ambiguity.
        ExpectNear(MatrixRotationQuaternion(q), r, 1e-5f);
    }
    // RotationY(a) is the rotation by a about +y.
    Quaternion qy = QuaternionRotationMatrix(MatrixRotationY(0.8f));
    Quaternion expected = QuaternionRotationAxis({0, 1, 0}, 0.8f);
    EXPECT_NEAR(std::fabs(QuaternionDot(qy, expected)), 1.0f, 1e-6f);
    // The translation row is ignored.
    Quaternion withMove = QuaternionRotationMatrix(MatrixRotationZ(0.3f) * MatrixTranslation(5, 6, 7));
    EXPECT_NEAR(std::fabs(QuaternionDot(withMove, QuaternionRotationAxis({0, 0, 1}, 0.3f))), 1.0f, 1e-6f);
    // Multiplication composes in the order of matrix products.
    Quaternion a = QuaternionRotationAxis({1, 0, 0}, 0.5f), b = QuaternionRotationAxis({0, 1, 0}, 1.2f);
    ExpectNear(MatrixRotationQuaternion(QuaternionMultiply(a, b)),
               MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b), 1e-5f);
    ExpectNear(MatrixRotationQuaternion(QuaternionConjugate(a)), MatrixRotationX(-0.5f), 1e-5f);
}

TEST(Math3d, QuaternionNormalizeKeepsZeroAtZero) {
    Quaternion n = QuaternionNormalize({0, 3, 0, 4});
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.w, 0.8f);
    // There is no direction to keep, so zero comes back instead of the NaN that 0 / 0 would give.
    Quaternion z = QuaternionNormalize({0, 0, 0, 0});
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.w, 0.0f);
}

struct SlerpCase {
    const char* name;
    Quaternion from;
    Quaternion to;
    // Not limited to 0 to 1: values above 1 continue the turn past the end.
    float t;
    Quaternion expected;  // compared up to sign
};

TEST(Math3d, SlerpFollowsTheShorterArcAndExtrapolates) {
    auto aboutY = [](float angle) { return QuaternionRotationAxis({0, 1, 0}, angle); };
    Quaternion far = aboutY(1.0f);
    // Its dot product with the start is negative, so the interpolation has to flip one of the two
    // to take the short way.
    Quaternion negated{-far.x, -far.y, -far.z, -far.w};
    // From 3.0 to -3.0 the short arc is about 0.28 radians through pi, not 6 radians through zero.
    // Extrapolating 0.4 by 2.5 gives 1.0. In the nearly parallel cases the cosine rounds to 1 in
    // float, so dividing by the sine of the angle would be unreliable.
    const SlerpCase cases[] = {
        {"t 0 gives the start", aboutY(0.2f), aboutY(1.4f), 0.0f, aboutY(0.2f)},
        {"t 1 gives the end", aboutY(0.2f), aboutY(1.4f), 1.0f, aboutY(1.4f)},
        {"halfway between two angles", aboutY(0.2f), aboutY(1.4f), 0.5f, aboutY(0.8f)},
        {"the same rotation written negated still goes the short way", aboutY(0.0f), negated,
         0.5f, aboutY(0.5f)},
        {"across the half turn takes the shorter arc", aboutY(3.0f), aboutY(-3.0f), 0.5f,
         aboutY(kPi)},
        {"t above 1 carries the turn on", aboutY(0.0f), aboutY(0.4f), 2.5f, aboutY(1.0f)},
        {"nearly parallel: linear fallback, unit length", aboutY(0.5f), aboutY(0.5001f), 0.5f,
         aboutY(0.50005f)},
        {"nearly parallel extrapolation", aboutY(0.5f), aboutY(0.5001f), 3.0f, aboutY(0.5003f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion q = QuaternionSlerp(c.from, c.to, c.t);
        EXPECT_NEAR(QuaternionLength(q), 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(QuaternionDot(q, c.expected)), 1.0f, 1e-5f);
    }
    // A rotation about another axis is interpolated about the common axis.
    Quaternion a = QuaternionRotationAxis({1, 2, 3}, 0.3f), b = QuaternionRotationAxis({1, 2, 3}, 1.3f);
    Quaternion mid = QuaternionSlerp(a, b, 0.5f);
    EXPECT_NEAR(std::fabs(QuaternionDot(mid, QuaternionRotationAxis({1, 2, 3}, 0.8f))), 1.0f, 1e-5f);
}

// One NaN or infinity anywhere makes a vector, quaternion or matrix not finite.
TEST(Math3d, IsFiniteLooksAtEveryComponent) {
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    // 3e38 is close to the largest float but still finite, and its square would overflow, so a
    // check based on the length would wrongly reject it.
    EXPECT_TRUE(IsFinite(Vector3{1.0f, -2.0f, 3e38f}));
    EXPECT_TRUE(IsFinite(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(IsFinite(MatrixIdentity()));
    for (float value : bad) {
        for (int i = 0; i < 3; ++i) {
            // Rebuilt for each component, so exactly one is bad at a time and a skipped component
            // cannot hide behind another.
            Vector3 v{1.0f, 2.0f, 3.0f};
            (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
            EXPECT_FALSE(IsFinite(v)) << i;
        }
        for (int i = 0; i < 4; ++i) {
            Quaternion q{0.0f, 0.0f, 0.0f, 1.0f};
            (i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w) = value;
            EXPECT_FALSE(IsFinite(q)) << i;
        }
        for (int i = 0; i < 16; ++i) {
            Matrix m = MatrixIdentity();
            m.Data()[i] = value;
            EXPECT_FALSE(IsFinite(m)) << i;
        }
    }
}

}  // namespace
