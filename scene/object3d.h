#pragma once
// A visible part of a model: one line of the model file's "3DObjects" list, described by
// the section the line names. Thirteen kinds (Object3DKind): a mesh from a binary mesh
// file (.3df) or an .x file; a textured grid (billboard, static billboard, background,
// foreground); a primitive shape; an extruded text.
//
// Loading reads the section's keys (every key has a default): expressions for what is
// evaluated at each placement (Condition, Shadow, LightingFactor, Position*, Rotation*
// in degrees, Scale*, Color*), plain values for what is fixed (file names, grid layout,
// shape dimensions). A .3df mesh is imported at load and its parts are taken over; an
// .x mesh is read with the device resources, again at every create.
//
// Device resources (CreateDeviceObjects, ReleaseDeviceObjects) exist only while a device
// does; releasing keeps everything read at load, so the resources can be made again.

#include "expr/component.h"
#include "expr/math_line.h"
#include "model/model_object3d.h"
#include "platform/math/math3d.h"
#include "platform/render/device.h"
#include "platform/render/mesh.h"
#include "scene/joined_shadow.h"
#include "scene/mesh_batch.h"
#include "scene/mesh_file.h"
#include "scene/object3d_mesh.h"
#include "scene/view_culling.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Object3DKind {
enum : int32_t {
    Mesh3D = 0,  // "3DMesh", the default and any unknown Type
    Billboard = 1,
    Billboard3D = 2,
    BillboardStatic = 3,
    BackGround = 4,
    ForeGround = 5,
    Box = 6,
    Cylinder = 7,
    Polygon = 8,
    Sphere = 9,
    Teapot = 10,
    Text = 11,
    Torus = 12,
    NotLoaded = 999,
};
}

// The kind a Type text names, compared exactly; anything else is Mesh3D.
int32_t Object3DKindFromType(std::string_view type);
inline bool IsGridKind(int32_t kind) { return kind >= Object3DKind::Billboard && kind <= Object3DKind::ForeGround; }
inline bool IsShapeKind(int32_t kind) { return kind >= Object3DKind::Box && kind <= Object3DKind::Torus; }

namespace GridTransparency {
enum : int32_t { Black = 0, White = 1, ThreeD = 2, None = 3 };
}

// 24 bytes: position, diffuse colour, one texture-coordinate set.
struct GridVertex {
    Vector3 position;
    uint32_t diffuse = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(GridVertex) == 24);
constexpr uint32_t kGridVertexFvf = Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1;
constexpr int32_t kMaxGridResolution = 20;
constexpr int32_t kMaxGridVertices = (kMaxGridResolution + 1) * (kMaxGridResolution + 1);  // 441
constexpr int32_t kMaxGridIndices = kMaxGridResolution * kMaxGridResolution * 12;          // 4800

// Multiplayer part records per aircraft (kPartStateCount): objects at this place in their
// model or later have no part state, are neither reported nor looked up.
class Object3D : public BaseComponent, public ModelObject3D {
public:
    // An empty object: kind NotLoaded, no expressions, no parts, no resources.
    Object3D();
    // An object loaded from its section at once.
    Object3D(const std::string& sectionName, const std::string& dataFilePath, const SkipRenderLists* owner = nullptr);
    ~Object3D() override;
    Object3D(Object3D&&) noexcept;
    Object3D& operator=(Object3D&&) noexcept;
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    // Reads the object's section; owner's skip-render lists mark the parts of a .3df mesh.
    // (The component base's parameterless Load stays as it is.)
    using BaseComponent::Load;
    void Load(const std::string& sectionName, const std::string& dataFilePath, const SkipRenderLists* owner);

    // Grid kinds: fills GridVertices and GridIndices from the kind, the resolution, the
    // repeats and DoubleSided.
    void BuildGrid();

    // What the messages about the mesh file add: the line and key of the model file that
    // names it ("\nFile: PATH, line N ([Section] MeshFile)"), or, when the section has no
    // MeshFile key, that the default default.3df was taken.
    std::string MeshFileAskedBy() const;
    // What is said of a mesh file that is not found: its name as the section gives it, the
    // folders it was looked for in, and MeshFileAskedBy.
    std::string MeshFileNotFound() const;

    // 0, or 1 when a step failed (a grid texture that cannot be loaded is reported;
    // an .x mesh that cannot be loaded makes nothing and is reported once per file).
    int CreateDeviceObjects(Device& device) override;
    int ReleaseDeviceObjects() override;
    int32_t PartIndex() const override { return IndexInModel; }
    bool HasSomethingToDraw() const override;

    // --- drawing -----------------------------------------------------------------------
    // One pass of one model instance: decides visibility (Condition, or the remote part
    // state of another player's aircraft), reports the player's own parts (isPlayer; only
    // objects with a part record) and hands the object to the placement of its kind.
    void Render(Device* device, const Matrix& world, uint8_t pass, uint8_t fogOff, const PartState* partState,
                bool isPlayer) override;
    Vector3 DrawnBoundsMin() const override { return WorldBoundsMin; }
    Vector3 DrawnBoundsMax() const override { return WorldBoundsMax; }

