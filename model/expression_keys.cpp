/*
 * Answers whether a key in a given kind of section holds an expression, by looking it up in a
 * fixed table. The kind selects a row and the key is then compared with that row's names. Function
 * tables also accept numbered point keys, which are matched by their form because a list could not
 * name them all.
 */
#include "model/expression_keys.h"

#include "platform/system/text.h"

#include <array>
#include <cctype>
#include <initializer_list>

namespace {

// Both members only refer to their data: the views to string literals, the list to an array that
// lasts as long as the constant table. Copying an entry copies no keys. The table's size is
// written out, so a new row also needs a higher count to compile.
struct KindKeys {
    std::string_view kind;
    std::initializer_list<std::string_view> keys;
};

// Kept beside the readers: model/model.cpp (ReadMainKeys), expr/user_variable.cpp,
// expr/model_function.cpp, model/mass.cpp, model/force.cpp, model/force_wind.cpp,
// model/view.cpp, model/wind.cpp, model/collider.cpp, model/screen_display.cpp,
// model/sound.cpp and scene/object3d.cpp. Input variables, quick parameters and child
// models read no expression.
const std::array<KindKeys, 13> kExpressionKeys = {{
    {"Main",
     {"OffsetPositionX", "OffsetPositionY", "OffsetPositionZ", "OffsetSpeedVectorX", "OffsetSpeedVectorY",
      "OffsetSpeedVectorZ", "OffsetRotationX", "OffsetRotationY", "OffsetRotationZ", "OffsetRotationSpeedX",
      "OffsetRotationSpeedY", "OffsetRotationSpeedZ", "DeferLaunchUntilThrottleOver"}},
    {"UserVariables", {"InitialValue", "Value"}},
    {"Functions", {"DefaultValue", "Value"}},  // and the points' Ynn, below
    {"Masses", {"PositionX", "PositionY", "PositionZ", "Value"}},
    {"Forces", {"PositionX", "PositionY", "PositionZ", "VectorX", "VectorY", "VectorZ", "Value"}},
    {"WindForces",
     {"PositionX", "PositionY", "PositionZ", "VectorX", "VectorY", "VectorZ", "UpVectorX", "UpVectorY", "UpVectorZ",
      "Area", "CoeffOfLift", "CoeffOfDrag", "OffsetFactor"}},
    {"Views",
     {"PositionX", "PositionY", "PositionZ", "VectorX", "VectorY", "VectorZ", "UpVectorX", "UpVectorY", "UpVectorZ"}},
    {"ContactForces",
     {"PositionX", "PositionY", "PositionZ", "VectorX", "VectorY", "VectorZ", "CoeffOfStaticFriction",
      "CoeffOfMovingFriction", "CoeffOfFriction", "OffsetFactor"}},
    {"Winds",
     {"PositionX", "PositionY", "PositionZ", "OrientationX", "OrientationY", "OrientationZ", "Radius", "Length",
      "WindVectorX", "WindVectorY", "WindVectorZ"}},
    {"Colliders", {"PositionX", "PositionY", "PositionZ", "Radius"}},
    {"ScreenDisplays", {"Value"}},
    {"Sounds",
     {"PositionX", "PositionY", "PositionZ", "OrientationX", "OrientationY", "OrientationZ", "InsideConeAngle",
      "OutsideConeAngle", "ConeOutsideVolume", "Volume", "Frequency", "Duration", "Looping", "On", "Off"}},
    {"3DObjects",
     {"LightingFactor", "ColorR", "ColorG", "ColorB", "Condition", "Shadow", "PositionX", "PositionY", "PositionZ",
      "RotationX", "RotationY", "RotationZ", "ScaleX", "ScaleY", "ScaleZ"}},
}};

// A function table's point value: "Y" and its number (Y01, Y02, ...).
bool IsPointValueKey(std::string_view key) {
    // The length test comes first, so key[0] is never read from an empty key, and a lone "Y" is
    // refused for want of a number.
    if (key.size() < 2 || (key[0] != 'Y' && key[0] != 'y')) return false;
    // Every character after the first must be a digit: "Y01" and "y12" pass, "Y1a" does not. The
    // cast matters because isdigit is undefined for negative char values.
    for (char c : key.substr(1))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

bool IsExpressionKey(std::string_view kind, std::string_view key) {
    for (const KindKeys& entry : kExpressionKeys) {
        if (!EqualsNoCase(entry.kind, kind)) continue;
        // The kind is tested as well, so "Y01" counts under "Functions" but not under "Masses".
        if (EqualsNoCase(kind, "Functions") && IsPointValueKey(key)) return true;
        for (std::string_view known : entry.keys)
            if (EqualsNoCase(known, key)) return true;
    }
    // Reached for an unknown kind and also for a known kind whose row lacks the key.
    return false;
}
