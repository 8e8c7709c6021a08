/*
 * Checks cylindrical wind zones read from model file sections: which points they catch, what wind
 * they add there, and how far they can reach. A test writes a section, builds a Wind from it, and
 * has Update turn a pose into a WindPlacement; GetWindAt and ZoneReach then work from that
 * placement, so one zone can serve several poses. Update has to come first, since a default
 * placement yields no wind. GetWindAt also publishes the point, in zone axes, through the shared
 * WindZonePoint, which the reach test uses to detect a hit.
 */
#include "model/wind.h"
#include "tests/model/model_fixture.h"
#include "tests/support/placer.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

class WindTest : public ModelTest {
protected:
    // GetWindAt adds to its last argument, so a fresh sum gives this zone's wind alone, and zero
    // where the point lies outside.
    Vector3 WindAt(Wind& zone, const WindPlacement& placement, const Vector3& point) {
        Vector3 sum;
        zone.GetWindAt(placement, point, sum);
        return sum;
    }
    // `rotation` is the turning part of `placement` given on its own; a caller that turns the pose
    // has to pass both, as the two-instance test does.
    WindPlacement Place(Wind& zone, const Matrix& placement = MatrixIdentity(), const Matrix& rotation = MatrixIdentity()) {
        WindPlacement p;
        zone.Update(placement, rotation, p);
        return p;
    }
};

TEST_F(WindTest, TheCylinderIncludesItsSurfaceAndBothFaces) {
    const std::string path = Write("m.3dm",
                                   "[Gust]\nOrientationX=1\nRadius=2\nLength=10\nWindVectorX=5\n");
    Wind zone("Gust", path);
    const WindPlacement placement = Place(zone);
    ASSERT_TRUE(placement.placed);
    struct Case {
        Vector3 point;
        bool inside;
    };
    // The rim point (10, 0, -2) sits on both limits at once. The last point has its y and z within
    // 2, but its distance from the axis is sqrt(4.5), about 2.12, so a square cross-section would
    // wrongly accept it.
    const Case cases[] = {
        {{5, 0, 0}, true},       {{0, 0, 0}, true},         {{10, 0, 0}, true},  {{0, 2, 0}, true},
        {{10, 0, -2}, true},     {{-0.001f, 0, 0}, false},  {{10.001f, 0, 0}, false},
        {{5, 0, 2.001f}, false}, {{5, 1.5f, 1.5f}, false},
    };
    for (const Case& c : cases) {
        const Vector3 wind = WindAt(zone, placement, c.point);
        EXPECT_EQ(wind, (c.inside ? Vector3{5, 0, 0} : Vector3{}))
            << c.point.x << "," << c.point.y << "," << c.point.z;
    }
}

TEST_F(WindTest, WindIsGivenInZoneAxes) {
    const std::string path = Write("m.3dm",
                                   "[AlongX]\nOrientationX=1\nRadius=1\nLength=10\nWindVectorX=5\n"
                                   "[AlongZ]\nOrientationZ=1\nRadius=1\nLength=10\nWindVectorX=5\nWindVectorY=1\n"
                                   "[NoAxis]\nRadius=1\nLength=10\nWindVectorX=5\n"
                                   "[Point]\nPositionY=3\nWindVectorZ=2\n");
    Wind alongX("AlongX", path), alongZ("AlongZ", path), noAxis("NoAxis", path), point("Point", path);
    ExpectNear(WindAt(alongX, Place(alongX), {1, 0, 0}), {5, 0, 0});
    // Zone x runs along world +z, so the 5 lands in z, while zone y stays world up and keeps the
    // 1.
    ExpectNear(WindAt(alongZ, Place(alongZ), {0, 0, 1}), {0, 1, 5});
    // Without an orientation the axes are the world's: the axis runs along +x.
    ExpectNear(WindAt(noAxis, Place(noAxis), {4, 0, 0}), {5, 0, 0});
    EXPECT_EQ(WindAt(noAxis, Place(noAxis), {0, 0, 4}), (Vector3{}));
    // Radius and length 0: only the origin itself.
    const WindPlacement p = Place(point);
    ExpectNear(WindAt(point, p, {0, 3, 0}), {0, 0, 2});
    EXPECT_EQ(WindAt(point, p, {0, 3.01f, 0}), (Vector3{}));
}

