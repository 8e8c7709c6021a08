#pragma once
// A wind zone: a cylinder of moving air. Its axis starts at the zone origin and runs along
// the orientation for Length; its radius is Radius. The wind inside is given in zone axes
// (x along the axis, y towards world up, z the third axis) and may depend on where the
// point lies: the point in zone axes is published as "_VectorX", "_VectorY" and
// "_VectorZ" just before the wind expressions are evaluated.
//
// Where a zone stands is a WindPlacement, kept by whoever places the zone: the scene keeps
// one per scene zone, and every model instance keeps one per zone of its model, so two
// instances of a model each carry their own zones. A placement that was never made adds
// no wind.

#include "expr/component.h"
#include "expr/math_line.h"
#include "platform/math/math3d.h"

#include <memory>
#include <string>

struct WindPlacement {
    bool placed = false;  // set by the first Update
    Matrix frame;         // world points into zone axes
    Matrix inverseFrame;  // zone axes back into the world
    Vector3 origin;       // zone origin, world coordinates
    double radius = 0.0;
    double length = 0.0;
};

// Where a placed zone may find a point inside (GetWindAt).
enum class WindZoneReach {
    Nowhere,     // at no point: not placed, or a radius or length below 0 or of no number
    Sphere,      // only within the sphere given
    Everywhere,  // anywhere, as far as can be told (numbers too large, a frame that is not a turn)
};

// Every point that GetWindAt finds inside the placed zone lies within the sphere (centre,
// radius) when the answer is Sphere: the sphere around the middle of the zone's axis that
// holds the cylinder, with room for the rounding of the single-precision transform into
// zone axes.
WindZoneReach ZoneReach(const WindPlacement& placement, Vector3& centre, double& radius);

class Wind : public BaseComponent {
public:
    // Reads "PositionX", "PositionY", "PositionZ", "OrientationX", "OrientationY",
    // "OrientationZ", "Radius", "Length", "WindVectorX", "WindVectorY" and "WindVectorZ"
    // (default "0.0" each), in this order. Nothing is evaluated.
    Wind(const std::string& sectionName, const std::string& dataFilePath);

    // Evaluates the origin (x, y, z), the orientation (x, y, z), the radius and the length;
    // places the origin with the placement matrix (owner's axes into the world) and the
    // orientation with the rotation matrix (owner's directions into world directions), and
    // builds the zone frame from the origin, origin + orientation and origin + world up.
    void Update(const Matrix& placementMatrix, const Matrix& rotationMatrix, WindPlacement& placement);

    // Adds the zone's wind at a world point to sum (world axes) when the point lies inside
    // the placed zone (distance from the axis at most the radius, 0 <= x <= length, all
    // bounds inclusive); adds nothing otherwise.
    void GetWindAt(const WindPlacement& placement, const Vector3& point, Vector3& sum);

private:
    std::unique_ptr<MathLine> positionX_, positionY_, positionZ_;
    std::unique_ptr<MathLine> orientationX_, orientationY_, orientationZ_;
    std::unique_ptr<MathLine> radius_, length_;
    std::unique_ptr<MathLine> windX_, windY_, windZ_;
};
