#pragma once
// The one current scene: a flying site with its camera settings, lights, wind zones,
// collision spheres, the table of loaded models and the model instances that live in it.
//
// The application constructs a Scene for a scene file (*.sce), keeps it in CurrentScene
// and calls Load once; a flown model then comes with LoadMainModel or SelectMainModel.
// While it is loaded the scene is also the model layer's scene (CurrentModelScene: the
// slot table, the wind and collision queries) and the target of the "spawn" built-in
// (CurrentSpawnTarget); the destructor unhooks it.
//
// The model slot table: 1024 slots, each empty or owning one Model. The flown model and
// the child models that model files list sit at their ModelNumber (SetModel); the scene's
// own [Models] take the slots from 500 upward (AddModel), and the aircraft of a session
// are appended after them, the first of their slots kept in firstAircraftSlot. A model
// that would land outside the table is refused and destroyed, with a message. Replacing
// a slot's model first removes the instances of the model it replaces, so no instance
// outlives its model.
//
// Lists hold their elements in file order and never move them while the scene lives.
// Main thread only.

#include "expr/math_line.h"
#include "expr/participant_slot.h"
#include "expr/quick_parameters.h"
#include "expr/spawn.h"
#include "model/collider.h"
#include "model/model_spawn.h"
#include "model/scene_services.h"
#include "model/wind.h"
#include "platform/math/math3d.h"
#include "scene/light.h"
#include "scene/mesh_batch.h"
#include "scene/render_entry.h"
#include "scene/sphere_grid.h"
#include "scene/view_camera.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Device;
class LoadMessages;
class Model;
class Scene;

constexpr int32_t kSceneSlotCount = 1024;
constexpr int32_t kFirstSceneModelSlot = 500;
// The fog colour the scene's device states use, whatever the background.
constexpr uint32_t kSceneFogColour = 0x00B5B5FF;
// The one-pixel frame around the zoom window's inset: dark grey.
constexpr uint32_t kInsetBorderColour = 0xFF303030;
// How far ahead of the camera the projection's near plane lies: nothing nearer is drawn.
constexpr float kNearPlaneDistance = 0.5f;
// The nearest the ground viewer's zoom brings the eye to the point it looks at: twice the
// near plane's distance, so that the model looked at lies beyond the near plane with half a
// metre to spare for its size, and the ground below it meets the picture's lowest rows
// beyond that plane too. Nearer, the near plane would cut the model and the ground away and
// leave a picture of the background alone.
constexpr double kNearestEyeDistance = 2.0 * kNearPlaneDistance;
// The farthest Zoom Out (F5) takes the ground viewer's eye from the point it looks at is the
// flown model's MaxEyeDist (ZoomActiveDistanceDefault), the distance from which the
// auto-zoom camera draws a farther eye: beyond it the picture would not change (auto zoom)
// or the model would shrink out of sight (zoom window), and the eye, grown without end,
// would leave single precision and the picture with it. A MaxEyeDist below
// kNearestEyeDistance counts as that, one above kFarthestZoomOutDistance (or none that is
// finite) as this. An eye farther out already (the model flew away from the pilot) stays
// where it is.
constexpr double kFarthestZoomOutDistance = 1000.0;
// The lowest the ground viewer's eye, and the camera drawn from it, stand above the ground
// (y = 0). The projection's near plane lies 0.5 m ahead of the camera: from this height the
// lowest rows of a level view (the default field of view) meet the ground about 0.9 m ahead,
// beyond that plane, so the ground reaches the bottom of the picture.
constexpr float kMinimumEyeHeight = 0.3f;
// How high above the ground (y = 0) the near plane of the camera drawn from a model's own
// view, or from the ground viewer's eye, stays at its lowest corner: a view whose eye stands
// at the wheels, or in the ground after a crash, or an eye a metre from a wreck looking
// steeply down at it, is drawn from so much higher, straight up, that the ground reaches the
// bottom of its picture. Scenery lays its ground at y = 0 or a few centimetres below, where
// it lies beyond that plane; the margin covers the rounding of the camera's matrices.
constexpr float kNearPlaneGroundClearance = 0.02f;

