/*
 * Builds small .x and .3df files as starting inputs for fuzzing the mesh readers. Quad and
 * FramesFile describe .x content in memory; WriteXFileCorpus passes them through the writer in
 * several forms and adds hand-written texts. WriteMeshFileCorpus does the same for .3df from a
 * local part builder. Both hand the finished bytes to Save, which throws on failure, so an error
 * ends the set early and leaves the earlier files in place.
 */
#include "tools/makedata/corpus.h"

#include "tools/meshwriters/mesh3df_writer.h"
#include "tools/meshwriters/x_writer.h"

#include <fstream>
#include <stdexcept>

namespace {

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
    // Binary mode keeps newline bytes from being expanded on Windows, which would corrupt the
    // binary and compressed forms.
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one test covers the open as well
    // as the write.
    if (!out) throw std::runtime_error("cannot write " + folder + "/" + name);
}

XWriteMesh Quad() {
    XWriteMesh mesh;
    mesh.name = "Quad";
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2, 3}};
    // Two normals serve four corners through the separate index list in faceNormals: corners 0 and
    // 1 take normal 0, corners 2 and 3 take normal 1. A reader therefore can't use the position
    // index for normals here.
    mesh.normals = {{0, 0, -1}, {0, 1, 0}};
    mesh.faceNormals = {{0, 0, 1, 1}};
    mesh.texCoords = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    XWriteMaterial paint;
    paint.name = "Paint";
    paint.diffuse[1] = 0.5f;
    paint.textureFilename = "wood.bmp";
    mesh.materials = {paint};
    mesh.faceMaterials = {0};
    return mesh;
}

XWriteFile FramesFile() {
    XWriteFile file;
    file.templates = true;
    XWriteMaterial red;
    red.name = "Red";
    red.diffuse[1] = red.diffuse[2] = 0.0f;
    file.materials = {red};
    XWriteMesh triangle;
    triangle.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    triangle.faces = {{0, 1, 2}};
    // The mesh names a material defined at file level, while Quad carries its own inside the mesh,
    // so this file exercises both ways of finding one.
    triangle.materialReferences = {"Red"};
    triangle.faceMaterials = {0};
    XWriteFrame child;
    child.name = "Child";
    child.transform = MatrixScaling(2, 2, 2);
    child.meshes = {Quad()};
    XWriteFrame root;
    root.name = "Root";
    root.transform = MatrixTranslation(1, 2, 3);
    root.meshes = {triangle};
    root.frames = {child};
    file.frames = {root};
    return file;
}

}  // namespace

void WriteXFileCorpus(const std::string& folder) {
    XWriteFile quad;
    quad.meshes = {Quad()};
    XWriteFile frames = FramesFile();
    const struct {
        const char* name;
        XWriteForm form;
    } forms[] = {{"txt", XWriteForm::Text}, {"bin", XWriteForm::Binary}, {"tzip", XWriteForm::TextCompressed},
                 {"bzip", XWriteForm::BinaryCompressed}};
    for (const auto& f : forms) {
        Save(folder, std::string("quad_") + f.name + ".x", WriteXFile(quad, f.form));
        Save(folder, std::string("frames_") + f.name + ".x", WriteXFile(frames, f.form));
    }
    Save(folder, "quad_bin64.x", WriteXFile(quad, XWriteForm::Binary, true));
    std::string text = WriteXFile(frames, XWriteForm::Text);
    // The header is 16 bytes, as in "xof 0303txt 0032"; bytes 8 to 11 hold the format, so
    // replacing "txt " with "tzip" keeps the length and the fields after it.
    std::string header = text.substr(0, 16);
    header.replace(8, 4, "tzip");
    Save(folder, "frames_small_blocks.x", CompressXFile(header, text.substr(16), 64));
    Save(folder, "skipped.x",
         "xof 0303txt 0032\n// comment\nAnimationSet { Animation { { Quad } AnimationKey { 0; 1; 0; 3; 1,2,3;;; } } }\n"
         "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshVertexColors { 1; 0; 1;1;1;1;;; } }\n");
    // The mesh has three vertices, so valid indices are 0 to 2, and the face names 3.
    Save(folder, "bad_index.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;; }\n");
}

void WriteMeshFileCorpus(const std::string& folder) {
    auto triangle = [](const char* name, uint16_t material) {
        // Gives two triangles over four corners; the last corner, (1, 1, 1), leaves the plane y =
        // 0, which is why the bounds reach 1 on y.
        Mesh3dfPart part;
        part.name = name;
        part.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}};
        part.normals = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
        part.faces = {{0, 1, 2}, {1, 3, 2}};
        part.boundsMin = {0, 0, 0};
        part.boundsMax = {1, 1, 1};
        part.materialIndex = material;
        part.indexLists[0] = {0, 1};
        return part;
    };
    for (uint16_t mapping = 0; mapping <= 3; ++mapping) {
        Mesh3dfMaterial material;
        material.index = 1;
        material.red = 200;
        material.mappingType = mapping;
        material.mapIndex = 2;
        material.repeatU = 2;
        material.s89 = 0.5f;
        material.angleA = 0.3f;
        material.angleB = 0.2f;
        material.angleC = 0.1f;
        material.reflect61 = mapping == 3 ? 0.5f : 0.0f;
        Mesh3dfFile file{{Mesh3dfMap{2, "wood.bmp"}, material, triangle("Body", 1), triangle("Wing", 1)}};
        Save(folder, "mapping" + std::to_string(mapping) + ".3df", Write3df(file));
    }
    std::string skipped(89, '\0');
    skipped[85] = 1;
    skipped += "\x01\x00";
    Mesh3dfPart ghost = triangle("Ghost", 0);
    ghost.type = 1;
    Mesh3dfFile records{{Mesh3dfRaw{10, skipped}, Mesh3dfRaw{50, std::string(79, '\0')}, Mesh3dfRaw{7, ""}, ghost,
                         Mesh3dfRaw{60, std::string(12, '\0')}, triangle("Tail", 5)}};
    Save(folder, "records.3df", Write3df(records));
    Mesh3dfFile truncated{{triangle("A", 0), triangle("B", 0)}, 5};
    std::string cut = Write3df(truncated);
    // Dropping the last 40 bytes makes the data end early; the unsigned subtraction needs at least
    // 40 bytes of output.
    Save(folder, "truncated.3df", cut.substr(0, cut.size() - 40));
}
