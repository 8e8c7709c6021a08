#pragma once
// A collision sphere. A model's colliders are in body axes and move with each instance; a
// scene's colliders are fixed obstacles in world axes. Each frame the spheres are placed
// in the world; a model instance then tests its spheres against the ground and against
// the rest of the scene, and on a hit the collider's message goes to the status line.
//
// The collider holds the definition (expressions, flags, message) and one placement of
// its own (the scene's colliders use it). Model instances keep their own ColliderSphere
// per collider and place it with the model's collider, so the expressions are never
// copied.

#include "expr/component.h"
#include "expr/math_line.h"
#include "platform/math/math3d.h"

#include <memory>
#include <string>

// A placed sphere: its centre in world coordinates and its radius.
struct ColliderSphere {
    Vector3 worldCentre;
    double radius = 0.0;

    // The centre lies within radius plus this sphere's radius of the point (distance in
    // single precision, compared with the double sum).
    bool TouchesSphere(const Vector3& point, double pointRadius) const;
};

class Collider : public BaseComponent {
public:
    // Reads "PositionX", "PositionY", "PositionZ", "Radius" (default "0.0" each),
    // "IgnoreGround" (default "0", an integer, 1 when not 0) and "Message" (default
    // "You Goofed!"), in this order. The four numbers are also taken as plain numbers (their
    // leading number), which is the load-time centre and the first radius.
    Collider(const std::string& sectionName, const std::string& dataFilePath);

    // A sphere at the collider's current state, for an instance to keep.
    ColliderSphere MakeSphere() const { return sphere; }

    // Places a sphere with the world matrix. Without useLoadTimeValues the position and the
    // radius are evaluated (x, y, z, radius) and the position is transformed; with it the
    // load-time centre is transformed and the radius is left as it is.
    void UpdateWorldPosition(const Matrix& world, bool useLoadTimeValues, ColliderSphere& target);
    // The same for the collider's own sphere.
    void UpdateWorldPosition(const Matrix& world, bool useLoadTimeValues) {
        UpdateWorldPosition(world, useLoadTimeValues, sphere);
    }

    bool TouchesSphere(const Vector3& point, double pointRadius) const {
        return sphere.TouchesSphere(point, pointRadius);
    }

    // A ground crash of a placed sphere: its centre is lower than its radius (strictly),
    // unless the collider ignores the ground.
    bool HitsGround(const ColliderSphere& placed) const;

    // The current scene's answer for the sphere (false without a scene).
    static bool HitsScene(const ColliderSphere& placed, bool includeRemote);
    bool HitsScene(bool includeRemote) const { return HitsScene(sphere, includeRemote); }

    // Status line: "Status:Collision-" + Message + " - Press F12 to Reload".
    void ReportCollision() const;

    uint8_t IgnoreGround = 0;
    std::string Message;
    Vector3 loadTimeCentre;
    ColliderSphere sphere;  // the collider's own placement

private:
    std::unique_ptr<MathLine> positionX_, positionY_, positionZ_, radius_;
};
