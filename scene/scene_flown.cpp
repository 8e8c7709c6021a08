// The flown model, its views, and the aircraft of the other participants.

#include "expr/load_messages.h"
#include "expr/locator.h"
#include "expr/math_line.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "platform/system/ini.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Position, speed, rotation and rotation speed of a start.
struct StartState {
    Vector3 position, speed, rotation, rotationSpeed;
};

// The model's start offsets added to a start, each sum rounded to single precision.
StartState WithOffsets(const StartState& s, const Model& m) {
    auto add = [](const Vector3& v, double x, double y, double z) {
        return Vector3{static_cast<float>(v.x + x), static_cast<float>(v.y + y), static_cast<float>(v.z + z)};
    };
    StartState r;
    r.position = add(s.position, m.OffsetPositionX, m.OffsetPositionY, m.OffsetPositionZ);
    r.speed = add(s.speed, m.OffsetSpeedVectorX, m.OffsetSpeedVectorY, m.OffsetSpeedVectorZ);
    r.rotation = add(s.rotation, m.OffsetRotationX, m.OffsetRotationY, m.OffsetRotationZ);
    r.rotationSpeed = add(s.rotationSpeed, m.OffsetRotationSpeedX, m.OffsetRotationSpeedY, m.OffsetRotationSpeedZ);
    return r;
}

}  // namespace

void Scene::TakeFlownModel(Model& model) {
    mainTitle = model.ShortTitle;
    LaunchDeferred = model.DeferLaunchUntilThrottleOver != 0.0 ? 1 : 0;
    mainModel = &model;
}

void Scene::ArmCameraForNewFlight() {
    ResetControlChannelsToDefault();
    CameraState = 0;
    OrbitThrottleBaseline = -1001.0;
}

void Scene::LoadMainModel(std::string modelFileName) {
    flownModelLoad_.reset();  // the previous load ends first
    flownModelLoad_ = std::make_unique<LoadMessages>();
    const ProfileReadBatch batch;
    MakeCurrent();
    mainModelPath = LocateDataFile(modelFileName, dataFilePath);
    auto loaded = std::make_unique<Model>(mainModelPath, "MAINMODEL");
    loaded->SetStaticAtLoad(0);
    loaded->NoPhysics = 0;
    Model* model = LoadModel(std::move(loaded), false);
    if (model) TakeFlownModel(*model);

    auto value = [this](const char* key, float factor = 1.0f) {
        const float v = static_cast<float>(MathLine(ReadProfileString(dataFilePath, "MainModel", key, "0.0")).Evaluate());
        return v * factor;
    };
    StartState start;
    start.position = {value("PositionX"), value("PositionY"), value("PositionZ")};
    start.speed = {value("SpeedVectorX"), value("SpeedVectorY"), value("SpeedVectorZ")};
    start.rotation = {value("RotationX", kDegreesToRadians), value("RotationY", kDegreesToRadians),
                      value("RotationZ", kDegreesToRadians)};
    start.rotationSpeed = {value("RotationSpeedX", kDegreesToRadians), value("RotationSpeedY", kDegreesToRadians),
                           value("RotationSpeedZ", kDegreesToRadians)};

    // The start takes the offsets of the model just loaded. The flown model is made from
    // slot 0; a model file with another ModelNumber flies from its own slot when slot 0 is
    // empty.
    Model* flown = ModelInSlot(0);
    if (!flown) flown = model;
    // An aircraft that draws nothing is invisible: the pilot is told why, unless its file was
    // already said to be empty or cut short.
    if (flown && !flown->FileSaidIncomplete)
        if (const std::string nothing = flown->NothingToDraw(); !nothing.empty()) ShowModelDefinitionError(nothing);
    if (flown) {
        const StartState s = WithOffsets(start, model ? *model : *flown);
        mainStart = s.position;
        SpawnModel(flown, s.position, s.speed, s.rotation, s.rotationSpeed, true);
        flownInstance = lastSpawned;
    }
    ArmCameraForNewFlight();
}

bool Scene::SelectMainModel(int32_t slot) {
    Model* model = ModelInSlot(slot);
    if (!model) return false;  // an index beyond the session's aircraft changes nothing
    MakeCurrent();
    if (mainInstance) RemoveInstance(mainInstance);
    TakeFlownModel(*model);
    StartState start;
    start.position = serverStart;
    const StartState s = WithOffsets(start, *model);
    mainStart = s.position;
    SpawnModel(model, s.position, s.speed, s.rotation, s.rotationSpeed, true);
    flownInstance = lastSpawned;
    ArmCameraForNewFlight();
    return true;
}

Model* Scene::SessionAircraft(int32_t aircraftIndex) const {
    // Only a scene that holds the session's aircraft maps an index to a slot: in any other
    // the slot holds one of the scene's own models, or none.
    if (aircraftIndex < 0 || aircraftIndex >= sessionAircraftCount) return nullptr;
    const int64_t slot = static_cast<int64_t>(firstAircraftSlot) + aircraftIndex;
    return slot >= 0 && slot < kSceneSlotCount ? ModelInSlot(static_cast<int32_t>(slot)) : nullptr;
}

ModelSpawn* Scene::AddRemotePlayer(ClientThing* participant, int32_t aircraftIndex) {
    if (!participant || !SessionAircraft(aircraftIndex)) return nullptr;  // nothing changes

    // Far from everything and with every part hidden until the participant reports.
    participant->centreOfGravity = {};
    participant->position = {20000.0f, 20000.0f, 20000.0f};
    participant->receiveTime = 0.0;
    participant->previousReceiveTime = 0.0;
    participant->updateCount = 0;
    for (PartState& part : participant->parts) part.visible = 0;
    return PlaceRemotePlayer(participant, aircraftIndex);
}

ModelSpawn* Scene::PlaceRemotePlayer(ClientThing* participant, int32_t aircraftIndex) {
    Model* model = participant ? SessionAircraft(aircraftIndex) : nullptr;
    if (!model) return nullptr;  // an aircraft this scene does not have: nothing changes
    if (ModelSpawn* previous = RemoteInstanceOf(participant)) RemoveInstance(previous);
    ModelSpawn* instance = SpawnModel(model, {}, {}, {}, {}, false);
    instance->isRemote = 1;
    instance->participant = participant;
    remotePlayers_[participant] = instance;
    return instance;
}

void Scene::RemoveRemotePlayer(const ClientThing* participant) {
    if (ModelSpawn* instance = RemoteInstanceOf(participant)) RemoveInstance(instance);
}

ModelSpawn* Scene::RemoteInstanceOf(const ClientThing* participant) const {
    const auto found = remotePlayers_.find(participant);
    return found == remotePlayers_.end() ? nullptr : found->second;
}

void Scene::NextView() {
    for (ModelSpawn& instance : instances)
        if (instance.isPlayer) {
            instance.NextView();
            return;
        }
}

bool Scene::FlownModelHasView() const {
    for (const ModelSpawn& instance : instances)
        if (instance.isPlayer) return instance.HasView();
    return false;
}
