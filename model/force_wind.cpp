#include "model/force_wind.h"

#include "expr/current_instance.h"
#include "expr/published_values.h"
#include "model/component_keys.h"
#include "model/frame_matrix.h"
#include "model/scene_services.h"

#include <cmath>


namespace {

constexpr float kZeroBand = 1e-5f;
constexpr float kHalfAirDensity = 1.28417f / 2.0f;

}  // namespace

Matrix InverseRotation(const Matrix& rotation) {
    Matrix inverse;
    if (!MatrixInverse(rotation, inverse)) inverse = MatrixTranspose(rotation);
    return inverse;
}

ForceWind::ForceWind(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    position_ = ReadComponentVector(*this, "Position");
    vector_ = ReadComponentVector(*this, "Vector");
    upVector_ = ReadComponentVector(*this, "UpVector");
    area_ = ReadComponentExpression(*this, "Area", "0.0");
    lift_ = ReadComponentExpression(*this, "CoeffOfLift", "0.0");
    drag_ = ReadComponentExpression(*this, "CoeffOfDrag", "0.0");
    offsetFactor_ = ReadComponentExpression(*this, "OffsetFactor", "1.0");
}

void ForceWind::ComputeForce(const BodyState& state, const Matrix& toBody) {
    // Velocity of the pivot in body axes.
    const Vector3 bodyVelocity = Vec3TransformCoord(state.velocity, toBody);

    position = position_.Evaluate();
    vector = vector_.Evaluate();
    upVector = upVector_.Evaluate();

    // The surface's own velocity: rotation about the pivot plus the pivot's motion.
    const Vector3 r = position - state.pivot;
    const Vector3& w = state.angularVelocity;
    Vector3 s{w.y * r.z - w.z * r.y + bodyVelocity.x, w.z * r.x - w.x * r.z + bodyVelocity.y,
              w.x * r.y - w.y * r.x + bodyVelocity.z};

    // The wind is added to the motion. The scene's query makes other instances current
    // while it evaluates their zones.
    if (CurrentModelScene) {
        ExpressionInstance* const asking = CurrentModelInstance;
        const Vector3 wind = CurrentModelScene->GetWind(Vec3TransformCoord(position, state.world));
        CurrentModelInstance = asking;
        s += Vec3TransformCoord(wind, toBody);
    }

    const double airspeed = std::sqrt(static_cast<double>(s.x) * s.x + static_cast<double>(s.y) * s.y +
                                      static_cast<double>(s.z) * s.z);
    if (airspeed <= kZeroBand) return SetNoForce();

    // The airflow frame: X along the airflow, Y across it towards the lifting side.
    const Matrix airflow = BuildFrameMatrix(Vector3{}, s, upVector);
    Vector3 x = Vec3TransformCoord(vector, airflow);
    if (x.x < 0.0f) {
        if (x.x < -kZeroBand) return SetNoForce();  // the surface faces backwards
        x.x = 0.0f;
    }

    area = area_->Evaluate();
    const float q = static_cast<float>(static_cast<double>(s.x * s.x + s.y * s.y + s.z * s.z) * kHalfAirDensity * area);

    const double across = std::sqrt(static_cast<double>(x.z) * x.z + static_cast<double>(x.x) * x.x);
    if (across == 0.0 && x.y == 0.0f)
        AngleOfAttack = 0.0;  // a surface without a direction has no angle
    else
        AngleOfAttack = std::atan(static_cast<double>(x.y) / across) * static_cast<double>(DegreesPerRadian);
    if (std::fabs(x.x) <= kZeroBand)
        AngleOfOffset = x.z > 0.0f ? 90.0 : -90.0;
    else
        AngleOfOffset = std::atan(static_cast<double>(x.z) / x.x) * static_cast<double>(DegreesPerRadian);

    const double cl = lift_->Evaluate();
    const double cd = drag_->Evaluate();
    const double offsetFactor = offsetFactor_->Evaluate();

    // Drag against the motion through the air, lift across it.
    const Vector3 against = -s;
    const Vector3 drag = against * (1.0f / Vec3Length(against)) * static_cast<float>(cd) * q;
    const Vector3 liftDirection = FrameYAxisOutside(airflow);
    const Vector3 lift = liftDirection * static_cast<float>(cl) * q;

    const Vector3 total = lift + drag;
    magnitude = static_cast<double>(Vec3Length(total)) * offsetFactor;
    const float narrowed = static_cast<float>(magnitude);
    if (narrowed >= -kZeroBand && narrowed <= kZeroBand) return SetNoForce();
    direction = total * static_cast<float>(1.0 / magnitude);
}
