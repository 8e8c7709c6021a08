// Device resources of 3D objects: made from what the object read at load, released
// whole; the .x file is read again at every create.

#include "expr/locator.h"
#include "platform/render/shapes.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texture_file.h"
#include "platform/system/files.h"
#include "platform/system/messages.h"
#include "platform/xfile/x_mesh.h"
#include "scene/object3d.h"
#include "scene/texture_report.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

// Counts for the shape makers: truncated towards zero, negative and NaN give 0.
uint32_t ShapeCount(double value) {
    // Written as a negated test so that NaN, which fails every comparison, also gives 0. A value
    // of 0.7 gives 0 as well, and 8.9 gives 8.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// A font face name holds 31 characters.
constexpr size_t kMaxFontName = 31;

LocalBox BoxOfMesh(const Mesh& mesh) {
    LocalBox box;
    // A mesh without vertices returns the box as constructed, without setting valid.
    if (mesh.VertexCount() == 0) return box;
    mesh.ComputeBounds(box.min, box.max);
    box.valid = true;
    return box;
}

// An .x mesh is read again at every device create: each failure of a file is said once in
// a run, as the .3df importer says it.
void ReportXMeshNotLoaded(const Object3D& object, const std::string& error) {
    static std::mutex reportedMutex;
    static std::set<std::string> reported;
    const std::string& path = object.MeshPath;
    {
        // The lock covers only the set and ends with this block, so no other thread waits on it
        // while the message box is open.
        std::lock_guard lock(reportedMutex);
        // The error is part of the key: the same file failing in a different way is reported
        // again.
        if (!reported.insert(path + '\n' + error).second) return;
    }
    ShowMessageBox(FileOpens(path) ? "3D MeshFile " + path + " cannot be loaded: " + error + object.MeshFileAskedBy()
                                   : object.MeshFileNotFound(),
                   "Model Definition Error");
}

}  // namespace

int Object3D::CreateDeviceObjects(Device& device) {
    // Materials and textures are appended and DrawBox only grows, so a second create without this
    // release would add to the first.
    ReleaseDeviceObjects();
    if (Kind == Object3DKind::Mesh3D) {
        if (IsXFile) return CreateXMesh(device);
        for (Object3DMesh& part : Parts) {
            part.CreateDeviceObjects(device);
            // The box is taken from the vertices that are drawn, as the stored boxes of the parts
            // are in file axes.
            for (const MeshVertex& vertex : part.Vertices) DrawBox.Add(vertex.position);
        }
        return 0;
    }
    if (IsGridKind(Kind)) return CreateGrid(device);
    if (IsShapeKind(Kind)) CreateShape(device);
    return 0;
}

int Object3D::CreateXMesh(Device& device) {
    XMeshLoad load;
    std::string error;
    if (Failed(LoadMeshFromX(device, MeshPath, load, &error))) {
        ReportXMeshNotLoaded(*this, error);
        return 0;
    }
    XMesh = std::move(load.mesh);
    XAdjacency = std::move(load.adjacency);
    XMaterialCount = static_cast<uint32_t>(load.materials.size());
    // XMaterials and XTextures stay parallel: entry i of both belongs to material i. A texture is
    // therefore pushed even when it is empty, or later entries would shift.
    for (const XMaterial& material : load.materials) {
        XMaterials.push_back(material.material);
        TexturePtr texture;
        if (!material.textureFilename.empty()) {
            // The name is looked up relative to the mesh file, not the model file.
            const std::string located = LocateDataFile(material.textureFilename, MeshPath);
            if (LoadTextureFile(device, located, texture) < 0)
                ReportTextureNotLoaded("3D MeshFile " + MeshPath + ": its texture", material.textureFilename, MeshPath,
                                       located);
        }
        XTextures.push_back(std::move(texture));  // none when it cannot be loaded
    }
    XMesh->ComputeBounds(BoundsMin, BoundsMax);
    DrawBox = BoxOfMesh(*XMesh);
    if (XMesh->Fvf() != kMeshVertexFvf) {
        // XMesh is replaced only after the clone has succeeded; on failure it keeps the mesh as
        // read.
        MeshPtr clone = XMesh->CloneFvf(device, kMeshVertexFvf);
        if (!clone) return 1;
        XMesh = std::move(clone);
    }
    // Normals the file did not give were computed by the reader, mesh by mesh.
    std::vector<uint32_t> adjacency;
    // Sorting by attribute groups the faces by material and renumbers them. The adjacency of the
    // file no longer fits afterwards, so the next call takes the one written here.
    if (Failed(XMesh->OptimizeInplace(MeshOptimize::Compact | MeshOptimize::AttributeSort, &XAdjacency, &adjacency)))
        return 1;
    if (Failed(XMesh->OptimizeInplace(MeshOptimize::Compact | MeshOptimize::AttributeSort | MeshOptimize::VertexCache,
                                      &adjacency, nullptr)))
        return 1;
    XAdjacency = std::move(adjacency);
    return 0;
}

