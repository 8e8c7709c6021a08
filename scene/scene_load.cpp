// Reading a scene file: [Main], [Viewer] and the lists, in this order.

#include "expr/incomplete_file.h"
#include "expr/load_messages.h"
#include "expr/published_values.h"
#include "expr/source_context.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/sound.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "scene/globals.h"
#include "scene/object3d_registry.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero, saturating at the 32-bit limits; NaN gives 0.
int32_t TruncateSaturating(float value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The file name: the part of the path after its last folder separator.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint32_t PackSceneColour(double red, double green, double blue) {
    auto component = [](double value) {
        return static_cast<uint32_t>(TruncateSaturating(static_cast<float>(value) * 255.0f));
    };
    // Unsigned arithmetic: the same bits as 32-bit signed arithmetic, without overflow.
    return (component(red) * 256u + component(green)) * 256u + component(blue);
}

bool Scene::Load() {
    const LoadMessages messages;  // a file's messages past the first few are shown as one, at the end
    const ProfileReadBatch batch;  // each file is checked on disk once for the whole load
    const SourceContext source(dataFilePath);  // messages about what is read name the file
    MakeCurrent();
    slotOverflowReported_ = false;
    LoadQuickParameters();
    sectionName = FileNameOf(dataFilePath);

    mainTitle.clear();
    mainModelPath.clear();
    mainModel = nullptr;
    StatusText = "Status:Normal";
    groundViewer = 1;
    SimulationFrozen = 0;
    LaunchDeferred = 0;
    ShowAux1AsThrottleFlag = 0;
    CrashLatched = 0;
    playerVelocity = {};
    mainStart = {};
    // A scene is loaded once, right after it is made, so this finds nothing to remove; a
    // second load starts from empty lists and slots all the same.
    loadedWhole_ = true;
    RemoveAllInstances();
    for (auto& slot : modelSlots) slot.reset();
    lights.clear();
    winds.clear();
    colliders.clear();

    ReadMainSection();
    ReadViewerSection();
    ResetRecordingNumbers();

    LoadModels();
    LoadLights();
    LoadSpawnList();
    LoadWinds();
    LoadColliders();
    CheckLoadedWhole();
    return true;
}

void Scene::CheckLoadedWhole() {
    // A file that is not there is the caller's to report.
    if (!FileOpens(dataFilePath)) return;
    std::vector<std::string> missing;
    ReadSectionLines("Models");
    const std::vector<std::string> models = sectionLines;
    // A scene without models may be meant so; one whose text also stops inside a line was
    // cut short. One of no bytes at all is what a write that never happened leaves.
    const std::shared_ptr<const std::string> text = ReadFileInBatch(dataFilePath);  // read once for the load
    if (text && text->empty()) missing.push_back("the file is empty (0 bytes): the scene has nothing in it");
    if (models.empty() && text && EndsInsideALine(*text)) missing.push_back("its list [Models] is missing or empty");
    for (const std::string& line : models)
        if (ReadProfileString(dataFilePath, line, "FileName", "").empty())
            missing.push_back("[Models] names " + line + ", but [" + line + "] has no FileName");
    for (const std::string& line : spawnEntriesWithoutModel_)  // met by LoadSpawnList
        missing.push_back("[SpawnList] names " + line + ", but [" + line + "] has no ModelName");
    loadedWhole_ = missing.empty();
    if (!loadedWhole_) ShowSceneDefinitionError(IncompleteFileText("Scene", dataFilePath, missing));
}

void Scene::ReadMainSection() {
    auto text = [this](const char* key, std::string_view defaultText) {
        return ReadProfileString(dataFilePath, "Main", key, defaultText);
    };
    auto value = [&](const char* key, std::string_view defaultText) {
        const SourceContext source(dataFilePath, "Main", key);
        return MathLine(text(key, defaultText)).Evaluate();
    };

    shortTitle = text("ShortTitle", "0");
    if (shortTitle == "0") shortTitle = sectionName;

    const double red = value("WindowBackgroundColorR", "1.0");
    const double green = value("WindowBackgroundColorG", "1.0");
    const double blue = value("WindowBackgroundColorB", "1.0");
    backgroundColour = PackSceneColour(red, green, blue);

    // Only checked as an expression; its value is not used.
    const std::string viewMode = text("SceneViewMode", "*none*");
    if (viewMode != "*none*") MathLine check(viewMode);

    const double zoomRed = value("ZoomWindowBackgroundColorR", "1.0");
    const double zoomGreen = value("ZoomWindowBackgroundColorG", "1.0");
    const double zoomBlue = value("ZoomWindowBackgroundColorB", "1.0");
    zoomBackgroundColour = PackSceneColour(zoomRed, zoomGreen, zoomBlue);

    fogOff = value("FogPresent", "0.0") == 0.0 ? 1 : 0;
    fogStart = value("FogStart", "5.0");
    fogEnd = value("FogEnd", "100.0");

    fovExpression = std::make_unique<MathLine>(text("FOV", "0.75"));
    fov = fovExpression->Evaluate();
    if (!(std::isfinite(fov) && fov > 0.0 && fov < 3.14159)) {
        ShowSceneDefinitionError("Scene " + dataFilePath + ": the field of view (FOV) " + std::to_string(fov) +
                                 " is not between 0 and pi radians; 0.75 is used");
        fov = 0.75;
    }

    timeFactor = value("TimeFactor", "1.00");
    if (!(std::isfinite(timeFactor) && timeFactor > 0.0)) {
        ShowSceneDefinitionError("Scene " + dataFilePath + ": the TimeFactor " + std::to_string(timeFactor) +
                                 " is not a positive number; 1 is used");
        timeFactor = 1.0;
    }

    // 0 gives an infinite step length: every model then takes one sub-step per frame.
    PhysicsStepLength = 1.0 / value("MinimumCalcsPerSecond", "120");
    SoundRolloffFactor = value("SoundRolloffFactor", "1.00");
}

void Scene::ReadViewerSection() {
    auto coordinate = [this](const char* key) {
        const float v = static_cast<float>(MathLine(ReadProfileString(dataFilePath, "Viewer", key, "0.0")).Evaluate());
        return std::isfinite(v) ? v : 0.0f;  // the camera never holds a non-finite point
    };
    viewerStart.x = coordinate("PositionX");
    viewerStart.y = coordinate("PositionY");
    viewerStart.z = coordinate("PositionZ");
    eye = viewerStart;
    target = {};
}

// The 3D objects and sounds of the models loaded from now on are numbered from 0 (recording
// numbers).
void Scene::ResetRecordingNumbers() {
    ResetObject3DRegistry();
    ResetSoundRegistry();
}
