/*
 * Evaluates a light's keys into plain numbers once, at construction, and turns those numbers into
 * a device light record at each Apply. Describe keeps nothing between calls, so a changed field
 * shows at the next Apply.
 */
#include "scene/light.h"

#include "expr/math_line.h"
#include "model/component_keys.h"
#include "platform/render/device.h"

#include <cfloat>
#include <cmath>

Light::Light(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    auto value = [this](const char* key, const char* defaultText) {
        return ReadComponentExpression(*this, key, defaultText)->Evaluate();
    };
    typeText = ReadComponentText(*this, "Type", "Directional");
    positionX = value("PositionX", "0.0");
    positionY = value("PositionY", "0.0");
    positionZ = value("PositionZ", "0.0");
    vectorX = value("VectorX", "0.0");
    vectorY = value("VectorY", "0.0");
    vectorZ = value("VectorZ", "1.0");
    colorR = value("ColorR", "1.0");
    colorG = value("ColorG", "1.0");
    colorB = value("ColorB", "1.0");
    ambientFactor = value("AmbientFactor", "0.5");
}

LightDesc Light::Describe() const {
    LightDesc light;
    // The comparison is exact: "point" in small letters ends as a directional light.
    if (typeText == "Point")
        light.Type = LightType::Point;
    else if (typeText == "Spot")
        light.Type = LightType::Spot;
    else
        light.Type = LightType::Directional;
    const float r = static_cast<float>(colorR), g = static_cast<float>(colorG), b = static_cast<float>(colorB);
    light.Diffuse = {r, g, b, 0.0f};
    light.Specular = {r, g, b, 0.0f};
    // The product is taken in double and narrowed afterwards: ColorR 0.8 with AmbientFactor 0.5
    // gives an ambient red of 0.4.
    const double a = ambientFactor;
    light.Ambient = {static_cast<float>(colorR * a), static_cast<float>(colorG * a), static_cast<float>(colorB * a),
                     0.0f};
    light.Position = {static_cast<float>(positionX), static_cast<float>(positionY), static_cast<float>(positionZ)};
    light.Direction =
        Vec3Normalize({static_cast<float>(vectorX), static_cast<float>(vectorY), static_cast<float>(vectorZ)});
    // About 1.8e19, whose square still fits a float. With the constant attenuation 1 and the other
    // two 0, the light does not weaken with distance.
    light.Range = std::sqrt(FLT_MAX);
    light.Falloff = 0.0f;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 0.0f;
    light.Attenuation2 = 0.0f;
    light.Theta = 0.0f;
    light.Phi = 0.0f;
    return light;
}

void Light::Apply(Device& device, uint32_t index) const {
    device.SetLight(index, Describe());
    device.LightEnable(index, true);
    // Lighting is one switch for the whole device, so setting it again for each further light
    // changes nothing.
    device.SetRenderState(RenderState::Lighting, 1);
}
