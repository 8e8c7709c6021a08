#pragma once
// A model file (*.3dm) in memory: the [Main] settings and the components its list sections
// name (masses, forces, aerodynamic surfaces, ground contacts, wind zones, colliders,
// screen displays, user variables, functions, quick parameters). It registers the model's
// named values for expressions and loads the child models its [Models] list names.
//
// A Model never moves by itself: model instances read its lists and settings every frame,
// and several instances may share one model. Once loaded, a model belongs to a slot of the
// current scene's slot table (LoadModel); child models belong to their own slots.
//
// Reading order (it decides which names an expression can use, see ReadFile): the [Main]
// keys, input variables, quick parameters, user variables and functions, "Masses",
// "Forces", "WindForces", "Views", "ContactForces", "Winds", the six skip-render lists,
// "3DObjects", "Colliders", "ScreenDisplays", "Sounds", and the child models ("Models").
//
// Every list holds its elements in file order and never moves them once loaded. A list
// section is read up to its first kMaxListLines lines.

#include "expr/model_function_list.h"
#include "expr/quick_parameters.h"
#include "expr/user_variable_list.h"
#include "model/collider.h"
#include "model/force.h"
#include "model/force_wind.h"
#include "model/instance_parts.h"
#include "model/mass.h"
#include "model/model_object3d.h"
#include "model/screen_display.h"
#include "model/wind.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kContactCount = 4;
constexpr int32_t kMaxListLines = 1600;
// Child models nest at most this deep below the model loaded first.
constexpr int32_t kMaxChildModelDepth = 8;

// The quick parameters of the file are the QParmObject part: they are written back into the
// file when the model is destroyed after an applied quick edit.
class Model : public QParmObject {
public:
    // Stores the two texts; reads nothing (LoadModel or ReadFile does).
    Model(std::string dataFilePath, std::string sectionName);
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Reads the whole model file in the order above and loads the child models into the
    // current scene's slots. Every problem is reported ("Model Definition Error") and
    // reading goes on with defaults; always true.
    bool ReadFile();

    // The device resources of every 3D object, in list order (the objects' results are
    // not used). Always 0.
    int CreateDeviceObjects(Device& device);
    int ReleaseDeviceObjects();

    // --- [Main] -------------------------------------------------------------------------
    std::string ShortTitle;
    double MaxLifeTime = 0.0;  // seconds; 0 or less: no limit
    double OffsetPositionX = 0.0, OffsetPositionY = 0.0, OffsetPositionZ = 0.0;
    double OffsetSpeedVectorX = 0.0, OffsetSpeedVectorY = 0.0, OffsetSpeedVectorZ = 0.0;
    double OffsetRotationX = 0.0, OffsetRotationY = 0.0, OffsetRotationZ = 0.0;  // radians
    double OffsetRotationSpeedX = 0.0, OffsetRotationSpeedY = 0.0, OffsetRotationSpeedZ = 0.0;  // rad/s
    double DeferLaunchUntilThrottleOver = 0.0;
    uint8_t Static = 0;     // set by the creator after loading (SetStaticAtLoad), and by crashes
    uint8_t NoPhysics = 0;  // set by the creator after loading
    // What the creator set Static to: an instance reset puts it back.
    uint8_t LoadTimeStatic = 0;
    void SetStaticAtLoad(uint8_t value) { Static = LoadTimeStatic = value != 0 ? 1 : 0; }
    int32_t ModelNumber = 0;  // the file's number (saturated); only 0..1023 names a slot
    bool HasValidModelNumber() const { return ModelNumber >= 0 && ModelNumber <= 1023; }
    double MaxAcceleration = 100.0;
    double MaxAccelerationW = 20.0;
    double MaxEyeDist = 15.0;
    double ZoomViewDistance = 1.5;
    double ZoomActiveDistance = 15.0;
    uint8_t ShowAux1AsThrottle = 0;

    // --- named values and components ------------------------------------------------------
    // The user variables (at most 128; variable i uses the instances' user-value slot i)
    // and the functions. The symbol table finds them, and the model's quick parameters,
    // only while the model lives.
    UserVariableList UserVariables;
    ModelFunctionList Functions;

