/*
 * Turns nine expressions given in model axes into a camera in world axes. The pose places the eye
 * and the rotation turns the directions; both GetView forms agree because one calls the other.
 */
#include "model/view.h"

#include "model/component_keys.h"

View::View(const std::string& sectionName, const std::string& dataFilePath) : BaseComponent(dataFilePath, sectionName) {
    Description = ReadComponentText(*this, "Description", "View");
    positionX_ = ReadComponentExpression(*this, "PositionX", "0.0");
    positionY_ = ReadComponentExpression(*this, "PositionY", "0.0");
    positionZ_ = ReadComponentExpression(*this, "PositionZ", "0.0");
    vectorX_ = ReadComponentExpression(*this, "VectorX", "0.0");
    vectorY_ = ReadComponentExpression(*this, "VectorY", "0.0");
    vectorZ_ = ReadComponentExpression(*this, "VectorZ", "0.0");
    upX_ = ReadComponentExpression(*this, "UpVectorX", "0.0");
    upY_ = ReadComponentExpression(*this, "UpVectorY", "0.0");
    upZ_ = ReadComponentExpression(*this, "UpVectorZ", "0.0");
}

ViewCamera View::GetView(const Matrix& pose, const Matrix& rotation) {
    Vector3 position, vector, up;
    position.x = EvaluateAsFloat(*positionX_);
    position.y = EvaluateAsFloat(*positionY_);
    position.z = EvaluateAsFloat(*positionZ_);
    vector.x = EvaluateAsFloat(*vectorX_);
    vector.y = EvaluateAsFloat(*vectorY_);
    vector.z = EvaluateAsFloat(*vectorZ_);
    up.x = EvaluateAsFloat(*upX_);
    up.y = EvaluateAsFloat(*upY_);
    up.z = EvaluateAsFloat(*upZ_);

    ViewCamera camera;
    camera.eye = Vec3TransformCoord(position, pose);
    // The target is a point, so the turned direction is added to the eye already placed in the
    // world. With a pose that only moves by (100, 0, 0) and no rotation, position (1, 0, 0) and
    // vector (0, 0, 5) give eye (101, 0, 0) and target (101, 0, 5).
    camera.target = camera.eye + Vec3TransformCoord(vector, rotation);
    camera.up = Vec3TransformCoord(up, rotation);
    return camera;
}

void View::GetView(const Matrix& pose, const Matrix& rotation, Vector3& eye, Vector3& target, Vector3& up) {
    const ViewCamera camera = GetView(pose, rotation);
    eye = camera.eye;
    target = camera.target;
    up = camera.up;
}