// The most instances the "spawn" built-in adds to a scene; later calls do nothing, so an
// expression that spawns in every step cannot use up the memory. The first refusal of a
// scene gives one message.
constexpr size_t kMaxSpawnedInstances = 4096;
// The most work the wind and collision queries of the scene's instances may do for one
// physics step while "spawn" still adds instances, counted in wind zones and collider spheres
// tested (Scene::FrameStepWork): a wind query's zones count once for every physics step of
// the update that asked, so the figure is the same whatever the frame's length. Copies heaped
// on one point each ask about every other copy's zones and spheres, so their work grows with
// the square of their number. Once a frame step's work passes this, the scene spawns nothing
// more for the rest of its life (the first refusal gives one message, as the instance limit
// does), the copies spawned in that frame step that it has not stepped yet are removed, and
// from then on the copies left are held within kRunawayCopiesWork (below). A busy scene that
// spawns, such as a column of 4096 copies a metre apart with a zone and a surface each, does
// a little over half of it. A scene that asks every instance (broadPhase false, to compare
// answers) does not apply it.
constexpr uint64_t kSpawnQueryBudget = 100000;
// The most work a physics step the copies of a scene whose spawning passed the budget may
// keep doing: after every frame step whose work passes it, the newest copies are removed until
// the work that the rest did comes within half of it (some 70 to 100 copies with a zone and a
// surface each heaped on one point). A runaway swarm then costs about as much as one more
// aircraft, not several times the scene; a scene that never passed the budget keeps all its
// copies.
constexpr uint64_t kRunawayCopiesWork = kSpawnQueryBudget / 10;
// The work of a bound that a query's grid looked at without asking its instance (too far
// from the point, or listed after a collision query had found its hit), against the 1 of a
// zone or sphere tested: a distance, where a test evaluates a zone's wind or a sphere's
// touch. Copies heaped within large bounds that their queries do not reach, or whose first
// listed copy is hit, cost the grid this way alone.
constexpr double kPassedBoundWork = 1.0 / 8.0;

// A wind zone of the scene with where it stands now (placed by every frame step).
struct SceneWind {
    Wind zone;
    WindPlacement placement;
};

// The scene as the target of the "spawn" built-in.
class SceneSpawnTarget final : public SpawnTarget {
public:
    explicit SceneSpawnTarget(Scene& scene) : scene_(scene) {}
    bool HasModelInSlot(int32_t slot) const override;
    bool SpawnsMore() const override;
    void SpawnModel(int32_t slot, const SpawnVector& position, const SpawnVector& speed, const SpawnVector& rotation,
                    const SpawnVector& rotationSpeed) override;

    // The work of a frame step passed kSpawnQueryBudget: nothing more is spawned, and the
    // first time this is said (unless a refusal was said before). The message names the model
    // file of the copy asked for when a spawn found it out (askedFor), else that of the
    // instance whose update it was found after (workedFor), if any.
    void SpendQueryBudget(double work, const std::string& askedFor, const std::string& workedFor);
    bool QueryBudgetSpent() const { return queryBudgetSpent_; }

private:
    // Shows the refusal's message, the first time the scene refuses a spawn.
    void Refuse(const std::string& text);

    Scene& scene_;
    bool refusalReported_ = false;
    bool queryBudgetSpent_ = false;  // a frame step's work passed kSpawnQueryBudget
};

class Scene : public QParmObject, public ModelScene {
public:
    // An empty scene for the file; nothing is read until Load.
    explicit Scene(std::string sceneFilePath);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Makes this scene the current one for the application, the models and "spawn".
    void MakeCurrent();

    // --- loading (scene_load.cpp) ------------------------------------------------------
    // Reads the whole scene file: quick parameters, [Main], [Viewer], then the lists
    // [Models], [Lights], [SpawnList], [Winds], [Colliders] in this order. Makes the scene
    // current first. Always true; missing keys, sections or files give the defaults.
    bool Load() override;
    // After Load: false when the file looked cut short (empty, no models listed, or list
    // entries whose sections are missing); one "Scene Definition Error" said what is missing.
    bool LoadedWhole() const { return loadedWhole_; }

