// Random landings on random landing gears: whatever the attitude and speed at touchdown, the
// motion stays finite, the contacts end on the ground, and the contact state machine never
// needs its re-entry limit while the four contacts lie in one plane.

#include "tests/model/flight_fixture.h"
#include "tests/model/model_texts.h"

#include <random>

// Fewer under the sanitizers (the build sets it).
#ifndef VL_RANDOM_LANDINGS
#define VL_RANDOM_LANDINGS 3000
#endif

namespace {

struct LandingResults {
    int capHits = 0;     // sub-steps that reached the re-entry limit
    int deepEnds = 0;    // landings with a contact deeper than allowed at the end
    int nonFinite = 0;   // landings whose motion was not finite
    int endStates[4] = {};
    std::string firstDeep;
};

class RandomLandingsTest : public FlightTest {
protected:
    // Contact and mass positions are named values, so one model takes every layout.
    std::shared_ptr<LoggedValue> contact[4][3];
    std::shared_ptr<LoggedValue> massPoint[4][3];

    Model& LoadGear() {
        std::string text = "[ContactForces]\nC0\nC1\nC2\nC3\n[Masses]\nM0\nM1\nM2\nM3\n";
        const char axes[] = {'X', 'Y', 'Z'};
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            std::string contactKeys, massKeys;
            for (int a = 0; a < 3; ++a) {
                const std::string c = "C" + n + axes[a], m = "M" + n + axes[a];
                contact[i][a] = RegisterValue(c, 0.0);
                massPoint[i][a] = RegisterValue(m, 0.0);
                contactKeys += std::string("Position") + axes[a] + "=" + c + "\n";
                massKeys += std::string("Position") + axes[a] + "=" + m + "\n";
            }
            text += "[C" + n + "]\nVectorZ=1\nCoeffOfFriction=0.01\n" + contactKeys;
            text += "[M" + n + "]\nValue=2.5\n" + massKeys;
        }
        return LoadText("gear.3dm", text + DragSurfaceText(0.05));
    }

    // count landings of random layouts for one second each.
    LandingResults RunLandings(Model& gear, int count, float jitter, uint32_t seed);
};

// A random convex layout in cyclic order, in a plane tilted a little from the body axes
// below the masses; the masses lie above the middle of the layout.
struct Layout {
    Vector3 contacts[4];
    Vector3 masses[4];
};

// Whether the points, seen from above in the layout plane (x, z), go round a convex polygon
// in one sense, every point at least minimum away from the lines of the edges it is not on
// (no three contacts nearly in a row).
bool IsProperCycle(const Vector3 (&p)[4], float minimum) {
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector3 a = p[(i + 1) % 4] - p[i];
        const Vector3 b = p[(i + 2) % 4] - p[(i + 1) % 4];
        const float turn = a.z * b.x - a.x * b.z;
        (turn > 0.0f ? positive : negative) += 1;
        const float length = std::sqrt(a.x * a.x + a.z * a.z);
        for (int k = 2; k < 4; ++k) {
            const Vector3 r = p[(i + k) % 4] - p[i];
            if (std::fabs(a.z * r.x - a.x * r.z) / length < minimum) return false;
        }
    }
    return positive == 4 || negative == 4;
}

// jitter moves each contact up or down by up to that much, out of the layout's plane.
Layout RandomLayout(std::mt19937& random, float jitter) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    Layout layout;
    Vector3 flat[4];
    do {
        const float start = between(0.0f, 6.2831853f);
        for (int i = 0; i < 4; ++i) {
            const float angle = start + 1.5707963f * static_cast<float>(i) + between(-0.6f, 0.6f);
            const float radius = between(0.1f, 0.6f);
            flat[i] = {radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
        }
    } while (!IsProperCycle(flat, 0.1f));
    const Matrix tilt = MatrixMultiply(MatrixRotationX(between(-0.25f, 0.25f)), MatrixRotationZ(between(-0.25f, 0.25f)));
    const float depth = between(-0.4f, -0.05f);
    for (int i = 0; i < 4; ++i) {
        layout.contacts[i] = Vec3TransformNormal(flat[i], tilt) + Vector3{0.0f, depth, 0.0f};
        layout.contacts[i].y += jitter * between(-1.0f, 1.0f);
    }
    for (int i = 0; i < 4; ++i)
        layout.masses[i] = Vector3{between(-0.05f, 0.05f), between(0.0f, 0.2f), between(-0.05f, 0.05f)};
    return layout;
}