int Object3D::CreateGrid(Device& device) {
    if (GridVertexCount > 0) {
        // Room for the whole grid: 2 by 1 cells have 6 vertices, 144 bytes. If no buffer is made,
        // the copy is skipped and DrawBox gets no vertices.
        GridVertexBuffer = device.CreateVertexBuffer(static_cast<uint32_t>(GridVertexCount) * sizeof(GridVertex), kGridVertexFvf);
        if (GridVertexBuffer) {
            std::memcpy(GridVertexBuffer->Lock(), GridVertices.data(), GridVertices.size() * sizeof(GridVertex));
            GridVertexBuffer->Unlock();
            for (const GridVertex& vertex : GridVertices) DrawBox.Add(vertex.position);
        }
    }
    if (GridIndexCount > 0) {
        // One-sided, 2 by 1 cells have 12 indices, 24 bytes. Two bytes each are enough, since the
        // highest vertex number is 440.
        GridIndexBuffer = device.CreateIndexBuffer(static_cast<uint32_t>(GridIndexCount) * 2, IndexFormat::Index16);
        if (GridIndexBuffer) {
            std::memcpy(GridIndexBuffer->Lock(), GridIndices.data(), GridIndices.size() * 2);
            GridIndexBuffer->Unlock();
        }
    }
    // Loaded last, so the buffers already made stay in place when this returns 1.
    if (LoadTextureFile(device, MapPath, GridTexture) < 0) {
        ReportTextureNotLoaded("3D Billboard BitMapFile", MapFileName, dataFilePath, MapPath);
        return 1;
    }
    return 0;
}

void Object3D::CreateShape(Device& device) {
    const float r1 = static_cast<float>(Radius1), r2 = static_cast<float>(Radius2);
    switch (Kind) {
    // The unit size is fixed; the scale keys size the box when it is placed.
    case Object3DKind::Box: ShapeMesh = CreateBox(device, 1.0f, 1.0f, 1.0f); break;
    case Object3DKind::Cylinder:
        ShapeMesh = CreateCylinder(device, r1, r2, 1.0f, ShapeCount(Slices), ShapeCount(Stacks));
        break;
    case Object3DKind::Polygon:
        // A negative count is turned into 0 first, because -1 cast to unsigned would ask for
        // 4294967295 sides.
        ShapeMesh = CreatePolygon(device, 1.0f, PolygonSides > 0 ? static_cast<uint32_t>(PolygonSides) : 0);
        break;
    case Object3DKind::Sphere: ShapeMesh = CreateSphere(device, 1.0f, ShapeCount(Slices), ShapeCount(Stacks)); break;
    case Object3DKind::Teapot: ShapeMesh = CreateTeapot(device); break;
    case Object3DKind::Text:
        ShapeMesh = CreateTextMesh(device, Font.substr(0, std::min(Font.size(), kMaxFontName)), Text, 0.001f, 1.0f);
        break;
    case Object3DKind::Torus:
        ShapeMesh = CreateTorus(device, r1, r2, TorusSides > 0 ? static_cast<uint32_t>(TorusSides) : 0,
                                Rings > 0 ? static_cast<uint32_t>(Rings) : 0);
        break;
    default: break;
    }
    // A shape that could not be made leaves the bounds at their previous values and DrawBox as the
    // release left it.
    if (ShapeMesh) ShapeMesh->ComputeBounds(BoundsMin, BoundsMax);
    if (ShapeMesh) DrawBox = BoxOfMesh(*ShapeMesh);
}

// What Load read stays, including the vertices of parts and grids, so a create can follow. Calling
// it with nothing created is harmless, as clearing and resetting empty members does nothing.
int Object3D::ReleaseDeviceObjects() {
    XTextures.clear();
    XMaterials.clear();
    XMaterialCount = 0;
    XMesh.reset();
    XAdjacency.clear();
    for (Object3DMesh& part : Parts) part.ReleaseDeviceObjects();
    JoinedShadows.clear();
    GridVertexBuffer.reset();
    GridIndexBuffer.reset();
    GridTexture.reset();
    ShapeMesh.reset();
    // Reset because Add can only enlarge a box.
    DrawBox = {};
    return 0;
}