    // --- model slots (scene_slots.cpp) -------------------------------------------------
    Model* SetModel(std::unique_ptr<Model> model) override;
    Model* AddModel(std::unique_ptr<Model> model) override;
    float CameraTargetDistance() const override;
    Model* ModelInSlot(int32_t slot) const;  // null outside 0..1023 or for an empty slot
    // [Models]: the counter goes to 500, then every entry is loaded into the next slot,
    // its Static and NoPhysics taken from the entry ("1.0" each by default).
    void LoadModels();
    // The aircraft of a session: NUL-terminated names ended by an empty name (or by the
    // end of the text). firstAircraftSlot = the next free slot, sessionAircraftCount = the
    // number of names; each is loaded into the next slot as "mmodel", with Static and
    // NoPhysics cleared.
    void AddModelFiles(std::string_view packedNames);
    void AddModelFiles(const std::vector<std::string>& names);
    // The model of the session's aircraft of that index (slot firstAircraftSlot + index);
    // null for an index outside 0..sessionAircraftCount-1 (a scene that was given no
    // session aircraft has none), or when the slot is outside the table or empty.
    Model* SessionAircraft(int32_t aircraftIndex) const;

    // --- lists (scene_lists.cpp) ---------------------------------------------------------
    void LoadLights();
    void LoadWinds();
    void LoadColliders();
    // [SpawnList]: one instance per entry of the first scene model (slots 500 up to the
    // next free slot) whose section name equals the entry's ModelName exactly; entries
    // that match nothing are skipped.
    void LoadSpawnList();
    // The checks behind LoadedWhole.
    void CheckLoadedWhole();

    // A new instance of the model, appended to the instances and kept in lastSpawned.
    // Rotations in radians. The flown one (flown set) becomes mainInstance and
    // flownInstance and hands its camera distances, launch threshold and throttle display
    // flag to the application-wide settings. Null without a model.
    ModelSpawn* SpawnModel(Model* model, const Vector3& position, const Vector3& speed, const Vector3& rotation,
                           const Vector3& rotationSpeed, bool flown);
    // The same for a copy that the "spawn" built-in asks for (SceneSpawnTarget, after its
    // checks): a copy is numbered (ModelSpawn::copyNumber) and may be removed again when the
    // work of the copies passes kSpawnQueryBudget.
    ModelSpawn* SpawnCopy(Model* model, const Vector3& position, const Vector3& speed, const Vector3& rotation,
                          const Vector3& rotationSpeed);
    // While an instance is being made (its user variables take their initial values, which
    // may spawn), a spawn cannot be made at once: it would be made inside the one being made,
    // which no limit has counted yet. Such spawns wait (QueueSpawn) and are made, each with
    // the checks of any spawn, once the instance is made, one after the other.
    bool MakingInstance() const { return makingInstance_; }
    void QueueSpawn(int32_t slot, const SpawnVector& position, const SpawnVector& speed, const SpawnVector& rotation,
                    const SpawnVector& rotationSpeed);

    // --- the flown model and the other participants (scene_flown.cpp) --------------------
    // Loads the flown model ("MAINMODEL", into the slot of its ModelNumber, with Static and
    // NoPhysics cleared) and spawns it at the [MainModel] start plus its own offsets. The
    // load's messages (expr/load_messages.h) are counted until the next FrameMove has
    // ended: what the model's first step finds wrong with it (no mass, a motion that is no
    // number) belongs to its load, and the summary of a file's further messages comes last.
    void LoadMainModel(std::string modelFileName);
    // Makes the model of the slot the flown model at serverStart plus its offsets, in place
    // of the flown instance. An empty slot or one outside the table changes nothing (false).
    bool SelectMainModel(int32_t slot);
    // The instance of a participant's aircraft (slot firstAircraftSlot + aircraftIndex), in
    // place of the participant's previous one; the participant's slot is prepared so the
    // aircraft stays hidden until it reports. An aircraft the scene does not have changes
    // nothing (null).
    ModelSpawn* AddRemotePlayer(ClientThing* participant, int32_t aircraftIndex);
    // The same instance in a scene made anew for a participant flying already: what the
    // participant has reported (pose, parts) stays in its slot and places the aircraft at
    // once.
    ModelSpawn* PlaceRemotePlayer(ClientThing* participant, int32_t aircraftIndex);
    void RemoveRemotePlayer(const ClientThing* participant);
    ModelSpawn* RemoteInstanceOf(const ClientThing* participant) const;
    // The flown instance's next view; nothing without a flown instance.
    void NextView();
    // Whether the flown instance has a view of its own to show (false without one).
    bool FlownModelHasView() const;

