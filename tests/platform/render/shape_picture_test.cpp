// Draws every shape and a text mesh with the OpenGL device and writes the picture to
// shapes.png in the build folder, for a person to look at.

#include "platform/render/gl_device.h"
#include "platform/render/material.h"
#include "platform/render/png_codec.h"
#include "platform/render/shapes.h"
#include "platform/render/text_mesh.h"
#include "tests/platform/render/gl_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>

namespace {

constexpr uint32_t kCell = 160;
constexpr uint32_t kColumns = 4;
// The grid has 4 × 2 = 8 cells, one for each subject added below. A ninth would fall into a third
// row outside the picture, so this must grow along with the list.
constexpr uint32_t kRows = 2;
// The alpha byte is 0 and is masked out when pixels are compared with this colour.
constexpr Argb kBackground = 0x00304050;

struct Subject {
    const char* name;
    MeshPtr mesh;
    Matrix world;
    ColorValue color;
};

TEST(ShapePicture, EveryShapeDrawnAndSavedAsPng) {
    // The context comes before the device and the meshes: GL calls need it, and as locals are
    // destroyed in reverse order it also outlives them.
    GlTestContext context(kCell * kColumns, kCell * kRows);
    ASSERT_TRUE(context.Ok()) << context.Error();
    GlDevice device(kCell * kColumns, kCell * kRows);
    constexpr float kPi = std::numbers::pi_v<float>;

    std::vector<Subject> subjects;
    subjects.push_back({"box", CreateBox(device, 1.2f, 1.2f, 1.2f), MatrixIdentity(), {0.9f, 0.3f, 0.2f, 1}});
    subjects.push_back({"cylinder", CreateCylinder(device, 0.8f, 0.4f, 1.6f, 24, 4), MatrixIdentity(), {0.2f, 0.8f, 0.3f, 1}});
    // A flat shape seen from behind is culled, so half a turn about y brings its front to the
    // camera on the -z side.
    subjects.push_back({"polygon", CreatePolygon(device, 0.9f, 7), MatrixRotationY(kPi), {0.9f, 0.8f, 0.2f, 1}});
    subjects.push_back({"sphere", CreateSphere(device, 1.0f, 24, 16), MatrixIdentity(), {0.3f, 0.4f, 0.95f, 1}});
    subjects.push_back({"torus", CreateTorus(device, 0.3f, 0.8f, 16, 32), MatrixIdentity(), {0.8f, 0.3f, 0.8f, 1}});
    subjects.push_back({"teapot", CreateTeapot(device), MatrixScaling(0.75f, 0.75f, 0.75f), {0.85f, 0.85f, 0.85f, 1}});
    // With row vectors the left matrix acts first: the text is shifted towards the middle and then
    // turned about the centre of its cell.
    subjects.push_back({"text", CreateTextMesh(device, "Arial", "Text", 0.001f, 0.4f),
                        MatrixTranslation(-1.05f, -0.35f, 0.2f) * MatrixRotationY(0.3f), {0.95f, 0.6f, 0.1f, 1}});
    subjects.push_back({"cone", CreateCylinder(device, 0.9f, 0.0f, 1.6f, 24, 1), MatrixRotationX(kPi / 2), {0.2f, 0.8f, 0.8f, 1}});
    // All meshes are checked before drawing starts, since the loop below dereferences them.
    for (const auto& s : subjects) ASSERT_NE(s.mesh, nullptr) << s.name;

    // A camera in front (on the -z side), a little above and to the right.
    device.SetTransform(TransformState::View, MatrixLookAtLH({1.6f, 1.4f, -3.2f}, {0, 0, 0}, {0, 1, 0}));
    // The aspect ratio is 1 because each cell is square; the 640 by 320 shape of the whole picture
    // does not matter here.
    device.SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(0.75f, 1.0f, 0.5f, 100.0f));
    LightDesc light;
    light.Type = LightType::Directional;
    light.Direction = Vec3Normalize({0.6f, -0.8f, 1.0f});
    light.Diffuse = {1, 1, 1, 0};
    light.Specular = {1, 1, 1, 0};
    light.Ambient = {0.25f, 0.25f, 0.25f, 0};
    device.SetLight(0, light);
    device.LightEnable(0, true);
    device.SetRenderState(RenderState::SpecularEnable, 1);
    // The teapot's world matrix scales by 0.75, which would leave its normals at the wrong length
    // and falsify the lighting.
    device.SetRenderState(RenderState::NormalizeNormals, 1);

    for (size_t i = 0; i < subjects.size(); ++i) {
        const Subject& s = subjects[i];
        // Cells fill row by row: subject 5 is in column 1 and row 1, so its corner is at 160, 160.
        Viewport cell{static_cast<uint32_t>(i % kColumns) * kCell, static_cast<uint32_t>(i / kColumns) * kCell, kCell, kCell, 0, 1};
        ASSERT_EQ(device.SetViewport(cell), DeviceResult::Ok);
        // Clearing is confined to the viewport, so it must follow SetViewport; otherwise it would
        // not be this cell that is cleared.
        device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, kBackground, 1.0f, 0);
        Material material;
        MakeMaterial(material, s.color.r, s.color.g, s.color.b, 1);
        // Specular and power are set after MakeMaterial because that call resets both to zero.
        material.Specular = {0.6f, 0.6f, 0.6f, 1};
        material.Power = 30;
        device.SetMaterial(material);
        device.SetTransform(TransformState::World, s.world);
        device.BeginScene();
        EXPECT_EQ(s.mesh->DrawSubset(device, 0), DeviceResult::Ok) << s.name;
        device.EndScene();
    }

    Image picture = device.ReadBackBuffer();
    // Something of every shape shows in its cell: many pixels differ from the background.
    for (size_t i = 0; i < subjects.size(); ++i) {
        uint32_t x0 = static_cast<uint32_t>(i % kColumns) * kCell, y0 = static_cast<uint32_t>(i / kColumns) * kCell;
        uint32_t covered = 0;
        // Sampling every fourth pixel both ways gives 40 × 40 = 1600 samples per cell, of which
        // more than 100 must differ.
        for (uint32_t y = y0; y < y0 + kCell; y += 4)
            for (uint32_t x = x0; x < x0 + kCell; x += 4)
                if ((picture.Pixel(x, y) & 0xFFFFFF) != (kBackground & 0xFFFFFF)) ++covered;
        EXPECT_GT(covered, 100u) << subjects[i].name;
    }
    std::string png;
    ASSERT_TRUE(EncodePng(picture, png));
    std::string path = std::string(VL_TEST_OUTPUT_DIR) + "/shapes.png";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is printed.
    std::ofstream(path, std::ios::binary) << png;
    std::printf("picture of the shapes: %s\n", path.c_str());
}

}  // namespace
