// The wind of the instances' zones at a point: each instance with zones asked in list order,
// through a grid of spheres around the zones, so that a query asks only the instances with
// a zone near its point.

#include "expr/current_instance.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "scene/scene.h"

#include <algorithm>
#include <limits>

namespace {

SphereGrid::Bound WindZoneBound(const WindPlacement& placement) {
    SphereGrid::Bound bound;
    switch (ZoneReach(placement, bound.centre, bound.radius)) {
        case WindZoneReach::Nowhere:
            bound.radius = -1.0;
            break;
        case WindZoneReach::Everywhere:
            bound.radius = std::numeric_limits<double>::infinity();
            break;
        case WindZoneReach::Sphere:
            break;
    }
    return bound;
}

}  // namespace

Vector3 Scene::InstanceWindAt(const Vector3& point) {
    // An instance adds nothing at a point outside all of its zones, and a sum that is not
    // -0 (no sum from +0 on is) does not change when +0 is added: so asking only the
    // instances with a zone near the point, in the same order, gives the same sum to the
    // bit, and evaluates the same zones' winds in the same order. A zone's expression may
    // spawn an instance, which is appended to the list: its zones are not placed yet.
    Vector3 wind;
    // The spawn budget counts a query's zones once for each physics step of the asking update.
    const int32_t steps = steppingInstance_ ? std::max(steppingInstance_->lastSubSteps, 1) : 1;
    const double perStep = 1.0 / steps;
    auto ask = [&](ModelSpawn& instance) {
        CurrentModelInstance = &instance;
        instance.AddWindAt(point, wind);
        const size_t zones = std::min(instance.windPlacements.size(), instance.model->Winds.size());
        windZoneTests += zones;
        CountWork(instance, static_cast<double>(zones) * perStep);
    };
    if (!broadPhase) {
        for (size_t rank = 0; rank < windyInstances_.size(); ++rank)
            if (ModelSpawn* instance = windyInstances_[rank].instance) ask(*instance);
        return wind;
    }
    askedWindRanks_.clear();
    for (uint32_t zone : windGrid_.Near(point, 0.0)) askedWindRanks_.push_back(windZoneRanks_[zone]);
    for (uint32_t zone : windGrid_.Passed())
        CountWorkOfCopy(windyInstances_[windZoneRanks_[zone]].copyNumber, kPassedBoundWork * perStep);
    if (movingWindRank_ != kNoWindRank) askedWindRanks_.push_back(movingWindRank_);
    std::sort(askedWindRanks_.begin(), askedWindRanks_.end());
    askedWindRanks_.erase(std::unique(askedWindRanks_.begin(), askedWindRanks_.end()), askedWindRanks_.end());
    for (uint32_t rank : askedWindRanks_)
        if (ModelSpawn* instance = windyInstances_[rank].instance) ask(*instance);
    return wind;
}

void Scene::FileWindZones() {
    std::vector<WindyInstance> kept;
    kept.reserve(windyInstances_.size());
    windyRanks_.clear();
    windZoneRanks_.clear();
    std::vector<SphereGrid::Bound> bounds;
    for (const WindyInstance& windy : windyInstances_) {
        if (!windy.instance) continue;
        const auto rank = static_cast<uint32_t>(kept.size());
        kept.push_back({windy.instance, static_cast<uint32_t>(bounds.size()), windy.instance->copyNumber});
        windyRanks_[windy.instance] = rank;
        for (const WindPlacement& placement : windy.instance->windPlacements) {
            bounds.push_back(WindZoneBound(placement));
            windZoneRanks_.push_back(rank);
        }
    }
    windyInstances_ = std::move(kept);
    windGrid_.Build(bounds);
}

void Scene::AddWindyInstance(ModelSpawn& instance) {
    const auto rank = static_cast<uint32_t>(windyInstances_.size());
    WindyInstance windy{&instance, static_cast<uint32_t>(windZoneRanks_.size()), instance.copyNumber};
    for (const WindPlacement& placement : instance.windPlacements) {
        windGrid_.Add(WindZoneBound(placement));
        windZoneRanks_.push_back(rank);
    }
    windyInstances_.push_back(windy);
    windyRanks_[&instance] = rank;
}

uint32_t Scene::WindRankOf(const ModelSpawn& instance) const {
    if (instance.windPlacements.empty()) return kNoWindRank;
    const auto found = windyRanks_.find(&instance);
    return found == windyRanks_.end() ? kNoWindRank : found->second;
}

void Scene::MoveWindZoneBounds(uint32_t rank) {
    const WindyInstance& windy = windyInstances_[rank];
    if (!windy.instance) return;
    const std::vector<WindPlacement>& placements = windy.instance->windPlacements;
    for (size_t k = 0; k < placements.size(); ++k)
        windGrid_.Move(windy.firstZone + static_cast<uint32_t>(k), WindZoneBound(placements[k]));
}

void Scene::ForgetWindyInstance(const ModelSpawn& instance) {
    const uint32_t rank = WindRankOf(instance);
    if (rank == kNoWindRank) return;
    WindyInstance& windy = windyInstances_[rank];
    for (size_t k = 0; k < instance.windPlacements.size(); ++k)
        windGrid_.Move(windy.firstZone + static_cast<uint32_t>(k), SphereGrid::Bound{{}, -1.0});
    windy.instance = nullptr;
    windyRanks_.erase(&instance);
}
