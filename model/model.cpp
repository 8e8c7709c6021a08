/*
 * Reads the [Main] settings of a model, hands a loaded model to the current scene and takes one
 * apart in a fixed order. LoadModel runs ReadFile, which calls ReadMainKeys before it reads the
 * lists, and then passes ownership to the scene or lets the model die. A bad number in [Main] does
 * not stop the load: it is reported and replaced, so the floating-point settings are finite
 * afterwards.
 */
#include "model/model.h"

#include "expr/load_messages.h"
#include "expr/locator.h"
#include "expr/math_line.h"
#include "expr/source_context.h"
#include "model/globals.h"
#include "model/scene_services.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"

#include <cmath>

namespace {

// Degrees to radians as the model files are read: pi/180 rounded to single precision.
constexpr double kDegreeFactor = 0.01745329238474369;

}  // namespace

void ShowModelDefinitionError(const std::string& text) { ShowMessageBox(text, "Model Definition Error"); }

std::string ModelFileNotOpening(const std::string& referringFile, const std::string& section,
                                const std::string& fileName, const std::string& located) {
    if (FileOpens(located)) return {};
    std::string text = "the model file " + fileName + " of [" + section + "] cannot be opened; the model " + section +
                       " is loaded without it. It was looked for in:";
    for (const std::string& folder : DataFileSearchFolders(fileName, referringFile)) text += "\n" + folder;
    // Describe is static and takes no arguments: it finds the file, section and key through this
    // object, which must still be in scope when it runs.
    const SourceContext where(referringFile, section, "FileName");
    return text + SourceContext::Describe();
}

Model::Model(std::string dataFilePath, std::string sectionName)
    : QParmObject(std::move(dataFilePath), std::move(sectionName)) {}

// Left to themselves, the members would go in reverse order of declaration, Sounds before Forces
// for example; the explicit clears set the order instead.
Model::~Model() {
    // Components first, then contacts, then the rest; the user variables and functions go
    // with the members, the quick parameters (and their write-back) last, with the base.
    Forces.clear();
    WindForces.clear();
    Winds.clear();
    Sounds.clear();
    Masses.clear();
    Views.clear();
    // A fixed array cannot be cleared, so each pointer is reset; without ground contact they are
    // null already.
    for (auto& contact : ContactForces) contact.reset();
    Objects3D.clear();
    Colliders.clear();
    ScreenDisplays.clear();
}

void Model::ReadMainKeys() {
    auto text = [this](const char* key, std::string_view defaultText) {
        return ReadProfileString(dataFilePath, "Main", key, defaultText);
    };
    // A value that is not a finite number is refused: the key's default is used.
    auto finiteOr = [this](const char* key, double value, double defaultValue) {
        if (std::isfinite(value)) return value;
        ShowModelDefinitionError("Model " + dataFilePath + ": [Main] " + key +
                                 " is not a finite number; its default is used");
        return defaultValue;
    };
    // For plain numbers: the default passes through the same parser as the file's text, and a
    // default that is not finite itself ends as 0.0.
    auto number = [&](const char* key, std::string_view defaultText) {
        const double fallback = ParseDouble(defaultText);
        return finiteOr(key, ParseDouble(text(key, defaultText)), std::isfinite(fallback) ? fallback : 0.0);
    };
    // Evaluated once, here, before the file's own input variables, quick parameters, user
    // variables and functions are read; a value that changes later does not reach these settings.
    auto expression = [&](const char* key, double factor = 1.0) {
        const SourceContext source(dataFilePath, "Main", key);
        MathLine line(text(key, "0.0"));
        return finiteOr(key, line.Evaluate() * factor, 0.0);
    };

    ShortTitle = text("ShortTitle", "");
    ModelNumber = ParseInt(text("ModelNumber", "0"));
    // Only reported at this point: the rest of the file is still read, and LoadModel decides
    // whether the number matters.
    if (!HasValidModelNumber())
        ShowModelDefinitionError("Model " + dataFilePath + ": ModelNumber " + std::to_string(ModelNumber) +
                                 " is outside 0 to 1023; the model takes no slot by it");
    MaxLifeTime = number("MaxLifeTime", "0.0");
    MaxAcceleration = number("MaxAcceleration", "100.0");
    MaxAccelerationW = number("MaxAccelerationW", "20.0");
    OffsetPositionX = expression("OffsetPositionX");
    OffsetPositionY = expression("OffsetPositionY");
    OffsetPositionZ = expression("OffsetPositionZ");
    OffsetSpeedVectorX = expression("OffsetSpeedVectorX");
    OffsetSpeedVectorY = expression("OffsetSpeedVectorY");
    OffsetSpeedVectorZ = expression("OffsetSpeedVectorZ");
    // The file gives degrees and the fields hold radians: an expression worth 90 is stored as
    // about 1.5708.
    OffsetRotationX = expression("OffsetRotationX", kDegreeFactor);
    OffsetRotationY = expression("OffsetRotationY", kDegreeFactor);
    OffsetRotationZ = expression("OffsetRotationZ", kDegreeFactor);
    OffsetRotationSpeedX = expression("OffsetRotationSpeedX", kDegreeFactor);
    OffsetRotationSpeedY = expression("OffsetRotationSpeedY", kDegreeFactor);
    OffsetRotationSpeedZ = expression("OffsetRotationSpeedZ", kDegreeFactor);
    MaxEyeDist = number("MaxEyeDist", "15.0");
    ZoomViewDistance = number("ZoomViewDistance", "1.5");
    // The helper takes its default as text, so the numeric default is formatted here and parsed
    // back.
    ZoomActiveDistance = number("ZoomActiveDistance", FormatFixed(ZoomActiveDistanceDefault));
    // Stored as a flag: 2 or -1 in the file becomes 1.
    ShowAux1AsThrottle = ParseInt(text("ShowAux1AsThrottle", "0")) != 0 ? 1 : 0;
    DeferLaunchUntilThrottleOver = expression("DeferLaunchUntilThrottleOver");
}

Model* LoadModel(std::unique_ptr<Model> model, bool append) {
    {
        // Both helpers end with this block, the batch first, before the model is placed or
        // refused.
        const LoadMessages messages;   // a file's messages past the first few are shown as one, at the end
        const ProfileReadBatch batch;  // each file is checked on disk once for the whole read
        model->ReadFile();
    }
    // The local pointer still owns the model, so this return and the next destroy it. Input
    // variables it registered while reading stay in the symbol table.
    if (!CurrentModelScene) return nullptr;
    if (!append && !model->HasValidModelNumber()) return nullptr;  // reported by ReadFile
    // Appending does not look at ModelNumber: a file numbered 5000 can be appended, but is refused
    // without append.
    return append ? CurrentModelScene->AddModel(std::move(model)) : CurrentModelScene->SetModel(std::move(model));
}

Model* LoadModel(const std::string& dataFilePath, const std::string& sectionName, bool append) {
    return LoadModel(std::make_unique<Model>(dataFilePath, sectionName), append);
}
