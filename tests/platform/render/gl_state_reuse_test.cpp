// The OpenGL device sets the lights and the material again only when they changed: every
// change between two draws still reaches the second draw, also after a draw of screen
// vertices and after a new scene.

#include "platform/render/gl_device.h"
#include "platform/render/material.h"
#include "tests/platform/render/draw_helpers.h"
#include "tests/platform/render/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <numbers>

namespace {

struct LitVertex {  // Fvf::Xyz | Fvf::Normal
    float x, y, z;
    float nx, ny, nz;
};

// A quad of the plane z = 0 facing the camera at (0, 0, -2), from (x0, y0) to (x1, y1).
std::vector<LitVertex> LitQuad(float x0, float y0, float x1, float y1) {
    return {{x0, y0, 0, 0, 0, -1}, {x0, y1, 0, 0, 0, -1}, {x1, y1, 0, 0, 0, -1},
            {x0, y0, 0, 0, 0, -1}, {x1, y1, 0, 0, 0, -1}, {x1, y0, 0, 0, 0, -1}};
}

class GlStateReuseTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        device->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
        device->SetTransform(TransformState::Projection,
                             MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 2, 1.0f, 1.0f, 1000.0f));
        SetLightColour(1.0f, 0.0f, 0.0f);
        device->LightEnable(0, true);
        SetMaterialColour(1.0f, 1.0f, 1.0f);
    }
    void SetLightColour(float r, float g, float b) {
        LightDesc light;
        light.Diffuse = {r, g, b, 1.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        device->SetLight(0, light);
    }
    void SetMaterialColour(float r, float g, float b) {
        Material material;
        MakeMaterial(material, r, g, b, 1.0f);
        material.Ambient = {};
        device->SetMaterial(material);
    }
    // Clears and draws the quad of the centre (16 pixels a unit), returns the centre pixel.
    Argb DrawCentre() {
        device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
        EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Normal, LitQuad(-0.5f, -0.5f, 0.5f, 0.5f)), DeviceResult::Ok);
        return Pixel(32, 32);
    }
};

TEST_F(GlStateReuseTest, EveryChangeBetweenTwoDrawsReachesTheSecond) {
    ASSERT_EQ(device->BeginScene(), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(DrawCentre(), 0xFF0000));
    EXPECT_TRUE(ColorNear(DrawCentre(), 0xFF0000)) << "nothing changed";

    SetLightColour(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(ColorNear(DrawCentre(), 0x00FF00)) << "the light";
    SetMaterialColour(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(ColorNear(DrawCentre(), 0x000000)) << "a blue material under a green light";
    SetLightColour(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(ColorNear(DrawCentre(), 0x0000FF));
    device->LightEnable(0, false);
    EXPECT_TRUE(ColorNear(DrawCentre(), 0x000000)) << "the light switched off";
    device->LightEnable(0, true);

    // A new world transform alone moves the quad; a new view alone moves it back.
    device->SetTransform(TransformState::World, MatrixTranslation({1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(ColorNear(DrawCentre(), 0x000000));
    EXPECT_TRUE(ColorNear(Pixel(48, 32), 0x0000FF));
    device->SetTransform(TransformState::View, MatrixLookAtLH({1, 0, -2}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(ColorNear(DrawCentre(), 0x0000FF));

    // Screen vertices between two lit draws leave the projection and the lights right.
    const std::vector<ScreenVertex> corner{{0, 0, 0.5f, 1, 0xFFFFFF00, 0, 0},
                                           {8, 0, 0.5f, 1, 0xFFFFFF00, 0, 0},
                                           {0, 8, 0.5f, 1, 0xFFFFFF00, 0, 0}};
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    EXPECT_EQ(DrawVertices(*device, Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1, corner), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(1, 1), 0xFFFF00));
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Normal, LitQuad(-0.5f, -0.5f, 0.5f, 0.5f)), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x0000FF));
    device->EndScene();

    // Another scene after other code changed OpenGL's lighting.
    GLfloat black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, black);
    device->BeginScene();
    EXPECT_TRUE(ColorNear(DrawCentre(), 0x0000FF));
    device->EndScene();
}

TEST_F(GlStateReuseTest, ArraysOfOneDrawDoNotLeakIntoTheNext) {
    ASSERT_EQ(device->BeginScene(), DeviceResult::Ok);
    // Unlit vertex colours, then a lit quad without colours: the material colour again.
    device->SetRenderState(RenderState::Lighting, 0);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0xFF00FF00)),
              DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x00FF00));
    device->SetRenderState(RenderState::Lighting, 1);
    EXPECT_TRUE(ColorNear(DrawCentre(), 0xFF0000)) << "the material under the red light";
    // Unlit without colours: white.
    device->SetRenderState(RenderState::Lighting, 0);
    EXPECT_TRUE(ColorNear(DrawCentre(), 0xFFFFFF));
    device->EndScene();

    // Other code switched the arrays off between scenes: the next scene draws all the same.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    device->SetRenderState(RenderState::Lighting, 1);
    device->BeginScene();
    EXPECT_TRUE(ColorNear(DrawCentre(), 0xFF0000));
    device->EndScene();
}

TEST_F(GlStateReuseTest, ATextureChangedBetweenTwoLikeDrawsIsUploadedAgain) {
    TexturePtr texture = device->CreateTexture(1, 1, 1, TextureFormat::A8R8G8B8);
    ASSERT_TRUE(texture);
    auto paint = [&](Argb colour) {
        LockedRect rect = texture->LockRect(0);
        StoreTexel(TextureFormat::A8R8G8B8, colour, rect.bits);
        texture->UnlockRect(0);
    };
    paint(0xFFFF0000);
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetTexture(0, texture);
    const std::vector<TexturedVertex> quad = TexturedQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0xFFFFFFFF);
    ASSERT_EQ(device->BeginScene(), DeviceResult::Ok);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, quad), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF0000));
    paint(0xFF0000FF);
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, quad), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x0000FF)) << "the new texel";
    // The stage switched off, then on again.
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Disable);
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, quad), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFFFFFF));
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, quad), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x0000FF));
    // Blending on: half of the quad's colour over the white below.
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device->SetTexture(0, nullptr);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00FFFFFF, 1.0f, 0);
    EXPECT_EQ(DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1,
                           TexturedQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0x80000000)),
              DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x7F7F7F, 3));
    device->EndScene();
}

}  // namespace