TEST_F(WindTest, PublishesThePointAndVariesWithIt) {
    const std::string path = Write("m.3dm",
                                   "[Ramp]\nOrientationZ=1\nRadius=1\nLength=10\nWindVectorX=_VectorX*2\n"
                                   "WindVectorZ=_VectorZ\n");
    Wind zone("Ramp", path);
    const WindPlacement placement = Place(zone);
    // Zone axes of an axis along world +z: x is world +z, y world up, z world -x.
    ExpectNear(WindAt(zone, placement, {0.5f, 0, 3}), {0.5f, 0, 6});
    // World (0.5, 0, 3) is (3, 0, -0.5) in zone axes. The expressions give 3*2 = 6 along zone x
    // and -0.5 along zone z; zone z is world -x, so the wind in world axes is (0.5, 0, 6).
    EXPECT_NEAR(WindZonePoint.X, 3.0, 1e-6);
    EXPECT_NEAR(WindZonePoint.Y, 0.0, 1e-6);
    EXPECT_NEAR(WindZonePoint.Z, -0.5, 1e-6);
    ExpectNear(WindAt(zone, placement, {0, 0, 7}), {0, 0, 14});
    EXPECT_NEAR(WindZonePoint.X, 7.0, 1e-6);
    // 20 is past the length of 10, so nothing is published and X keeps the 7 of the call before.
    EXPECT_EQ(WindAt(zone, placement, {0, 0, 20}), (Vector3{}));
    EXPECT_NEAR(WindZonePoint.X, 7.0, 1e-6) << "a point outside leaves the published point";
}

TEST_F(WindTest, OverlappingZonesAdd) {
    const std::string path = Write("m.3dm",
                                   "[A]\nOrientationX=1\nRadius=5\nLength=10\nWindVectorX=1\n"
                                   "[B]\nOrientationX=1\nRadius=5\nLength=10\nWindVectorY=2\n");
    Wind a("A", path), b("B", path);
    const WindPlacement pa = Place(a), pb = Place(b);
    Vector3 sum;
    a.GetWindAt(pa, {1, 0, 0}, sum);
    b.GetWindAt(pb, {1, 0, 0}, sum);
    ExpectNear(sum, {1, 2, 0});
}

TEST_F(WindTest, EachPlacementCarriesTheZoneOfItsOwner) {
    // A model's zone 1 m ahead of the body origin, blowing along the body's +z axis.
    const std::string path = Write("m.3dm",
                                   "[Wash]\nPositionZ=1\nOrientationZ=1\nRadius=0.5\nLength=3\nWindVectorX=-4\n");
    Wind zone("Wash", path);
    WindPlacement never;
    EXPECT_EQ(WindAt(zone, never, {0, 0, 0}), (Vector3{})) << "a zone never placed adds nothing";

    // Instance A at (100, 0, 0) flying along world +z; instance B at (0, 0, 50) turned to
    // fly along world +x.
    const Matrix rotationB = MatrixRotationY(1.5707964f);
    const WindPlacement a = Place(zone, MatrixTranslation(100, 0, 0), MatrixIdentity());
    // The turn takes the local offset (0, 0, 1) to (1, 0, 0) before the shift by (0, 0, 50), which
    // puts the origin at (1, 0, 50). The looser tolerance leaves room for the rounded quarter
    // turn.
    const WindPlacement b = Place(zone, rotationB * MatrixTranslation(0, 0, 50), rotationB);
    ExpectNear(a.origin, {100, 0, 1});
    ExpectNear(b.origin, {1, 0, 50}, 1e-4f);
    ExpectNear(WindAt(zone, a, {100, 0, 2}), {0, 0, -4}, 1e-4f);
    ExpectNear(WindAt(zone, b, {2, 0, 50}), {-4, 0, 0}, 1e-4f);
    EXPECT_EQ(WindAt(zone, a, {2, 0, 50}), (Vector3{}));
    EXPECT_EQ(WindAt(zone, b, {100, 0, 2}), (Vector3{}));
}

