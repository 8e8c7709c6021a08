// The grid of bounding spheres lists every sphere that a query's sphere touches, each once,
// and never a bound that is no sphere: after building, adding and moving bounds (into
// other cells, out of the grid's reach, to no sphere and back).

#include "scene/sphere_grid.h"
#include "tests/support/placer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

double Distance(const Vector3& a, const Vector3& b) {
    const double x = static_cast<double>(a.x) - b.x, y = static_cast<double>(a.y) - b.y,
                 z = static_cast<double>(a.z) - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Mostly small spheres in a box of the given side, some large ones, and a few odd ones:
// no sphere, an endless one, one far out, one of no number.
SphereGrid::Bound AnyBound(Placer& draw, float side) {
    const float kind = draw.Next(0, 1);
    const Vector3 at{draw.Next(-side, side), draw.Next(-side, side), draw.Next(-side, side)};
    if (kind < 0.05f) return {at, -1.0};
    if (kind < 0.07f) return {at, std::numeric_limits<double>::infinity()};
    if (kind < 0.09f) return {{1e30f, at.y, at.z}, 2.0};
    if (kind < 0.10f) return {{std::nanf(""), at.y, at.z}, 2.0};
    if (kind < 0.20f) return {at, draw.Next(0, side)};
    return {at, draw.Next(0, side / 20)};
}

bool Touches(const SphereGrid::Bound& bound, const Vector3& centre, double radius) {
    if (bound.radius < 0.0) return false;
    return !(Distance(bound.centre, centre) > bound.radius + std::max(radius, 0.0));
}

TEST(SphereGridTest, ListsEveryTouchedSphereOnceAndNoBoundThatIsNone) {
    struct Case {
        uint64_t seed;
        int bounds;
        float side;
    };
    const Case cases[] = {{1, 300, 100}, {2, 2000, 50}, {3, 5, 10}, {4, 800, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        Placer draw(c.seed);
        std::vector<SphereGrid::Bound> bounds;
        for (int i = 0; i < c.bounds; ++i) bounds.push_back(AnyBound(draw, c.side));
        SphereGrid grid;
        grid.Build(bounds);
        int touched = 0;
        for (int round = 0; round < 6; ++round) {
            // Bounds added and moved between the rounds of queries, many of them (the grid
            // grows its buckets).
            if (round % 2 == 1)
                for (int i = 0; i < c.bounds / 2; ++i) {
                    bounds.push_back(AnyBound(draw, c.side));
                    EXPECT_EQ(grid.Add(bounds.back()), bounds.size() - 1);
                }
            if (round > 0)
                for (int i = 0; i < c.bounds; ++i) {
                    const auto which = static_cast<uint32_t>(draw.Next(0, static_cast<float>(bounds.size()) - 0.5f));
                    bounds[which] = AnyBound(draw, c.side);
                    grid.Move(which, bounds[which]);
                }
            for (int q = 0; q < 200; ++q) {
                const Vector3 centre{draw.Next(-c.side, c.side), draw.Next(-c.side, c.side), draw.Next(-c.side, c.side)};
                const double radius = q % 4 == 0 ? 0.0 : draw.Next(-1, c.side / 10);
                std::vector<uint32_t> near = grid.Near(centre, radius);
                std::vector<uint32_t> passed = grid.Passed();
                std::sort(near.begin(), near.end());
                EXPECT_TRUE(std::adjacent_find(near.begin(), near.end()) == near.end()) << "a bound listed twice";
                for (uint32_t i : near) {
                    ASSERT_LT(i, bounds.size());
                    EXPECT_FALSE(bounds[i].radius < 0.0) << "bound " << i << " is no sphere";
                }
                // What the query looked at beyond the list: each once, none listed, none touched.
                std::sort(passed.begin(), passed.end());
                EXPECT_TRUE(std::adjacent_find(passed.begin(), passed.end()) == passed.end()) << "a bound passed twice";
                for (uint32_t i : passed) {
                    ASSERT_LT(i, bounds.size());
                    EXPECT_FALSE(std::binary_search(near.begin(), near.end(), i)) << "bound " << i << " listed and passed";
                    EXPECT_FALSE(Touches(bounds[i], centre, radius)) << "bound " << i << " touches but was passed";
                }
                for (uint32_t i = 0; i < bounds.size(); ++i) {
                    if (!Touches(bounds[i], centre, radius)) continue;
                    ++touched;
                    EXPECT_TRUE(std::binary_search(near.begin(), near.end(), i))
                        << "round " << round << " query " << q << " missed bound " << i;
                }
            }
        }
        EXPECT_GT(touched, 0);
    }
}

}  // namespace
