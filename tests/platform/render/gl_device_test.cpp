#include "platform/render/gl_device.h"
#include "tests/platform/render/draw_helpers.h"
#include "tests/platform/render/gl_context.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A camera at (0, 0, -2) looking along +z with a 90 degree view: the plane z = 0 shows
// x and y from -2 to 2 across the 64 x 64 back buffer (16 pixels per unit).
void LookAlongZ(Device& device) {
    device.SetTransform(TransformState::View, MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
    device.SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 1000.0f));
}

// Pixel column or row of a point of the plane z = 0 (x to the right, y up).
uint32_t Column(float x) { return static_cast<uint32_t>((x + 2.0f) * 16.0f); }
uint32_t Row(float y) { return static_cast<uint32_t>((2.0f - y) * 16.0f); }

TEST_F(GlDeviceTest, ClearFillsTheBackBufferWithTheColour) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00336699, 1.0f, 0);
    EXPECT_TRUE(ColorNear(Pixel(0, 0), 0x336699));
    EXPECT_TRUE(ColorNear(Pixel(63, 63), 0x336699));
    Image image = device->ReadBackBuffer();
    ASSERT_EQ(image.width, kWidth);
    EXPECT_TRUE(ColorNear(image.Pixel(10, 50), 0x336699));
}

TEST_F(GlDeviceTest, AClearTouchesOnlyTheCurrentViewport) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x000000FF, 1.0f, 0);
    // The top-right quarter, measured from the top-left corner.
    ASSERT_EQ(device->SetViewport({32, 0, 32, 16, 0.0f, 1.0f}), DeviceResult::Ok);
    device->Clear(ClearFlags::Target, 0x00FF0000, 1.0f, 0);
    EXPECT_TRUE(ColorNear(Pixel(40, 2), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(63, 15), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(40, 20), 0x0000FF));  // below the inset
    EXPECT_TRUE(ColorNear(Pixel(20, 2), 0x0000FF));   // left of it
    EXPECT_TRUE(ColorNear(Pixel(31, 10), 0x0000FF));
    // A viewport outside the back buffer is refused and the old one stays.
    EXPECT_EQ(device->SetViewport({60, 0, 10, 10, 0.0f, 1.0f}), DeviceResult::InvalidCall);
    EXPECT_EQ(device->GetViewport().X, 32u);
}

TEST_F(GlDeviceTest, CounterClockwiseTrianglesAreCulledByDefault) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    LookAlongZ(*device);
    device->SetRenderState(RenderState::Lighting, 0);
    ASSERT_EQ(device->BeginScene(), DeviceResult::Ok);
    // Left: clockwise on screen. Right: the same triangle wound the other way.
    std::vector<ColorVertex> clockwise{{-1.8f, -1, 0, 0xFFFF0000}, {-1.8f, 1, 0, 0xFFFF0000}, {-0.2f, -1, 0, 0xFFFF0000}};
    std::vector<ColorVertex> counter{{0.2f, -1, 0, 0xFF00FF00}, {1.8f, -1, 0, 0xFF00FF00}, {0.2f, 1, 0, 0xFF00FF00}};
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, clockwise), DeviceResult::Ok);
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, counter), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(Column(-1.5f), Row(-0.5f)), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(Column(0.5f), Row(-0.5f)), 0x000000));

    device->SetRenderState(RenderState::CullMode, Cull::CW);  // now the clockwise one goes
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, clockwise);
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, counter);
    EXPECT_TRUE(ColorNear(Pixel(Column(-1.5f), Row(-0.5f)), 0x000000));
    EXPECT_TRUE(ColorNear(Pixel(Column(0.5f), Row(-0.5f)), 0x00FF00));

    device->SetRenderState(RenderState::CullMode, Cull::None);
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, clockwise);
    EXPECT_TRUE(ColorNear(Pixel(Column(-1.5f), Row(-0.5f)), 0xFF0000));
    device->EndScene();
}

TEST_F(GlDeviceTest, NearerSurfacesHideFartherOnesAndUpIsUp) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    LookAlongZ(*device);
    device->SetRenderState(RenderState::Lighting, 0);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-1, -1, 1, 1, 0.5f, 0xFF0000FF));  // near
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-3, -3, 3, 3, 1.0f, 0xFFFF0000));  // far, later
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-2, 1.5f, 2, 2, 0.0f, 0xFF00FF00));  // top strip
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x0000FF));
    EXPECT_TRUE(ColorNear(Pixel(2, 40), 0xFF0000));
    EXPECT_TRUE(ColorNear(Pixel(32, 2), 0x00FF00));   // +y is the top of the screen
    EXPECT_TRUE(ColorNear(Pixel(32, 61), 0xFF0000));
}

TEST_F(GlDeviceTest, LinearFogReachesItsColourAtTheFarEnd) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    device->SetTransform(TransformState::View, MatrixIdentity());  // eye at the origin looking along +z
    device->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 1000.0f));
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::FogEnable, 1);
    device->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device->SetRenderState(RenderState::FogColor, 0x00B5B5FF);
    device->SetRenderStateFloat(RenderState::FogStart, 10.0f);
    device->SetRenderStateFloat(RenderState::FogEnd, 50.0f);
    device->BeginScene();
    // Three walls facing the eye, each filling a third of the view: 5 (before the fog),
    // 30 (half way) and 200 (beyond its end) away. Each spans x/z from -1 to -1/3 and so on.
    auto wall = [&](float z, float left, float right) {
        DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(left * z, -z, right * z, z, z, 0xFF204060));
    };
    wall(5.0f, -1.0f, -1.0f / 3);
    wall(30.0f, -1.0f / 3, 1.0f / 3);
    wall(200.0f, 1.0f / 3, 1.0f);
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(8, 32), 0x204060));
    EXPECT_TRUE(ColorNear(Pixel(32, 32), MakeArgb(0, (0x20 + 0xB5 + 1) / 2, (0x40 + 0xB5 + 1) / 2, (0x60 + 0xFF + 1) / 2)));
    EXPECT_TRUE(ColorNear(Pixel(56, 32), 0xB5B5FF));
}

TEST_F(GlDeviceTest, PreTransformedVerticesAreScreenPixels) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetTexture(0, nullptr);
    device->BeginScene();
    // Pixels 10..19 across and 20..29 down, placed as a glyph quad is (half-pixel offset).
    float x0 = 10 - 0.5f, x1 = 20 - 0.5f, y0 = 20 - 0.5f, y1 = 30 - 0.5f;
    Argb c = 0xFFFFFF00;
    std::vector<ScreenVertex> quad{{x0, y1, 0.9f, 1, c, 0, 1}, {x0, y0, 0.9f, 1, c, 0, 0}, {x1, y1, 0.9f, 1, c, 1, 1},
                                   {x1, y0, 0.9f, 1, c, 1, 0}, {x1, y1, 0.9f, 1, c, 1, 1}, {x0, y0, 0.9f, 1, c, 0, 0}};
    EXPECT_EQ(DrawVertices(*device, Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1, quad), DeviceResult::Ok);
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(10, 20), 0xFFFF00));
    EXPECT_TRUE(ColorNear(Pixel(19, 29), 0xFFFF00));
    EXPECT_TRUE(ColorNear(Pixel(9, 20), 0x000000));
    EXPECT_TRUE(ColorNear(Pixel(20, 20), 0x000000));
    EXPECT_TRUE(ColorNear(Pixel(10, 19), 0x000000));
    EXPECT_TRUE(ColorNear(Pixel(10, 30), 0x000000));
}

}  // namespace
