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

WindZoneReach ZoneReach(const WindPlacement& placement, Vector3& centre, double& radius) {
    if (!placement.placed || !(placement.radius >= 0.0) || !(placement.length >= 0.0)) return WindZoneReach::Nowhere;
    // GetWindAt takes a point p into zone axes as p R + t (row vectors), R the upper-left
    // 3 x 3 block of the frame and t its last row. Its last column must be (0, 0, 0, 1) (no
    // division) and R a turn, its columns of unit length and at right angles to within
    // kTurn.
    constexpr double kTurn = 1e-5;
    const Matrix& f = placement.frame;
    if (f.m[0][3] != 0.0f || f.m[1][3] != 0.0f || f.m[2][3] != 0.0f || f.m[3][3] != 1.0f) return WindZoneReach::Everywhere;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k) dot += static_cast<double>(f.m[k][i]) * f.m[k][j];
            if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) <= kTurn)) return WindZoneReach::Everywhere;
        }

    // The middle of the axis, a = (length / 2, 0, 0) in zone axes, is the world point
    // w = (a - t) R^T. A point inside lies within rho = sqrt((length / 2)^2 + radius^2) of a
    // in zone axes, as computed; the computed p R + t is off by a few single-precision
    // roundings of |p| + |t| (|p| is at most |w| + rho), and R, off a turn by at most 3 kTurn,
    // turns lengths and w by up to 3 kTurn (|a| + |t|). The sphere around w (rounded to
    // single precision) with rho padded by 1e-4 of all these holds every such point.
    const double half = placement.length / 2.0;
    const double a[3] = {half - f.m[3][0], -static_cast<double>(f.m[3][1]), -static_cast<double>(f.m[3][2])};
    double w[3];
    for (int k = 0; k < 3; ++k) w[k] = a[0] * f.m[k][0] + a[1] * f.m[k][1] + a[2] * f.m[k][2];
    centre = {static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2])};
    auto length = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
    const double rho = std::hypot(half, placement.radius);
    const double t = length(f.m[3][0], f.m[3][1], f.m[3][2]);
    const double scale = rho + placement.length + t + length(w[0], w[1], w[2]);
    radius = rho + 1e-4 * scale + 5e-4;
    if (!std::isfinite(radius) || !IsFinite(centre)) return WindZoneReach::Everywhere;
    return WindZoneReach::Sphere;
}