TEST_F(WindTest, NonFiniteGeometryLeavesTheZoneUnplaced) {
    // The product overflows a double to infinity, so the position has no finite value. Update
    // reports this through `placed`, and GetWindAt then adds nothing.
    const std::string path = Write("m.3dm", "[Bad]\nPositionX=1e300*1e300\nRadius=1e300\nLength=1e300\nWindVectorX=1\n");
    Wind zone("Bad", path);
    const WindPlacement p = Place(zone);
    EXPECT_FALSE(p.placed);
    EXPECT_EQ(WindAt(zone, p, {0, 0, 0}), (Vector3{}));
}

TEST_F(WindTest, EveryPointAZoneFindsInsideLiesInItsReach) {
    // Zones turned every way, placed near and far out (where a single-precision coordinate
    // is coarse), long and thin, flat, a point; the points on and just past their rims,
    // where a point inside lies farthest from the middle of the axis, and some at random.
    struct Case {
        const char* zone;
        float farOut;  // m from the world origin
    };
    const Case cases[] = {
        {"OrientationX=1\nRadius=2\nLength=10", 0.0f},
        {"OrientationX=0.3\nOrientationY=-0.8\nOrientationZ=0.5\nRadius=3\nLength=1", 50.0f},
        {"OrientationY=1\nRadius=30\nLength=400", 2000.0f},
        {"OrientationZ=-1\nRadius=0.01\nLength=1000", 30000.0f},
        {"OrientationX=-1\nOrientationY=1\nRadius=500\nLength=0", 1e5f},
        {"PositionY=3\nRadius=0\nLength=0", 1e6f},
        {"OrientationX=1\nOrientationZ=1\nRadius=5\nLength=10", 3e7f},
    };
    uint64_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Wind zone("Zone", Write("m.3dm", std::string("[Zone]\n") + c.zone + "\nWindVectorX=1\n"));
        Placer draw(seed++);
        for (int placing = 0; placing < 20; ++placing) {
            const Matrix rotation = MatrixRotationX(draw.Next(-3.2f, 3.2f)) * MatrixRotationY(draw.Next(-3.2f, 3.2f)) *
                                    MatrixRotationZ(draw.Next(-3.2f, 3.2f));
            const Matrix world = rotation * MatrixTranslation(draw.Next(-1, 1) * c.farOut, draw.Next(-1, 1) * c.farOut,
                                                              draw.Next(-1, 1) * c.farOut);
            const WindPlacement placement = Place(zone, world, rotation);
            ASSERT_TRUE(placement.placed);
            Vector3 centre;
            double radius = 0.0;
            // The radius should be close to the hypotenuse over half the length and the cylinder's
            // radius: for length 10 and radius 2, hypot(5, 2), about 5.39.
            ASSERT_EQ(ZoneReach(placement, centre, radius), WindZoneReach::Sphere);
            const float r = static_cast<float>(placement.radius), length = static_cast<float>(placement.length);
            int inside = 0;
            for (int i = 0; i < 400; ++i) {
                // `out` scales the rim by 1 - 1e-6 to 1 + 3e-6, so points fall on either side of
                // the surface, where rounding decides whether the zone takes them.
                const float turn = draw.Next(0, 6.2832f), out = 1.0f + draw.Next(-1e-6f, 3e-6f);
                Vector3 local{i % 2 ? 0.0f : length, r * out * std::cos(turn), r * out * std::sin(turn)};
                // Every fifth point is drawn from a box reaching a tenth beyond the cylinder, so
                // the interior is sampled too.
                if (i % 5 == 4) local = {draw.Next(-0.1f, 1.1f) * length, draw.Next(-1.1f, 1.1f) * r, draw.Next(-1.1f, 1.1f) * r};
                if (i % 3 == 2) local.x *= out;
                // The origin itself lies inside every zone (the frame takes it to zone axes exactly).
                const Vector3 point = i == 0 ? placement.origin : Vec3TransformCoord(local, placement.inverseFrame);
                // GetWindAt overwrites X only for a point it finds inside, so a NaN still there
                // afterwards means outside. The zone's own test thus picks the points, and the
                // reach is held to exactly those.
                WindZonePoint.X = std::numeric_limits<double>::quiet_NaN();
                WindAt(zone, placement, point);
                if (std::isnan(WindZonePoint.X)) continue;
                ++inside;
                const double x = static_cast<double>(point.x) - centre.x, y = static_cast<double>(point.y) - centre.y,
                             z = static_cast<double>(point.z) - centre.z;
                EXPECT_LE(std::sqrt(x * x + y * y + z * z), radius)
                    << "placing " << placing << " point " << point.x << ", " << point.y << ", " << point.z;
            }
            // The origin, tried at i == 0, should count here; without a hit the loop would pass
            // having checked nothing.
            EXPECT_GT(inside, 0) << "placing " << placing;
            // Not much wider than the cylinder.
            EXPECT_LE(radius, std::hypot(placement.length / 2, placement.radius) * 1.001 + 1e-4 * c.farOut * 4 + 1e-3);
        }
    }
}