    uint8_t GroundContactEnabled = 0;  // the "ContactForces" list had exactly four lines
    std::array<std::unique_ptr<ForceContact>, kContactCount> ContactForces;  // when enabled

    std::vector<Force> Forces;
    std::vector<ForceWind> WindForces;
    std::vector<Wind> Winds;
    std::vector<BaseMass> Masses;
    std::vector<Collider> Colliders;
    std::vector<BaseScreenDisplay> ScreenDisplays;

    // The views (model/view.h) and sounds (model/sound.h) as the instances use them, in
    // file order.
    std::vector<std::unique_ptr<InstanceView>> Views;
    std::vector<std::unique_ptr<InstanceSound>> Sounds;

    // The section names of the lists above, in file order.
    std::vector<std::string> ViewSections;
    std::vector<std::string> SoundSections;
    std::vector<std::string> Object3DSections;

    // The 3D objects of the "3DObjects" list in file order, made by the installed maker
    // (model_object3d.h); empty without one.
    std::vector<std::unique_ptr<ModelObject3D>> Objects3D;

    // Mesh part names that the mesh reader leaves out in the named situations.
    std::vector<std::string> SkipRenderOnLowDetail;
    std::vector<std::string> SkipRenderOnHighDetail;
    std::vector<std::string> SkipRenderOnDistance;
    std::vector<std::string> SkipRenderOnShadow;
    std::vector<std::string> SkipRenderOnZoom;
    std::vector<std::string> SkipRenderOnLowFrames;

    // The sections of the [Models] list, in file order, as read (the children themselves
    // belong to their slots).
    std::vector<std::string> ChildModelSections;

    // The file had no bytes at all, and its load said so: what follows from that at the
    // first step (no mass) is not said again.
    bool FileSaidEmpty = false;
    // The file's load said it is empty or cut short (ReportCutShort).
    bool FileSaidIncomplete = false;

    // What to tell the pilot when the model, flown, has nothing at all to draw: "Model PATH:
    // the aircraft has nothing to draw, so it cannot be seen:" and one line for each cause
    // (no [3DObjects] list, the sections it names that the file lacks, objects that give no
    // triangles). "" when some 3D object draws, and without a 3D object maker (nothing is
    // drawn then by design).
    std::string NothingToDraw() const;

private:
    // One message when the file is empty, or is cut short: it ends inside a line, and that
    // line stops where no whole file ends (inside a section header, before the "=" of a
    // key, inside an expression key's expression). The message also names the sections the
    // lists name but the file lacks; reading them, or the section the file ends in, then
    // says nothing more (SaidCut).
    void ReportCutShort();
    // The file's cut-short message named the section as missing or as the one it ends in.
    bool SaidCut(const std::string& section) const;
    void ReadMainKeys();
    void ReadInputVariables();
    void ReadContactForces();
    void ReadSkipRenderLists();
    void ReadViews();
    void ReadSounds();
    void Read3DObjects();
    void ReadChildModels();

    std::vector<std::string> sectionsSaid_;

    // The list section's lines, at most kMaxListLines (one message for a longer list).
    const std::vector<std::string>& ReadListLines(const char* section);
    template <class Component>
    void ReadComponentList(const char* section, std::vector<Component>& list);
    void ReadNameList(const char* section, std::vector<std::string>& list);
};

// Reads a model's file (Model::ReadFile) and hands the model to the current scene: with
// append into the next free slot, otherwise into the slot of its ModelNumber, replacing
// the model there (a ModelNumber outside 0..1023 is refused: the model is not placed).
// Returns the model as the scene keeps it; null when there is no scene or the scene did
// not keep it (the model is destroyed then).
Model* LoadModel(std::unique_ptr<Model> model, bool append);
Model* LoadModel(const std::string& dataFilePath, const std::string& sectionName, bool append);

// A "Model Definition Error" message box.
void ShowModelDefinitionError(const std::string& text);

// What to say when the model file that the key FileName of [section] in referringFile names
// (fileName as written, located where the lookup took it) cannot be opened: "the model file
// ... cannot be opened", where it was looked for, and the referring file's line and key;
// "" when the file opens. The model is loaded all the same, without anything from its file.
std::string ModelFileNotOpening(const std::string& referringFile, const std::string& section,
                                const std::string& fileName, const std::string& located);
