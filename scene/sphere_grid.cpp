#include "scene/sphere_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// A bound or query across more cells than this on an axis is not placed in the grid.
constexpr int64_t kMostCellsAcross = 4;
// Cell numbers stay well inside the integers (and exact as doubles).
constexpr double kLastCell = 1125899906842624.0;  // 2^50

// Room for rounding, added to every radius: the exact test's distance is single precision
// (off by far less than 1e-6 of itself; squares of tiny differences may vanish), the
// bounds' reaches add double distances.
double Padded(double radius) { return radius * (1.0 + 1e-4) + 5e-4; }

double Distance(const Vector3& a, const Vector3& b) {
    const double x = static_cast<double>(a.x) - b.x, y = static_cast<double>(a.y) - b.y,
                 z = static_cast<double>(a.z) - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

void TakeOut(std::vector<uint32_t>& list, uint32_t i) {
    const auto at = std::find(list.begin(), list.end(), i);
    if (at == list.end()) return;
    *at = list.back();
    list.pop_back();
}

}  // namespace

void SphereGrid::Build(const std::vector<Bound>& bounds) {
    bounds_.clear();
    seen_.clear();
    query_ = 0;
    everywhere_.clear();
    for (std::vector<uint32_t>& bucket : buckets_) bucket.clear();
    filed_ = 0;
    size_t buckets = 64;
    while (buckets < 2 * bounds.size()) buckets *= 2;
    if (buckets_.size() < buckets) buckets_.resize(buckets);

    // Cells as wide as nine spheres in ten: most spheres then lie in one to eight cells,
    // and a few large ones in more.
    cellSize_ = 0.0;
    std::vector<double> diameters;
    diameters.reserve(bounds.size());
    for (const Bound& bound : bounds)
        if (!(bound.radius < 0.0)) diameters.push_back(2.0 * Padded(bound.radius));
    if (!diameters.empty()) {
        auto wide = diameters.begin() + static_cast<std::ptrdiff_t>(diameters.size() * 9 / 10);
        std::nth_element(diameters.begin(), wide, diameters.end());
        cellSize_ = std::isfinite(*wide) && *wide > 0.0 ? *wide : 1.0;
    }
    for (const Bound& bound : bounds) Add(bound);
}

uint32_t SphereGrid::Add(const Bound& bound) {
    const auto i = static_cast<uint32_t>(bounds_.size());
    bounds_.push_back({bound.centre, -1.0});
    seen_.push_back(0);
    if (buckets_.empty()) buckets_.resize(64);
    Move(i, bound);
    return i;
}

void SphereGrid::Move(uint32_t i, const Bound& bound) {
    Unplace(i);
    Filed& filed = bounds_[i];
    filed.centre = bound.centre;
    filed.radius = bound.radius < 0.0 ? -1.0 : Padded(bound.radius);
    if (filed.radius < 0.0) return;
    if (cellSize_ == 0.0) cellSize_ = std::isfinite(filed.radius) && filed.radius > 0.0 ? 2.0 * filed.radius : 1.0;
    Place(i);
    if (filed_ > 2 * buckets_.size()) Grow();
}

void SphereGrid::Place(uint32_t i) {
    Filed& filed = bounds_[i];
    if (filed.radius < 0.0) return;
    CellRange r;
    if (!Cells(filed.centre, filed.radius, r)) {
        filed.everywhere = static_cast<uint32_t>(everywhere_.size());
        everywhere_.push_back(i);
        return;
    }
    for (int64_t x = r.low[0]; x <= r.high[0]; ++x)
        for (int64_t y = r.low[1]; y <= r.high[1]; ++y)
            for (int64_t z = r.low[2]; z <= r.high[2]; ++z) {
                buckets_[Bucket(x, y, z)].push_back(i);
                ++filed_;
            }
}

void SphereGrid::Unplace(uint32_t i) {
    Filed& filed = bounds_[i];
    if (filed.radius < 0.0) return;
    if (filed.everywhere != kNowhere) {
        const uint32_t last = everywhere_.back();
        everywhere_[filed.everywhere] = last;
        bounds_[last].everywhere = filed.everywhere;
        everywhere_.pop_back();
        filed.everywhere = kNowhere;
        return;
    }
    // The same cells as when it was placed: neither the cell edge nor the buckets have
    // changed since (growing files every bound again).
    CellRange r;
    Cells(filed.centre, filed.radius, r);
    for (int64_t x = r.low[0]; x <= r.high[0]; ++x)
        for (int64_t y = r.low[1]; y <= r.high[1]; ++y)
            for (int64_t z = r.low[2]; z <= r.high[2]; ++z) {
                TakeOut(buckets_[Bucket(x, y, z)], i);
                --filed_;
            }
}

void SphereGrid::Grow() {
    for (std::vector<uint32_t>& bucket : buckets_) bucket.clear();
    buckets_.resize(2 * buckets_.size());
    everywhere_.clear();
    filed_ = 0;
    for (uint32_t i = 0; i < bounds_.size(); ++i) {
        bounds_[i].everywhere = kNowhere;
        Place(i);
    }
}

const std::vector<uint32_t>& SphereGrid::Near(const Vector3& centre, double radius) {
    near_.clear();
    passed_.clear();
    if (bounds_.empty()) return near_;
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    // A negative radius reaches no farther than none (and a sphere of no number touches
    // nothing: anything listed for it is tested and found not touching).
    const double reach = Padded(radius > 0.0 ? radius : 0.0);
    for (uint32_t i : everywhere_) Consider(i, centre, reach);
    CellRange r;
    if (!Cells(centre, reach, r)) {
        for (uint32_t i = 0; i < bounds_.size(); ++i)
            if (!(bounds_[i].radius < 0.0)) Consider(i, centre, reach);
        return near_;
    }
    for (int64_t x = r.low[0]; x <= r.high[0]; ++x)
        for (int64_t y = r.low[1]; y <= r.high[1]; ++y)
            for (int64_t z = r.low[2]; z <= r.high[2]; ++z) {
                for (uint32_t i : buckets_[Bucket(x, y, z)]) Consider(i, centre, reach);
            }
    return near_;
}

bool SphereGrid::Cells(const Vector3& centre, double reach, CellRange& range) const {
    const float axes[3] = {centre.x, centre.y, centre.z};
    for (int k = 0; k < 3; ++k) {
        const double low = std::floor((axes[k] - reach) / cellSize_);
        const double high = std::floor((axes[k] + reach) / cellSize_);
        if (!(low >= -kLastCell && high <= kLastCell && high - low < kMostCellsAcross)) return false;
        range.low[k] = static_cast<int64_t>(low);
        range.high[k] = static_cast<int64_t>(high);
    }
    return true;
}

size_t SphereGrid::Bucket(int64_t x, int64_t y, int64_t z) const {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h >> 31);
    h ^= h >> 32;
    return static_cast<size_t>(h) & (buckets_.size() - 1);
}

void SphereGrid::Consider(uint32_t i, const Vector3& centre, double reach) {
    if (seen_[i] == query_) return;
    seen_[i] = query_;
    // Not farther apart than the padded radii (a distance of no number is listed).
    if (!(Distance(centre, bounds_[i].centre) > bounds_[i].radius + reach))
        near_.push_back(i);
    else
        passed_.push_back(i);
}
