#include "model/wind.h"

#include "expr/published_values.h"
#include "model/component_keys.h"
#include "model/frame_matrix.h"

#include <cmath>

Wind::Wind(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    positionX_ = ReadComponentExpression(*this, "PositionX", "0.0");
    positionY_ = ReadComponentExpression(*this, "PositionY", "0.0");
    positionZ_ = ReadComponentExpression(*this, "PositionZ", "0.0");
    orientationX_ = ReadComponentExpression(*this, "OrientationX", "0.0");
    orientationY_ = ReadComponentExpression(*this, "OrientationY", "0.0");
    orientationZ_ = ReadComponentExpression(*this, "OrientationZ", "0.0");
    radius_ = ReadComponentExpression(*this, "Radius", "0.0");
    length_ = ReadComponentExpression(*this, "Length", "0.0");
    windX_ = ReadComponentExpression(*this, "WindVectorX", "0.0");
    windY_ = ReadComponentExpression(*this, "WindVectorY", "0.0");
    windZ_ = ReadComponentExpression(*this, "WindVectorZ", "0.0");
}

void Wind::Update(const Matrix& placementMatrix, const Matrix& rotationMatrix, WindPlacement& placement) {
    Vector3 origin, orientation;
    origin.x = EvaluateAsFloat(*positionX_);
    origin.y = EvaluateAsFloat(*positionY_);
    origin.z = EvaluateAsFloat(*positionZ_);
    orientation.x = EvaluateAsFloat(*orientationX_);
    orientation.y = EvaluateAsFloat(*orientationY_);
    orientation.z = EvaluateAsFloat(*orientationZ_);
    placement.radius = radius_->Evaluate();
    placement.length = length_->Evaluate();

    placement.origin = Vec3TransformCoord(origin, placementMatrix);
    orientation = Vec3TransformCoord(orientation, rotationMatrix);
    placement.frame = BuildFrameMatrix(placement.origin, placement.origin + orientation,
                                       placement.origin + Vector3{0.0f, 1.0f, 0.0f});
    // A frame that cannot be inverted (non-finite numbers from the expressions) leaves the
    // zone unplaced: it adds no wind until a later update succeeds.
    placement.placed = MatrixInverse(placement.frame, placement.inverseFrame);
}

void Wind::GetWindAt(const WindPlacement& placement, const Vector3& point, Vector3& sum) {
    if (!placement.placed) return;
    const Vector3 local = Vec3TransformCoord(point, placement.frame);
    const double distance = std::sqrt(static_cast<double>(local.y) * local.y + static_cast<double>(local.z) * local.z);
    if (!(distance <= placement.radius && local.x >= 0.0f && local.x <= placement.length)) return;

    WindZonePoint.X = local.x;
    WindZonePoint.Y = local.y;
    WindZonePoint.Z = local.z;
    Vector3 wind;
    wind.x = EvaluateAsFloat(*windX_);
    wind.y = EvaluateAsFloat(*windY_);
    wind.z = EvaluateAsFloat(*windZ_);
    sum += Vec3TransformCoord(wind, placement.inverseFrame) - placement.origin;
}