    // --- queries of the models (scene_queries.cpp) ---------------------------------------
    Vector3 GetWind(const Vector3& point) override;
    bool FindCollision(const Vector3& centre, double radius, bool includeRemote) override;

    // --- frame step and camera (scene_frame.cpp, scene_camera.cpp) -----------------------
    // One frame step of dt seconds (the frame time divided by the time factor). Always true.
    bool FrameMove(double dt);
    // Back to the start of the flight; nothing without a flown instance.
    void Reset();

    // --- drawing (scene_render.cpp) -----------------------------------------------------
    // Draws one frame between its own BeginScene and EndScene (a second pair for the zoom
    // window): the instances, the queued grids, the screen texts. Writes ViewMatrix,
    // CameraPosition and ZoomWindowPass for each view it draws.
    void Render(Device& device);

    // --- device (scene_device.cpp) -------------------------------------------------------
    int CreateDeviceObjects(Device& device);
    int ReleaseDeviceObjects();
    int InvalidateDeviceObjects() { return 0; }
    void SetLights(Device& device);

    // --- the scene record ----------------------------------------------------------------
    std::string shortTitle;
    uint32_t backgroundColour = 0;      // 0x00RRGGBB
    uint32_t zoomBackgroundColour = 0;  // 0: the zoom window is not cleared
    int32_t nextFreeSlot = kFirstSceneModelSlot;
    uint8_t fogOff = 1;
    double fogStart = 5.0;
    double fogEnd = 100.0;
    std::unique_ptr<MathLine> fovExpression;
    double fov = 0.75;  // vertical field of view, radians
    Vector3 eye, viewerStart, target, mainStart;
    Vector3 viewEye, viewTarget, viewUp;
    Vector3 playerVelocity;
    Vector3 serverStart;
    uint8_t groundViewer = 1;
    double timeFactor = 1.0;

    std::vector<Light> lights;
    std::vector<SceneWind> winds;
    std::vector<Collider> colliders;
    std::array<std::unique_ptr<Model>, kSceneSlotCount> modelSlots;
    std::list<ModelSpawn> instances;      // in creation order; elements never move
    std::vector<RenderEntry> renderList;  // the blended grids of the frame being drawn
    MeshBatch meshBatch;                  // the opaque meshes of a row of instances of one model
    bool batchMeshes = true;              // false: every instance draws on its own (to compare pictures)
    bool broadPhase = true;               // false: a collision query tests every instance and a wind
                                          // query asks every instance's zones (to compare answers)
    uint64_t windZoneTests = 0;           // zones the wind queries have asked about their points
    uint64_t colliderSphereTests = 0;     // spheres of the instances the collision queries have tested
    // The zones and spheres the queries have tested since the last frame step began.
    uint64_t FrameQueryTests() const { return windZoneTests + colliderSphereTests - frameStartQueryTests_; }
    // The same work for one physics step: the zones a wind query tested divided by the physics
    // steps of the update that asked (a wind surface asks once a physics step), the spheres a
    // collision query tested (an instance's crash test asks once a frame) as they are. The
    // spawn budget (kSpawnQueryBudget) bounds it.
    double FrameStepWork() const { return frameStepWork_; }
    // Copies of the "spawn" built-in removed because their work passed the spawn budget.
    size_t copiesRemoved = 0;