// The layout's own offset: how much deeper than 1 mm a contact may end by the rules of the
// contact states. Four contacts stand until one is more than 1 mm below the ground; a
// hinge is re-seated only once one of its contacts is more than 0.5 mm off the ground;
// and on a hinge only the third contact is watched. The fourth lies in the plane of the
// others, so it can end as deep as the watched contacts (1.5 mm) times the ratio of its
// distance from the hinge line to the third's. Plus how far the four contacts lie from
// one plane.
float LayoutOffset(const Layout& layout) {
    const Vector3* p = layout.contacts;
    auto distanceFromLine = [](const Vector3& point, const Vector3& a, const Vector3& b) {
        return Vec3Length(Vec3Cross(point - a, Vec3Normalize(b - a)));
    };
    float worstRatio = 1.0f;
    for (int i = 0; i < 4; ++i) {
        const Vector3& a = p[i];
        const Vector3& b = p[(i + 1) % 4];
        const float d1 = distanceFromLine(p[(i + 2) % 4], a, b);
        const float d2 = distanceFromLine(p[(i + 3) % 4], a, b);
        worstRatio = std::max(worstRatio, std::max(d1 / d2, d2 / d1));
    }
    const Vector3 normal = Vec3Normalize(Vec3Cross(p[1] - p[0], p[2] - p[0]));
    const float nonPlanarity = std::fabs(Vec3Dot(p[3] - p[0], normal));
    return 0.0015f * worstRatio - 0.001f + nonPlanarity;
}

LandingResults RandomLandingsTest::RunLandings(Model& gear, int count, float jitter, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    LandingResults results;
    for (int landing = 0; landing < count; ++landing) {
        const Layout layout = RandomLayout(random, jitter);
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 3; ++a) {
                contact[i][a]->value = (&layout.contacts[i].x)[a];
                massPoint[i][a]->value = (&layout.masses[i].x)[a];
            }
        ModelSpawn spawn(&gear);
        // Up to 14 degrees of bank and pitch on any heading, up to 2 m/s across the ground
        // and 4 m/s down, turning at up to 0.5 rad/s about each axis.
        spawn.startRotation = {between(-0.25f, 0.25f), between(-3.1f, 3.1f), between(-0.25f, 0.25f)};
        spawn.startPosition = {0.0f, between(0.35f, 0.8f), 0.0f};
        spawn.startVelocity = {between(-2.0f, 2.0f), between(-4.0f, 0.0f), between(-2.0f, 2.0f)};
        spawn.startAngularVelocity = {between(-0.5f, 0.5f), between(-0.5f, 0.5f), between(-0.5f, 0.5f)};
        spawn.Reset();

        bool finite = true;
        for (int frame = 0; frame < 60 && finite; ++frame) {  // one second
            Frame(spawn);
            finite = IsFinite(spawn.position) && IsFinite(spawn.velocity) && IsFinite(spawn.angularVelocity) &&
                     IsFinite(spawn.worldCg) && OrthonormalityError(spawn.rotation) < 1e-5f;
            // Also where the re-entries ended at their limit.
            EXPECT_EQ(spawn.pivot, spawn.PivotForContactState()) << "landing " << landing << " frame " << frame;
        }
        results.nonFinite += finite ? 0 : 1;
        results.capHits += static_cast<int>(spawn.reentryCapHits);
        ++results.endStates[spawn.contactState & 3];
        const float depth = -LowestContactHeight(spawn);
        if (depth > 0.001f + LayoutOffset(layout)) {
            if (results.deepEnds++ == 0)
                results.firstDeep = "landing " + std::to_string(landing) + ": a contact ends " + std::to_string(depth) +
                                    " m deep in contact state " + std::to_string(spawn.contactState);
        }
    }
    return results;
}

TEST_F(RandomLandingsTest, LandingsStayFiniteAndEndOnTheGround) {
    Model& gear = LoadGear();
    const LandingResults results = RunLandings(gear, VL_RANDOM_LANDINGS, 0.0f, 20240611);
    EXPECT_EQ(results.nonFinite, 0);
    EXPECT_EQ(results.deepEnds, 0) << results.firstDeep;
    EXPECT_EQ(results.capHits, 0);
    // Most landings end on the ground (the rest tumbled over or are still falling).
    EXPECT_GT(results.endStates[FourContacts] + results.endStates[Hinge], VL_RANDOM_LANDINGS / 2);
    EXPECT_TRUE(messages.Messages().empty());
}

// Four contacts out of one plane cannot all stand on the ground: the model leaves the
// four-contact state for the air with no time used, touches down again at once, and so
// on. Such sub-steps end at the re-entry limit, with the reference point of the state
// reached, and the motion stays finite.
TEST_F(RandomLandingsTest, GearsOutOfPlaneEndSubStepsAtTheReentryLimit) {
    Model& gear = LoadGear();
    const LandingResults results = RunLandings(gear, 100, 0.01f, 7);
    EXPECT_EQ(results.nonFinite, 0);
    EXPECT_GT(results.capHits, 0);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
