/*
 * Builds a collision sphere from a section's keys, places it in the world and tests the placed
 * result. The position and radius are kept both as plain numbers and as expressions, and the
 * caller chooses which form places the sphere. The ground and scene tests read only the placed
 * sphere they are given, so it has to be placed first.
 */
#include "model/collider.h"

#include "model/component_keys.h"
#include "model/globals.h"
#include "model/scene_services.h"
#include "platform/system/text.h"

#include <cmath>

bool ColliderSphere::TouchesSphere(const Vector3& point, double pointRadius) const {
    const float distance = Vec3Length(point - worldCentre);
    return distance <= radius + pointRadius;
}

Collider::Collider(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    // One text feeds both forms, which can therefore differ: "2*3" gives the plain number 2 but an
    // expression worth 6.
    auto readNumber = [this](const char* key, float& plain) {
        const std::string text = ReadComponentText(*this, key, "0.0");
        plain = static_cast<float>(ParseDouble(text));
        return std::make_unique<MathLine>(text);
    };
    positionX_ = readNumber("PositionX", loadTimeCentre.x);
    positionY_ = readNumber("PositionY", loadTimeCentre.y);
    positionZ_ = readNumber("PositionZ", loadTimeCentre.z);
    const std::string radiusText = ReadComponentText(*this, "Radius", "0.0");
    sphere.radius = ParseDouble(radiusText);
    radius_ = std::make_unique<MathLine>(radiusText);
    IgnoreGround = ParseInt(ReadComponentText(*this, "IgnoreGround", "0")) != 0 ? 1 : 0;
    Message = ReadComponentText(*this, "Message", "You Goofed!");
}

void Collider::UpdateWorldPosition(const Matrix& world, bool useLoadTimeValues, ColliderSphere& target) {
    if (useLoadTimeValues) {
        // Only the centre is written, so the target must already hold a radius, as a sphere from
        // MakeSphere does.
        target.worldCentre = Vec3TransformCoord(loadTimeCentre, world);
        return;
    }
    Vector3 position;
    position.x = EvaluateAsFloat(*positionX_);
    position.y = EvaluateAsFloat(*positionY_);
    position.z = EvaluateAsFloat(*positionZ_);
    target.radius = radius_->Evaluate();
    target.worldCentre = Vec3TransformCoord(position, world);
}

bool Collider::HitsGround(const ColliderSphere& placed) const {
    // With radius 2, a centre at height 2 is no hit and one at 1.9 is.
    return IgnoreGround == 0 && placed.worldCentre.y < placed.radius;
}

bool Collider::HitsScene(const ColliderSphere& placed, bool includeRemote) {
    if (!CurrentModelScene) return false;
    return CurrentModelScene->FindCollision(placed.worldCentre, placed.radius, includeRemote);
}

void Collider::ReportCollision() const { StatusText = "Status:Collision-" + Message + " - Press F12 to Reload"; }