    // Mesh and shape kinds: evaluate (or take from the remote state) the placement, report
    // and record it, and draw at W = S * Rz * Ry * Rx * T * instance.
    void PlaceAndDrawMesh(Device& device, const Matrix& instance, uint8_t pass, uint8_t fogOff,
                          const PartState* remote, bool report);
    void PlaceAndDrawShape(Device& device, const Matrix& instance, uint8_t pass, uint8_t fogOff,
                           const PartState* remote, bool report);
    // Draws the mesh kind at a finished world matrix: the .3df parts of this pass (or the
    // .x subsets of this pass), with their shadows when shadow is set.
    void DrawMesh(Device& device, const Matrix& world, uint8_t shadow, uint8_t pass);
    // The opaque pass of a .3df mesh at several placements: each part at every placement,
    // part after part, then the shadows of the placements that have one.
    void DrawPlacements(Device& device, const std::vector<PlacedMesh>& placements);
    // Draws a shape at a finished world matrix in the colour of the remote state or of the
    // colour keys; the pass is not consulted.
    void DrawShape(Device& device, const Matrix& world, uint8_t shadow, uint8_t pass, const PartState* remote);
    // Playback of a recorded placement: meshes in both passes at full lighting, grids as
    // they are, shapes not at all.
    void DrawRecorded(Device& device, const Matrix& world, uint8_t flag);

    // Grid kinds: drawn at once (NoTransparency, pass 0) or queued in the current scene's
    // render list (blended modes, pass 1).
    void RenderGrid(Device& device, const Matrix& instance, uint8_t pass, uint8_t fogOff, const PartState* remote,
                    bool report);
    // Places the grid now (billboards turn towards CameraPosition), records and draws it.
    void PlaceAndDrawGrid(Device& device, const Matrix& instance, uint8_t fogOff);
    // Draws the grid at a finished world matrix with the blending of its TransparencyMode.
    void DrawGrid(Device& device, const Matrix& world);

    bool HasPartState() const { return IndexInModel >= 0 && IndexInModel < kPartStateCount; }

    int32_t Kind = Object3DKind::NotLoaded;
    int32_t RecordNumber = 0;  // recording number given by the model loader
    std::string MeshPath;      // kind 0: MeshFile, located
    std::string MapPath;       // grid kinds: MapFile, located
    std::string MapFileName;   // grid kinds: MapFile as written
    TexturePtr GridTexture;
    int32_t TransparencyMode = GridTransparency::Black;
    double RepeatX = 1.0;
    double RepeatY = 1.0;
    int32_t MeshXRes = 1;  // 1..20
    int32_t MeshYRes = 1;
    std::string Text;
    std::string Font;
    int32_t PolygonSides = 6;
    double Slices = 8.0;
    double Stacks = 8.0;
    double Radius1 = 1.0;
    double Radius2 = 1.0;
    int32_t TorusSides = 8;
    int32_t Rings = 8;
    uint8_t DoubleSided = 0;
    double ConditionValue = 0.0;
    double LightingValue = 1.0;
    uint8_t ShadowOn = 0;
    uint8_t IsXFile = 0;
    uint32_t XMaterialCount = 0;
    MeshPtr XMesh;
    std::vector<Material> XMaterials;
    std::vector<TexturePtr> XTextures;  // an entry is empty for an untextured subset
    std::vector<uint32_t> XAdjacency;
    // The local box: .3df meshes from their parts (file order), grids from their layout,
    // shapes and .x meshes from the mesh made on the device ((0,0,0) until then).
    Vector3 BoundsMin;
    Vector3 BoundsMax;
    Vector3 WorldBoundsMin;
    Vector3 WorldBoundsMax;
    // The box of the vertices that meshes, shapes and grids draw, in their own axes, for
    // view culling: made with the device resources (invalid without them).
    LocalBox DrawBox;

    std::unique_ptr<MathLine> Condition;
    std::unique_ptr<MathLine> Shadow;
    std::unique_ptr<MathLine> LightingFactor;
    std::unique_ptr<MathLine> PositionX, PositionY, PositionZ;
    std::unique_ptr<MathLine> RotationX, RotationY, RotationZ;
    std::unique_ptr<MathLine> ScaleX, ScaleY, ScaleZ;
    std::unique_ptr<MathLine> ColorR, ColorG, ColorB;

    MeshPtr ShapeMesh;
    Vector3 LastPosition;
    Vector3 LastRotation;  // radians
    Vector3 LastScale{1.0f, 1.0f, 1.0f};
    VertexBufferPtr GridVertexBuffer;
    IndexBufferPtr GridIndexBuffer;
    std::vector<GridVertex> GridVertices;
    std::vector<uint16_t> GridIndices;
    int32_t GridVertexCount = 0;
    int32_t GridIndexCount = 0;
    std::vector<Object3DMesh> Parts;  // the parts of a .3df mesh, in file order
    // Their flat shadows joined, one for each pass and detail setting met so far (made on
    // first use, released with the device resources).
    std::vector<JoinedShadow> JoinedShadows;
    int32_t IndexInModel = 0;         // place of the object's line in the model's list

private:
    void ReportPlacement(bool report);
    // The opaque pass of a .3df mesh while the scene's mesh batch is open: the placement is
    // kept there (or dropped when out of view) instead of drawn; false when it must be drawn
    // now.
    bool KeepInOpenBatch(Device& device, const Matrix& world, uint8_t pass, uint8_t fogOff);
    // Before anything is drawn at once: the placements the scene's batch keeps are drawn
    // first.
    static void DrawKeptMeshes(Device& device);
    void RecordPlacement(const Matrix& world, uint8_t flag);
    // One part at the world transform already set, lit by the lighting key's value; its
    // shadow is drawn by DrawPartShadows.
    void DrawPart(Device& device, Object3DMesh& part, const Vector3 (&axes)[3], double lighting);
    // The flat shadows of the parts drawn in the pass, after them.
    void DrawPartShadows(Device& device, const Matrix& world, uint8_t pass);
    const JoinedShadow& JoinedShadowFor(Device& device, uint8_t pass);
    int CreateXMesh(Device& device);
    int CreateGrid(Device& device);
    void CreateShape(Device& device);
};
