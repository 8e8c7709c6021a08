#pragma once
// The broad phase of the collision and wind queries: spheres that bound what a query may
// find (the collider spheres of a model instance, a wind zone), sorted into a uniform grid
// of cubic cells, so that a query looks only at the bounds in the cells its sphere overlaps
// instead of at every one.
//
// Conservative: Near lists every bound that the exact test (single-precision distance of
// the centres against the double sum of the radii) could find touching, with room for the
// rounding of both; it may list a few more. A bound the grid cannot place (too large for a
// few cells, too far out for the cell numbers, not finite) is listed for every query it may
// touch.

#include "platform/math/math3d.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SphereGrid {
public:
    // A sphere (centre, radius). A negative radius is no sphere: the bound is never listed.
    struct Bound {
        Vector3 centre;
        double radius = 0.0;
    };

    // Replaces the bounds (bound i is bounds[i]). The cell edge is the diameter that nine
    // bounds in ten do not exceed (that of the first bound added when there are none).
    void Build(const std::vector<Bound>& bounds);
    // Adds a bound; returns its index.
    uint32_t Add(const Bound& bound);
    // Bound i is now the given one (in the same cells as before the next Build).
    void Move(uint32_t i, const Bound& bound);
    // The indices of the bounds that a sphere (centre, radius) might touch, each once, in no
    // particular order. Valid until the next call.
    const std::vector<uint32_t>& Near(const Vector3& centre, double radius);
    // The bounds that the last Near looked at and found too far to list (each once), in no
    // particular order: what it cost beyond the bounds it listed.
    const std::vector<uint32_t>& Passed() const { return passed_; }

private:
    static constexpr uint32_t kNowhere = UINT32_MAX;
    struct Filed {
        Vector3 centre;
        double radius = 0.0;             // padded for rounding; negative: no sphere
        uint32_t everywhere = kNowhere;  // its place in everywhere_, when it is there
    };
    struct CellRange {
        int64_t low[3] = {}, high[3] = {};
    };
    // The cells that the box around the sphere covers; false when they are too many or not
    // numbered (a sphere that is not finite or lies too far out).
    bool Cells(const Vector3& centre, double reach, CellRange& range) const;
    size_t Bucket(int64_t x, int64_t y, int64_t z) const;
    // Files bound i under its cells (or as near everything)...
    void Place(uint32_t i);
    // ...and takes it out again.
    void Unplace(uint32_t i);
    // Twice the buckets, every bound filed again.
    void Grow();
    // Adds bound i to the answer once, when its padded sphere meets the query's (else to the
    // bounds passed).
    void Consider(uint32_t i, const Vector3& centre, double reach);

    double cellSize_ = 0.0;  // 0: taken from the next bound added
    std::vector<Filed> bounds_;
    std::vector<std::vector<uint32_t>> buckets_;  // bound indices by hashed cell; a power of two of them
    size_t filed_ = 0;                           // entries in the buckets
    std::vector<uint32_t> everywhere_;           // bounds the grid cannot place
    std::vector<uint32_t> seen_;                 // per bound: the query that last listed it
    uint32_t query_ = 0;
    std::vector<uint32_t> near_;
    std::vector<uint32_t> passed_;
};
