#pragma once
// One light source of a scene, from a section of the scene file named in its "Lights"
// list. Its numbers are expressions evaluated once, while the light is read; only the
// values are kept. The scene gives its lights to the drawing device in list order, the
// first under light index 0.
//
//   Type=Directional        "Point" and "Spot" (exact spelling) select those kinds;
//                           "ParallelPoint", "Directional" and anything else: directional
//   PositionX/Y/Z=0.0       world position
//   VectorX/Y=0.0 VectorZ=1.0   direction the light travels (any length)
//   ColorR/G/B=1.0          colour, 0..1
//   AmbientFactor=0.5       the ambient colour is the colour times this

#include "expr/component.h"
#include "platform/render/device_types.h"

#include <string>

class Device;

class Light : public BaseComponent {
public:
    Light(const std::string& sectionName, const std::string& dataFilePath);

    // The device light record: white-light conventions of the fixed pipeline, direction
    // made unit length (a zero direction stays zero), the largest range, no attenuation
    // but the constant 1, cone angles 0.
    LightDesc Describe() const;

    // Sets the light under the index, switches it on and switches lighting on. The
    // device's answers are not checked (a device with fewer lights refuses the surplus).
    void Apply(Device& device, uint32_t index) const;

    std::string typeText;
    double positionX = 0.0, positionY = 0.0, positionZ = 0.0;
    double vectorX = 0.0, vectorY = 0.0, vectorZ = 1.0;
    double colorR = 1.0, colorG = 1.0, colorB = 1.0;
    double ambientFactor = 0.5;
};