    Model* mainModel = nullptr;
    ModelSpawn* mainInstance = nullptr;   // the flown instance, or null
    ModelSpawn* flownInstance = nullptr;  // the same instance as mainInstance
    ModelSpawn* lastSpawned = nullptr;    // the instance SpawnModel made last
    std::string mainTitle;
    std::string mainModelPath;
    int32_t firstAircraftSlot = kFirstSceneModelSlot;
    int32_t sessionAircraftCount = 0;  // the session's aircraft given to AddModelFiles

private:
    void ReadMainSection();
    void ReadViewerSection();
    const std::vector<std::string>& ReadListLines(const char* section);
    void ResetRecordingNumbers();
    void MoveCamera(double dt);
    void MoveListener(double dt);

    // The drawing (scene_render.cpp).
    Vector3 LookedAtPoint() const;
    void PlaceMainCamera(const Vector3& lookedAt, const Matrix& projection);
    void WriteFrameHeader();
    void DrawScreenTexts();
    // Every instance in the opaque pass, with the meshes of a row of one model batched.
    void DrawOpaquePass(Device& device);
    void DrawZoomWindow(Device& device, const Vector3& lookedAt);

    // The instances (scene_instances.cpp).
    bool InstanceHit(const Vector3& centre, double radius, bool includeRemote);
    void UpdateInstanceColliders();
    void StepInstances(double dt);
    // The spawn budget (kSpawnQueryBudget). Before the frame step: the copies are numbered
    // in list order and the work starts from 0. During it: the work of each query goes to
    // the newer of the asking instance's and the asked one's copy numbers; once the work
    // passes the budget, spawning stops and the copies the step made and has not stepped
    // yet (after `stepped`) go. After it, once the budget was passed: while what the copies
    // did passes kRunawayCopiesWork, the newest go until what the rest did comes within half
    // of it.
    void NumberCopies();
    void CountWork(const ModelSpawn& asked, double work);
    void CountWorkOfCopy(uint32_t askedCopyNumber, double work);
    void RemoveUnsteppedCopies(std::list<ModelSpawn>::iterator stepped);
    void RemoveCopiesPastTheBudget();
    void MakeQueuedSpawns();
    ModelSpawn* MakeInstance(Model* model, const Vector3& position, const Vector3& speed, const Vector3& rotation,
                             const Vector3& rotationSpeed, bool flown, bool copy);
    void ResetInstances();
    bool FlownModelDefersLaunch() const;
    void RemoveAllInstances();
    // Destroys the instances of the model (before the model itself goes).
    void RemoveInstancesOf(const Model* model);
    // Removes the instance and clears every reference to it (main, flown and last spawned
    // instance, the current instance, a participant's aircraft).
    std::list<ModelSpawn>::iterator EraseInstance(std::list<ModelSpawn>::iterator it);
    void RemoveInstance(ModelSpawn* instance);
    void FollowFlownInstance(ModelSpawn& instance);
    void TakeFlownModel(Model& model);
    void ArmCameraForNewFlight();
    Model* PlaceInSlot(int32_t slot, std::unique_ptr<Model> model, const char* how);
    // The one message of a scene about a model that no slot can take.
    void ReportSlotOverflow(const std::string& modelPath, const std::string& section, const char* how, int32_t slot);

    bool slotOverflowReported_ = false;
    uint64_t frameStartQueryTests_ = 0;  // windZoneTests + colliderSphereTests as the frame step began
    // The spawn budget's count (NumberCopies, CountWork): the frame step's work, and that work
    // by the newer copy number of the two instances of each test (0: neither is a copy).
    double frameStepWork_ = 0.0;
    std::vector<double> workByCopy_ = std::vector<double>(1, 0.0);
    uint32_t copiesAtStepStart_ = 0;          // the copies numbered as the frame step began
    ModelSpawn* steppingInstance_ = nullptr;  // the instance whose update runs, asking the queries
    bool unsteppedCopiesRemoved_ = false;
    // Spawns asked while an instance was being made (MakingInstance), made after it.
    struct QueuedSpawn {
        int32_t slot;
        SpawnVector position, speed, rotation, rotationSpeed;
    };
    std::vector<QueuedSpawn> queuedSpawns_;
    bool makingInstance_ = false;
    bool makingQueuedSpawns_ = false;
    // The messages of the last LoadMainModel, until the next FrameMove has ended.
    std::unique_ptr<LoadMessages> flownModelLoad_;