TEST_F(WindTest, AZoneThatFindsNoPointHasNoReachAndOneOfNoNumberReachesEverywhere) {
    // 1e300*1e300 is infinity, and infinity minus infinity is NaN. No distance compares as at most
    // NaN, so NoRadius catches nothing, whereas an infinite length or radius has no enclosing
    // sphere.
    const std::string path = Write("m.3dm",
                                   "[Flat]\nRadius=-1\nLength=5\n[Backwards]\nRadius=1\nLength=-5\n"
                                   "[NoRadius]\nRadius=(1e300*1e300)-(1e300*1e300)\nLength=5\n"
                                   "[Endless]\nRadius=1\nLength=1e300*1e300\n[Wide]\nRadius=1e300*1e300\nLength=1\n");
    struct Case {
        const char* zone;
        WindZoneReach reach;
    };
    const Case cases[] = {{"Flat", WindZoneReach::Nowhere},
                          {"Backwards", WindZoneReach::Nowhere},
                          {"NoRadius", WindZoneReach::Nowhere},
                          {"Endless", WindZoneReach::Everywhere},
                          {"Wide", WindZoneReach::Everywhere}};
    for (const Case& c : cases) {
        Wind zone(c.zone, path);
        WindPlacement placement = Place(zone);
        Vector3 centre;
        double radius = 0.0;
        EXPECT_EQ(ZoneReach(placement, centre, radius), c.reach) << c.zone;
        // Being unplaced outranks the geometry: even Endless and Wide drop to Nowhere.
        placement.placed = false;
        EXPECT_EQ(ZoneReach(placement, centre, radius), WindZoneReach::Nowhere) << c.zone << " not placed";
    }
    // A frame that is not a turn (no frame the zone builds is one) could carry points anywhere.
    Wind zone("Flat", path);
    WindPlacement placement = Place(zone);
    // Flat's radius of -1 would answer Nowhere whatever the frame, so a usable radius comes first.
    placement.radius = 1.0;
    Vector3 centre;
    double radius = 0.0;
    ASSERT_EQ(ZoneReach(placement, centre, radius), WindZoneReach::Sphere);
    placement.frame.m[0][0] = 2.0f;
    EXPECT_EQ(ZoneReach(placement, centre, radius), WindZoneReach::Everywhere);
    placement.frame = MatrixIdentity();
    // The reset leaves a pure turn in the upper 3x3, so this fourth-column entry alone must change
    // the answer; it makes w depend on x.
    placement.frame.m[0][3] = 0.5f;
    EXPECT_EQ(ZoneReach(placement, centre, radius), WindZoneReach::Everywhere);
}

}  // namespace
