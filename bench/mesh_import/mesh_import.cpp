// Mesh reading speed: the binary mesh importer on one part of 65,535 vertices (vertices
// per second, with a textured material so the coordinates are generated too), and the .x
// reader on a text file of a few megabytes (MB per second), each as the best of several
// runs.
//   mesh_import [--check]   (--check: one or two runs each, the imports checked)

#include "bench/bench_support.h"
#include "platform/system/messages.h"
#include "platform/xfile/x_file.h"
#include "scene/globals.h"
#include "scene/mesh_file.h"
#include "tools/meshwriters/mesh3df_writer.h"
#include "tools/meshwriters/x_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change of the system time during a run can't distort the figure.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The span only views the string's storage, so the string must outlive it and stay unmodified;
// main therefore keeps each file in a named variable.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A grid of 255 x 257 vertices (65,535) with two triangles per cell.
std::string LargeMeshFile() {
    Mesh3dfPart part;
    part.name = "Large";
    const uint16_t columns = 255, rows = 257;
    for (uint16_t r = 0; r < rows; ++r)
        for (uint16_t c = 0; c < columns; ++c) {
            // Vertices go in row by row, so vertex (r, c) lands at index r * 255 + c, the
            // numbering the faces below rely on.
            part.positions.push_back({static_cast<float>(c), std::sin(c * 0.1f) * std::cos(r * 0.1f), static_cast<float>(r)});
            part.normals.push_back({0.0f, 0.0f, 1.0f});
        }
    // As many faces as a part can count: 128 rows of cells.
    for (uint16_t r = 0; r < 128; ++r)
        for (uint16_t c = 0; c + 1 < columns; ++c) {
            // The product is computed as int and narrowed back; even the grid's last vertex, 256 *
            // 255 + 254 = 65,534, fits 16 bits.
            auto at = [&](uint16_t rr, uint16_t cc) { return static_cast<uint16_t>(rr * columns + cc); };
            // Both triangles of a cell share the diagonal from (r, c) to (r + 1, c + 1). 128 rows
            // of 254 cells give 65,024 triangles, so vertices from row 129 on belong to no face.
            part.faces.push_back({at(r, c), at(r + 1, c), at(r + 1, c + 1)});
            part.faces.push_back({at(r, c), at(r + 1, c + 1), at(r, c + 1)});
        }
    // These match the positions above: x runs 0 to 254, z 0 to 256, and y, a sine times a cosine,
    // stays within -1 and 1.
    part.boundsMin = {0, -1, 0};
    part.boundsMax = {columns - 1.0f, 1, rows - 1.0f};
    // Must equal the index given to the material below, which ties the part to it.
    part.materialIndex = 1;
    Mesh3dfMaterial material;
    material.index = 1;
    material.mappingType = 2;
    material.angleA = 0.3f;
    return Write3df({{Mesh3dfMap{0, "map.bmp"}, material, part}});
}

std::string LargeTextXFile() {
    XWriteMesh mesh;
    const uint32_t side = 300;
    for (uint32_t r = 0; r < side; ++r)
        for (uint32_t c = 0; c < side; ++c) {
            mesh.positions.push_back({c * 0.01f, std::sin(c * 0.1f), r * 0.01f});
            mesh.texCoords.push_back({c / float(side), r / float(side)});
        }
    // Quads, not triangles: 299 x 299 cells make 89,401 faces over 90,000 vertices.
    for (uint32_t r = 0; r + 1 < side; ++r)
        for (uint32_t c = 0; c + 1 < side; ++c)
            mesh.faces.push_back({r * side + c, (r + 1) * side + c, (r + 1) * side + c + 1, r * side + c + 1});
    mesh.normals = {{0, 1, 0}};
    // Runs after the faces are complete, as it gives every face corner index 0, the single shared
    // normal.
    for (const auto& face : mesh.faces) mesh.faceNormals.push_back(std::vector<uint32_t>(face.size(), 0));
    XWriteFile file;
    file.meshes = {mesh};
    return WriteXFile(file, XWriteForm::Text);
}

class QuietSink final : public MessageSink {
public:
    void Show(std::string_view text, std::string_view title) override {
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::fprintf(stderr, "unexpected message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    QuietSink sink;
    SetMessageSink(&sink);

    // Built before the timing starts, so the writer's cost stays out of the result.
    std::string meshFile = LargeMeshFile();
    double best = 1e9;
    for (int run = 0; run < (check ? 2 : 20); ++run) {
        auto start = Clock::now();
        ImportMeshBytes(Bytes(meshFile), "large.3df", nullptr);
        best = std::min(best, Seconds(start));
    }
    // Every run imports under the same name, so a count of 1 also shows that repeated imports did
    // not pile up parts.
    if (MeshPartTable.Count != 1) {
        std::fprintf(stderr, "the mesh file does not import\n");
        return 1;
    }
    uint32_t vertices = MeshPartTable.Parts[0]->VertexCount;
    // best is in seconds: 65,535 vertices in 0.002 s would print as 2.000 ms and 32.8 million
    // vertices/s.
    std::printf(".3df import: %u vertices in %.3f ms: %.1f million vertices/s\n", vertices, best * 1e3,
                vertices / best / 1e6);

    std::string xFile = LargeTextXFile();
    best = 1e9;
    XMeshData data;
    for (int run = 0; run < (check ? 1 : 5); ++run) {
        auto start = Clock::now();
        // The parse runs inside the timed span, and a failure ends the program before its time can
        // count as the best.
        if (!ParseXFile(Bytes(xFile), data)) {
            std::fprintf(stderr, "the .x file does not parse\n");
            return 1;
        }
        best = std::min(best, Seconds(start));
    }
    // MB here means 1,000,000 bytes, in both the size and the rate.
    std::printf(".x text parse: %.2f MB (%zu vertices, %u faces) in %.1f ms: %.1f MB/s\n", xFile.size() / 1e6,
                data.vertices.size(), data.FaceCount(), best * 1e3, xFile.size() / best / 1e6);
    return 0;
}
