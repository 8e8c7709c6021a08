/*
 * Turns one section of a model file into a 3D object. Load picks the kind from the Type key, drops
 * the mesh data and device resources of an earlier load, reads the keys of that kind and then the
 * placement keys shared by all kinds. Parts of a .3df mesh pass through the application-wide
 * MeshPartTable, which ImportMeshFile fills and Load empties again; grids are laid out in memory
 * by BuildGrid. Nothing here makes a device resource, so CreateDeviceObjects has to follow a Load
 * before the object can be drawn.
 */
#include "scene/object3d.h"

#include "expr/locator.h"
#include "expr/source_context.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"
#include "scene/globals.h"
#include "scene/object3d_registry.h"

#include <algorithm>

namespace {

struct KindName {
    const char* type;
    int32_t kind;
};

// The mesh of a 3D object whose section names none.
constexpr const char* kDefaultMeshFile = "default.3df";

// "3DMesh" has no entry: it reaches Mesh3D through the fallback of Object3DKindFromType, as any
// unknown or differently cased name does.
constexpr KindName kKindNames[] = {
    {"Billboard", Object3DKind::Billboard},   {"Billboard3D", Object3DKind::Billboard3D},
    {"BillboardStatic", Object3DKind::BillboardStatic}, {"BackGround", Object3DKind::BackGround},
    {"ForeGround", Object3DKind::ForeGround}, {"Box", Object3DKind::Box},
    {"Cylinder", Object3DKind::Cylinder},     {"Polygon", Object3DKind::Polygon},
    {"Sphere", Object3DKind::Sphere},         {"Teapot", Object3DKind::Teapot},
    {"Text", Object3DKind::Text},             {"Torus", Object3DKind::Torus},
};

// A value truncated towards zero, saturated to 32 bits; NaN gives 0.
int32_t TruncateToInt32(double value) {
    // NaN is the only value unequal to itself. It must be caught first, as both range tests are
    // false for it and the cast would be undefined.
    if (!(value == value)) return 0;
    // The limits are tested before the cast, which is undefined outside 32 bits. So 3e9 gives
    // INT32_MAX, and -3.9 gives -3.
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t TransparencyFromText(std::string_view text) {
    if (text == "WhiteTransparency") return GridTransparency::White;
    if (text == "3DTransparency") return GridTransparency::ThreeD;
    if (text == "NoTransparency") return GridTransparency::None;
    return GridTransparency::Black;
}

}  // namespace

int32_t Object3DKindFromType(std::string_view type) {
    for (const KindName& entry : kKindNames)
        if (type == entry.type) return entry.kind;
    return Object3DKind::Mesh3D;
}

Object3D::Object3D() = default;

Object3D::Object3D(const std::string& sectionName, const std::string& dataFilePath, const SkipRenderLists* owner) {
    Load(sectionName, dataFilePath, owner);
}

Object3D::~Object3D() { ForgetObject3D(*this); }
// The declared destructor suppresses the implicit moves, so they are defaulted explicitly. A
// moved-from object still runs ForgetObject3D when it is destroyed.
Object3D::Object3D(Object3D&&) noexcept = default;
Object3D& Object3D::operator=(Object3D&&) noexcept = default;

std::string Object3D::MeshFileAskedBy() const {
    if (ProfileKeyLine(dataFilePath, sectionName, "MeshFile") <= 0)
        return "\n(the default mesh " + std::string(kDefaultMeshFile) + ": [" + sectionName + "] has no MeshFile key)";
    // The local looks unused, but Describe is static and takes no argument: it reports the context
    // that this object sets, so the object must live until the call returns.
    const SourceContext where(dataFilePath, sectionName, "MeshFile");
    return SourceContext::Describe();
}

std::string Object3D::MeshFileNotFound() const {
    // The key is read again because the message shows the name as written, while MeshPath holds
    // the located path.
    const std::string name = ReadProfileString(dataFilePath, sectionName, "MeshFile", kDefaultMeshFile);
    return NotFoundInSearchFolders("3D MeshFile", name, dataFilePath) + MeshFileAskedBy();
}

bool Object3D::HasSomethingToDraw() const {
    // Only a .3df mesh is examined; without parts, or with parts that have no indices, it has
    // nothing to draw.
    if (Kind != Object3DKind::Mesh3D || IsXFile) return true;
    return std::any_of(Parts.begin(), Parts.end(), [](const Object3DMesh& part) { return part.IndexCount > 0; });
}

void Object3D::Load(const std::string& section, const std::string& path, const SkipRenderLists* owner) {
    // Both names are stored before anything is read, as the lambdas below and MeshFileAskedBy use
    // the members.
    sectionName = section;
    dataFilePath = path;
    auto text = [&](std::string_view key, std::string_view defaultText) {
        return ReadProfileString(dataFilePath, sectionName, key, defaultText);
    };
    auto expression = [&](std::string_view key, std::string_view defaultText) {
        return std::make_unique<MathLine>(text(key, defaultText));
    };
    auto decimal = [&](std::string_view key, std::string_view defaultText) {
        return ParseDouble(text(key, defaultText));
    };
    auto integer = [&](std::string_view key, std::string_view defaultText) {
        return ParseInt(text(key, defaultText));
    };

    Kind = Object3DKindFromType(text("Type", "3DMesh"));
    // Comes before Parts.clear() because it walks Parts to release the resources of each part.
    ReleaseDeviceObjects();
    Parts.clear();
    IsXFile = 0;
    XMesh.reset();
    XMaterials.clear();
    XTextures.clear();
    XAdjacency.clear();
    XMaterialCount = 0;

    if (Kind == Object3DKind::Mesh3D) {
        MeshPath = LocateDataFile(text("MeshFile", kDefaultMeshFile), dataFilePath);
        LightingFactor = expression("LightingFactor", "1.0");
        // The text after the last dot decides the reader: "wing.old.3df" gives "3df". Without a
        // dot the whole path is compared, so the file is treated as an .x mesh.
        size_t dot = MeshPath.rfind('.');
        std::string extension = dot == std::string::npos ? MeshPath : MeshPath.substr(dot + 1);
        if (extension == "3DF" || extension == "3df") {
            ImportMeshFile(MeshPath, owner, MeshFileAskedBy(), MeshFileNotFound());
            // The box starts inside out so that the first part replaces both corners. Parts
            // spanning -2..1 and 0..3 in x give -2..3; with no parts the box stays inside out.
            BoundsMin = {1.0e38f, 1.0e38f, 1.0e38f};
            BoundsMax = {-1.0e38f, -1.0e38f, -1.0e38f};
            for (int32_t i = 0; i < MeshPartTable.Count; ++i) {
                std::unique_ptr<Object3DMesh>& entry = MeshPartTable.Parts[static_cast<size_t>(i)];
                // The bounds are read before the part is moved out of its table entry.
                BoundsMin = Vec3Minimize(BoundsMin, entry->BoundsMin);
                BoundsMax = Vec3Maximize(BoundsMax, entry->BoundsMax);
                Parts.push_back(std::move(*entry));
                entry.reset();
            }
            // The table is shared by all objects, so it is left empty once the parts are taken.
            MeshPartTable.Count = 0;
        } else {
            // Only marked here; the file itself is read in CreateXMesh, which needs a device.
            IsXFile = 1;
        }
    } else if (IsGridKind(Kind)) {
        TransparencyMode = TransparencyFromText(text("TransparencyMode", "BlackTransparency"));
        MapFileName = text("MapFile", "bground.bmp");
        MapPath = LocateDataFile(MapFileName, dataFilePath);
        RepeatX = decimal("RepeatX", "1.0");
        RepeatY = decimal("RepeatY", "1.0");
        // At most 20 cells; below 1 a grid would have no cells, so it gets one.
        MeshXRes = std::clamp(integer("MeshXRes", "1.0"), 1, kMaxGridResolution);
        MeshYRes = std::clamp(integer("MeshYRes", "1.0"), 1, kMaxGridResolution);
        DoubleSided = integer("DoubleSided", "0.0") > 0 ? 1 : 0;
        // Comes last, since the layout depends on the kind, the resolution, the repeats and
        // DoubleSided.
        BuildGrid();
    } else if (IsShapeKind(Kind)) {
        switch (Kind) {
        case Object3DKind::Cylinder:
            Radius1 = decimal("Radius1", "1.0");
            Radius2 = decimal("Radius2", "1.0");
            Slices = decimal("Slices", "8");
            Stacks = decimal("Stacks", "8");
            break;
        case Object3DKind::Polygon: PolygonSides = integer("Sides", "6"); break;
        case Object3DKind::Sphere:
            Slices = decimal("Slices", "8");
            Stacks = decimal("Stacks", "8");
            break;
        case Object3DKind::Text:
            Text = text("Text", "Volantis");
            Font = text("Font", "MS Sans Serif");
            break;
        case Object3DKind::Torus:
            Radius1 = decimal("Radius1", "1.0");
            Radius2 = decimal("Radius2", "1.0");
            // Read as a decimal and truncated, so "8.9" gives 8 sides.
            TorusSides = TruncateToInt32(decimal("Sides", "8"));
            Rings = TruncateToInt32(decimal("Rings", "8"));
            break;
        default: break;
        }
        ColorR = expression("ColorR", "1.0");
        ColorG = expression("ColorG", "1.0");
        ColorB = expression("ColorB", "1.0");
    }

    // Read for every kind. The defaults are neutral: condition 1, no shadow, no offset or
    // rotation, scale 1.
    Condition = expression("Condition", "1.0");
    Shadow = expression("Shadow", "0.0");
    PositionX = expression("PositionX", "0.0");
    PositionY = expression("PositionY", "0.0");
    PositionZ = expression("PositionZ", "0.0");
    RotationX = expression("RotationX", "0.0");
    RotationY = expression("RotationY", "0.0");
    RotationZ = expression("RotationZ", "0.0");
    ScaleX = expression("ScaleX", "1.0");
    ScaleY = expression("ScaleY", "1.0");
    ScaleZ = expression("ScaleZ", "1.0");
}

void Object3D::BuildGrid() {
    // The grid is a square of edge d with its lower left corner at (x0, y0): -1..1 by 0..2 in
    // general, -1..1 both ways for Billboard3D, 0..1 both ways for BillboardStatic.
    double x0 = -1.0, y0 = 0.0, d = 2.0;
    if (Kind == Object3DKind::Billboard3D) {
        y0 = -1.0;
    } else if (Kind == Object3DKind::BillboardStatic) {
        x0 = 0.0;
        d = 1.0;
    }
    // Clamped again because the members are public: zero would divide by zero below, and at most
    // 21 * 21 = 441 vertices keep the indices within 16 bits.
    int32_t nx = std::clamp(MeshXRes, 1, kMaxGridResolution), ny = std::clamp(MeshYRes, 1, kMaxGridResolution);
    GridVertices.clear();
    GridIndices.clear();
    double stepX = d / nx, stepY = d / ny;
    double y = y0;
    for (int32_t j = 0; j <= ny; ++j, y += stepY) {
        double x = x0;
        for (int32_t i = 0; i <= nx; ++i, x += stepX) {
            GridVertex vertex;
            vertex.position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
            vertex.u = static_cast<float>((x - x0) * RepeatX / d);
            // v falls as y rises, because texture rows run downwards. With RepeatY 2 and d 2, the
            // bottom row gets 2, the middle 1 and the top 0.
            vertex.v = static_cast<float>(RepeatY - (y - y0) * RepeatY / d);
            GridVertices.push_back(vertex);
        }
    }
    // Vertices per row, one more than the cells, so vertex c of row l is l * r + c. With nx 2, the
    // cell l 0, c 1 has the triangles (1, 4, 5) and (5, 2, 1).
    const int32_t r = nx + 1;
    auto add = [&](int32_t a, int32_t b, int32_t c) {
        GridIndices.push_back(static_cast<uint16_t>(a));
        GridIndices.push_back(static_cast<uint16_t>(b));
        GridIndices.push_back(static_cast<uint16_t>(c));
    };
    for (int32_t l = 0; l < ny; ++l)
        for (int32_t c = 0; c < nx; ++c) {
            add(l * r + c, (l + 1) * r + c, (l + 1) * r + c + 1);
            add((l + 1) * r + c + 1, l * r + c + 1, l * r + c);
        }
    // The same cells wound the other way over the same vertices, so that culling by winding leaves
    // one set visible from either side. This doubles the indices per cell from 6 to 12.
    if (DoubleSided)
        for (int32_t l = 0; l < ny; ++l)
            for (int32_t c = 0; c < nx; ++c) {
                add(l * r + c, (l + 1) * r + c + 1, (l + 1) * r + c);
                add((l + 1) * r + c + 1, l * r + c, l * r + c + 1);
            }
    // CreateGrid sizes its buffers from these counts but copies the whole vectors, so the two must
    // agree.
    GridVertexCount = static_cast<int32_t>(GridVertices.size());
    GridIndexCount = static_cast<int32_t>(GridIndices.size());
    BoundsMin = {static_cast<float>(x0), static_cast<float>(y0), 0.0f};
    BoundsMax = {static_cast<float>(x0 + d), static_cast<float>(y0 + d), 0.0f};
}
