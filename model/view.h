#pragma once
// A camera viewpoint fixed to a model: a cockpit view, a chase view, a view of the
// undercarriage. A model file lists its views in its "Views" section, one section each:
//
//   Description=View              kept with the view, shown nowhere
//   PositionX/Y/Z=0.0             eye point, model axes
//   VectorX/Y/Z=0.0               viewing direction, model axes; target = eye + vector
//   UpVectorX/Y/Z=0.0             camera up direction, model axes
//
// The nine numbers are expressions, evaluated every time the view is asked (with the
// instance current), so a view can move with the controls or the model's state. Nothing is
// normalised or checked here: a view without keys has no direction, and the camera that
// uses it decides what to do (the scene keeps its previous direction).

#include "expr/component.h"
#include "expr/math_line.h"
#include "model/instance_parts.h"
#include "platform/math/math3d.h"

#include <memory>
#include <string>

struct ViewCamera {
    Vector3 eye;
    Vector3 target;
    Vector3 up;
};

class View : public BaseComponent, public InstanceView {
public:
    // Reads "Description" and the nine expressions, in the order above. Reports nothing.
    View(const std::string& sectionName, const std::string& dataFilePath);

    // Evaluates the nine expressions in order (single precision); the eye is the position
    // carried by the pose matrix, the direction and the up vector are carried by the
    // rotation matrix, and the target is eye + direction.
    ViewCamera GetView(const Matrix& pose, const Matrix& rotation);
    void GetView(const Matrix& pose, const Matrix& rotation, Vector3& eye, Vector3& target, Vector3& up) override;

    std::string Description;

private:
    std::unique_ptr<MathLine> positionX_, positionY_, positionZ_;
    std::unique_ptr<MathLine> vectorX_, vectorY_, vectorZ_;
    std::unique_ptr<MathLine> upX_, upY_, upZ_;
};