    bool loadedWhole_ = true;
    // The [SpawnList] lines whose sections give no ModelName, as LoadSpawnList met them
    // (for CheckLoadedWhole, which so reads the list once per load).
    std::vector<std::string> spawnEntriesWithoutModel_;
    SceneSpawnTarget spawnTarget_{*this};
    std::map<const ClientThing*, ModelSpawn*> remotePlayers_;  // each participant's aircraft
    SceneViewCamera viewCamera_;  // the last drawable camera of the flown model's view

    // The broad phase of the collision query. Every instance with collider spheres gets a
    // sphere around them in the grid (gridInstances_[i] has bound i; null once removed), or,
    // when they cannot be bounded (not finite), goes to unboundedInstances_, tested in full:
    // all of them at the frame step's placement, and those spawned since as soon as they
    // are placed, in list order (spawnedSincePlacing_, null once removed; those from
    // firstUnfiled_ on are not filed yet and are tested in full, in list order, after the
    // others).
    SphereGrid colliderGrid_;
    std::vector<ModelSpawn*> gridInstances_;
    std::vector<uint32_t> gridCopyNumbers_;  // the copy number of gridInstances_[i] (CountWork)
    std::vector<ModelSpawn*> unboundedInstances_;
    std::vector<ModelSpawn*> spawnedSincePlacing_;
    size_t firstUnfiled_ = 0;
    static bool ColliderBoundOf(const ModelSpawn& instance, SphereGrid::Bound& bound);
    void FileColliderBound(ModelSpawn& instance);
    // The broad phase of the wind query. The instances with wind zones, in list order
    // (windyInstances_, null once removed; an instance's place there is its rank), have each
    // of their zones as a bound in windGrid_ (zone k of rank r is bound firstZone + k, and
    // windZoneRanks_ gives the rank of each bound): a sphere around the zone as it was last
    // placed, or none while the zone finds no point inside. The frame step builds the grid
    // anew from the placements; an instance's zones move with every sub-step of its update,
    // so while it is updated (movingWindRank_) a query asks its zones whatever the grid says,
    // and its bounds move after the update. Zones are placed nowhere else.
    struct WindyInstance {
        ModelSpawn* instance = nullptr;
        uint32_t firstZone = 0;
        uint32_t copyNumber = 0;  // the instance's (CountWork)
    };
    static constexpr uint32_t kNoWindRank = UINT32_MAX;
    std::vector<WindyInstance> windyInstances_;
    std::unordered_map<const ModelSpawn*, uint32_t> windyRanks_;
    std::vector<uint32_t> windZoneRanks_;
    SphereGrid windGrid_;
    uint32_t movingWindRank_ = kNoWindRank;
    std::vector<uint32_t> askedWindRanks_;  // the instances a query asks, by rank
    // (scene_wind_zones.cpp)
    Vector3 InstanceWindAt(const Vector3& point);
    void FileWindZones();
    void AddWindyInstance(ModelSpawn& instance);
    uint32_t WindRankOf(const ModelSpawn& instance) const;  // kNoWindRank for an instance without zones
    void MoveWindZoneBounds(uint32_t rank);
    void ForgetWindyInstance(const ModelSpawn& instance);
    bool TestInstance(ModelSpawn& instance, const Vector3& centre, double radius, bool includeRemote);
    Vector3 listenerFront_{0.0f, 0.0f, 1.0f};  // the listener's last defined facing  // the message on a model outside the slots was shown
};

// Colour of three components 0..1 as the scene file packs it: each rounded to single
// precision, times 255, truncated toward zero (saturating), combined as
// ((r x 256) + g) x 256 + b in 32-bit arithmetic (values outside 0..1 spill into the
// neighbouring bytes).
uint32_t PackSceneColour(double red, double green, double blue);
