// Pixel probes of lighting, materials, blending and textures on the OpenGL device.

#include "platform/render/gl_device.h"
#include "platform/render/jpeg_codec.h"
#include "platform/render/material.h"
#include "platform/render/png_codec.h"
#include "platform/render/shapes.h"
#include "platform/render/texture_file.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/platform/render/draw_helpers.h"
#include "tests/platform/render/gl_context.h"
#include "tests/support/temp_folder.h"

#include <SDL2/SDL_video.h>
#include <gtest/gtest.h>

#include <numbers>
#include <string_view>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void LookAlongZ(Device& device) {
    device.SetTransform(TransformState::View, MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
    device.SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 1000.0f));
}

LightDesc DirectionalLight(Vector3 direction, ColorValue diffuse, ColorValue specular, ColorValue ambient) {
    LightDesc light;
    light.Type = LightType::Directional;
    light.Direction = direction;
    light.Diffuse = diffuse;
    light.Specular = specular;
    light.Ambient = ambient;
    return light;
}

uint32_t Channel(float value) { return static_cast<uint32_t>(value * 255.0f + 0.5f); }

TEST_F(GlDeviceTest, LitSphereShowsItsSpecularHighlightOnlyWhenAskedFor) {
    LookAlongZ(*device);
    MeshPtr sphere = CreateSphere(*device, 1.0f, 48, 48);
    ASSERT_NE(sphere, nullptr);
    device->SetLight(0, DirectionalLight({0, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}));
    device->LightEnable(0, true);
    Material material;
    MakeMaterial(material, 0.8f, 0.1f, 0.1f, 1.0f);
    material.Ambient = {0, 0, 0, 0};
    material.Specular = {1, 1, 1, 1};
    material.Power = 40;
    device->SetMaterial(material);
    for (bool specular : {true, false}) {
        SCOPED_TRACE(specular ? "specular on" : "specular off");
        device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00000000, 1.0f, 0);
        device->SetRenderState(RenderState::SpecularEnable, specular ? 1 : 0);
        device->BeginScene();
        ASSERT_EQ(sphere->DrawSubset(*device, 0), DeviceResult::Ok);
        device->EndScene();
        // The pole at -z faces the camera and the light: full diffuse plus, with the
        // highlight, full specular.
        Argb centre = specular ? 0xFFFFFFu : MakeArgb(0, Channel(0.8f), Channel(0.1f), Channel(0.1f));
        EXPECT_TRUE(ColorNear(Pixel(32, 32), centre));
        // Away from the pole the highlight fades quickly while the diffuse light stays.
        Argb side = Pixel(32 + 12, 32);
        EXPECT_LT(side & 0xFF, 0x60u);
        EXPECT_GT((side >> 16) & 0xFF, 0x40u);
        EXPECT_TRUE(ColorNear(Pixel(2, 2), 0x000000));  // outside the sphere
    }
}

TEST_F(GlDeviceTest, VerticesWithoutNormalsAreLitByAmbientLightOnly) {
    LookAlongZ(*device);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00000000, 1.0f, 0);
    // A strong directional light (which cannot reach faces without normals) with half
    // of its colour as ambient light, and a global ambient of 10.
    device->SetLight(0, DirectionalLight({0, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}));
    device->LightEnable(0, true);
    device->SetRenderState(RenderState::Ambient, 0x0A0A0A0A);
    Material white;
    MakeMaterial(white, 1, 1, 1, 1);
    device->SetMaterial(white);
    device->SetTexture(0, nullptr);
    device->BeginScene();
    // Left: grid vertices with a green vertex colour; right: no vertex colour at all.
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-2, -2, 0, 2, 0, 0xFF00FF00));
    struct Plain {
        float x, y, z, u, v;
    };
    std::vector<Plain> plain;
    for (const auto& v : TexturedQuad(0, -2, 2, 2, 0, 0)) plain.push_back({v.x, v.y, v.z, v.u, v.v});
    DrawVertices(*device, Fvf::Xyz | Fvf::Tex1, plain);
    device->EndScene();
    uint32_t level = Channel(10.0f / 255.0f + 0.5f);
    // The ambient part comes from the material (white), not the vertex colour.
    EXPECT_TRUE(ColorNear(Pixel(16, 32), MakeArgb(0, level, level, level)));
    EXPECT_TRUE(ColorNear(Pixel(48, 32), MakeArgb(0, level, level, level)));

    // The same with normals normalised (as the application sets it): still ambient only.
    device->SetRenderState(RenderState::NormalizeNormals, 1);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Tex1, plain);
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(48, 32), MakeArgb(0, level, level, level)));

    // With the ambient source on the vertex colour, the green vertices turn green.
    device->SetRenderState(RenderState::AmbientMaterialSource, MaterialSource::Color1);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-2, -2, 0, 2, 0, 0xFF00FF00));
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(16, 32), MakeArgb(0, 0, level, 0)));

    // Unlit vertices without a colour are white.
    device->SetRenderState(RenderState::Lighting, 0);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Tex1, plain);
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(48, 32), 0xFFFFFF));
}

TEST_F(GlDeviceTest, AlphaTestAndBlendingFollowTheirStates) {
    LookAlongZ(*device);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x000000FF, 1.0f, 0);
    device->SetRenderState(RenderState::Lighting, 0);
    // A texture whose left half has alpha 0x20 and right half 0xE0.
    TexturePtr texture = device->CreateTexture(2, 1, 1, TextureFormat::A8R8G8B8);
    LockedRect rect = texture->LockRect(0);
    StoreTexel(TextureFormat::A8R8G8B8, 0x20FF0000, rect.bits);
    StoreTexel(TextureFormat::A8R8G8B8, 0xE0FF0000, rect.bits + 4);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::AlphaRef, 0x80);
    device->SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-2, 0, 2, 2, 0, 0xFFFFFFFF));  // top half
    // Bottom half: blended with the texture's alpha, no alpha test.
    device->SetRenderState(RenderState::AlphaTestEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-2, -2, 2, 0, 0, 0xFFFFFFFF));
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(16, 16), 0x0000FF));  // alpha 0x20 fails the test: background
    EXPECT_TRUE(ColorNear(Pixel(48, 16), 0xFF0000));  // alpha 0xE0 passes, drawn opaque
    auto mix = [](uint32_t a) { return MakeArgb(0, (255 * a + 127) / 255, 0, (255 * (255 - a) + 127) / 255); };
    EXPECT_TRUE(ColorNear(Pixel(16, 48), mix(0x20)));
    EXPECT_TRUE(ColorNear(Pixel(48, 48), mix(0xE0)));

    // Colour blending (source colour, inverse source colour) of a half-grey quad.
    device->SetTexture(0, nullptr);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcColor);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00FFFFFF, 1.0f, 0);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-2, -2, 2, 2, 0, 0xFF808080));
    device->EndScene();
    uint32_t grey = (0x80 * 0x80 + 0xFF * (255 - 0x80) + 127) / 255;
    EXPECT_TRUE(ColorNear(Pixel(32, 32), MakeArgb(0, grey, grey, grey)));
}

// Draws the texture over the whole back buffer (point sampling) and checks its four
// quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
void ExpectQuadrantsOnScreen(GlDeviceTest& test, GlDevice& device, const TexturePtr& texture,
                             const std::function<Argb(uint32_t, uint32_t)>& pixel, int tolerance) {
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetTexture(0, texture);
    device.BeginScene();
    DrawVertices(device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-2, -2, 2, 2, 0, 0xFFFFFFFF));
    device.EndScene();
    EXPECT_TRUE(ColorNear(pixel(12, 12), 0xFF0000, tolerance));
    EXPECT_TRUE(ColorNear(pixel(52, 12), 0x00FF00, tolerance));
    EXPECT_TRUE(ColorNear(pixel(12, 52), 0x0000FF, tolerance));
    EXPECT_TRUE(ColorNear(pixel(52, 52), 0xFFFFFF, tolerance));
    (void)test;
}

Image QuadrantPicture(uint32_t size) {
    Image image = MakeImage(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            bool right = x >= size / 2, bottom = y >= size / 2;
            image.SetPixel(x, y, 0xFF000000 | (!bottom ? (right ? 0x00FF00 : 0xFF0000) : (right ? 0xFFFFFF : 0x0000FF)));
        }
    return image;
}

TEST_F(GlDeviceTest, TexturedQuadFromEachImageFormat) {
    LookAlongZ(*device);
    TempFolder folder;
    Image picture = QuadrantPicture(16);
    std::string png, jpeg;
    ASSERT_TRUE(EncodePng(picture, png));
    ASSERT_TRUE(EncodeJpeg(picture, 100, jpeg));
    BmpSpec bmp;
    bmp.width = 16;
    bmp.height = 16;
    bmp.bitsPerPixel = 24;
    bmp.pixels = PackRows(16, 16, 24, false, [&](int x, int y) { return picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0xFFFFFF; });
    struct Case {
        const char* name;
        std::string bytes;
        int tolerance;
    };
    const Case cases[] = {{"quadrants.bmp", BuildBmp(bmp), 2}, {"quadrants.png", png, 2}, {"quadrants.jpg", jpeg, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TexturePtr texture;
        ASSERT_EQ(LoadTextureFile(*device, folder.Write(c.name, c.bytes), texture), DeviceResult::Ok);
        ExpectQuadrantsOnScreen(*this, *device, texture, [this](uint32_t x, uint32_t y) { return Pixel(x, y); }, c.tolerance);
    }
    // The mip chain is there and used when minifying with a mip filter: a checkerboard
    // of single texels drawn at half size shows the grey of its second level.
    Image checker = MakeImage(16, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) checker.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    std::string checkerPng;
    ASSERT_TRUE(EncodePng(checker, checkerPng));
    TexturePtr texture;
    ASSERT_EQ(LoadTextureFile(*device, folder.Write("checker.png", checkerPng), texture), DeviceResult::Ok);
    EXPECT_EQ(texture->LevelCount(), 5u);
    device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Point);
    device->SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::Point);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    device->SetTexture(0, texture);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-0.25f, -0.25f, 0.25f, 0.25f, 0, 0xFFFFFFFF));
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(30, 30), MakeArgb(0, 128, 128, 128), 2));
    EXPECT_TRUE(ColorNear(Pixel(33, 33), MakeArgb(0, 128, 128, 128), 2));
}

TEST_F(GlDeviceTest, SecondStageModulatesTheFirst) {
    LookAlongZ(*device);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    device->SetRenderState(RenderState::Lighting, 0);
    auto solid = [&](Argb color) {
        TexturePtr t = device->CreateTexture(1, 1, 1, TextureFormat::A8R8G8B8);
        StoreTexel(TextureFormat::A8R8G8B8, color, t->LockRect(0).bits);
        t->UnlockRect(0);
        return t;
    };
    TexturePtr first = solid(0xFFFF8040), second = solid(0xFF808080);
    device->SetTexture(0, first);
    device->SetTexture(1, second);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
    device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-2, -2, 2, 2, 0, 0xFF00FF00));
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, TexturedQuad(-2, -2, 0, 0, 0, 0xFF00FF00));
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(48, 16), MakeArgb(0, 0x80, 0x40, 0x20)));
    EXPECT_TRUE(ColorNear(Pixel(16, 48), 0xFF8040));  // stage 1 off: the first texture alone
}

TEST_F(GlDeviceTest, WrappedTextureCoordinatesCrossTheSeam) {
    LookAlongZ(*device);
    device->SetRenderState(RenderState::Lighting, 0);
    // Four texels across: u 0-0.25 red, 0.25-0.5 green, 0.5-0.75 blue, 0.75-1 white.
    TexturePtr texture = device->CreateTexture(4, 1, 1, TextureFormat::X8R8G8B8);
    LockedRect rect = texture->LockRect(0);
    const Argb texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 4; ++i) StoreTexel(TextureFormat::X8R8G8B8, texels[i], rect.bits + i * 4);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    // u runs from 0.875 at the left edge to 0.125 at the right edge.
    auto quad = TexturedQuad(-2, -2, 2, 2, 0, 0xFFFFFFFF, 0.875f, 0.0f, 0.125f, 1.0f);
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "not wrapped");
        device->SetRenderState(RenderState::Wrap0, wrap ? static_cast<uint32_t>(Wrap::U) : 0u);
        device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
        device->BeginScene();
        DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, quad);
        device->EndScene();
        // A quarter of the way across: 0.6875 without wrapping (blue), 0.9375 with (white).
        EXPECT_TRUE(ColorNear(Pixel(16, 32), wrap ? 0xFFFFFFu : 0x0000FFu));
        // Three quarters: 0.3125 (green) against 1.0625 (red).
        EXPECT_TRUE(ColorNear(Pixel(48, 32), wrap ? 0xFF0000u : 0x00FF00u));
    }
}

void* LoaderWithoutClipControl(const char* name) {
    if (std::string_view(name) == "glClipControl") return nullptr;
    return SDL_GL_GetProcAddress(name);
}

TEST_F(GlDeviceTest, DepthAndScreenPixelsAreRightWithoutClipControl) {
    device.reset();  // puts OpenGL's own depth range back
    device = std::make_unique<GlDevice>(kWidth, kHeight, LoaderWithoutClipControl);
    GlDevice& old = *device;
    EXPECT_FALSE(old.UsesClipControl());
    LookAlongZ(old);
    old.SetRenderState(RenderState::Lighting, 0);
    old.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    old.BeginScene();
    DrawVertices(old, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-1, -1, 1, 1, 0.5f, 0xFF0000FF));   // near
    DrawVertices(old, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-1000, -1000, 1000, 1000, 900.0f, 0xFFFF0000));  // far, later
    Argb c = 0xFFFFFF00;
    float x0 = 10 - 0.5f, x1 = 20 - 0.5f, y0 = 20 - 0.5f, y1 = 30 - 0.5f;
    std::vector<ScreenVertex> quad{{x0, y1, 0.0f, 1, c, 0, 1}, {x0, y0, 0.0f, 1, c, 0, 0}, {x1, y1, 0.0f, 1, c, 1, 1},
                                   {x1, y0, 0.0f, 1, c, 1, 0}, {x1, y1, 0.0f, 1, c, 1, 1}, {x0, y0, 0.0f, 1, c, 0, 0}};
    DrawVertices(old, Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1, quad);
    old.EndScene();
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x0000FF));
    EXPECT_TRUE(ColorNear(Pixel(61, 61), 0xFF0000));  // 900 away, inside the far plane
    EXPECT_TRUE(ColorNear(Pixel(10, 20), 0xFFFF00));
    EXPECT_TRUE(ColorNear(Pixel(9, 20), 0xFF0000));
}

TEST_F(GlDeviceTest, StateSurvivesOtherOpenGlUsers) {
    LookAlongZ(*device);
    device->SetRenderState(RenderState::Lighting, 0);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-2, -2, 2, 2, 0, 0xFF00FF00));
    device->EndScene();
    // Someone else (a GUI) changes OpenGL state behind the device's back: blending that
    // blacks everything out, a one-pixel viewport, no depth test.
    using Switch = void (*)(unsigned);
    using BlendFunc = void (*)(unsigned, unsigned);
    using ViewportFunc = void (*)(int, int, int, int);
    constexpr unsigned kBlend = 0x0BE2, kZero = 0, kDepthTest = 0x0B71;
    reinterpret_cast<Switch>(SDL_GL_GetProcAddress("glEnable"))(kBlend);
    reinterpret_cast<BlendFunc>(SDL_GL_GetProcAddress("glBlendFunc"))(kZero, kZero);
    reinterpret_cast<ViewportFunc>(SDL_GL_GetProcAddress("glViewport"))(0, 0, 1, 1);
    reinterpret_cast<Switch>(SDL_GL_GetProcAddress("glDisable"))(kDepthTest);
    device->InvalidateGlState();
    device->BeginScene();
    DrawVertices(*device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(-2, -2, 2, 2, 0, 0xFFFF0000));
    device->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(40, 40), 0xFF0000));
    // After a resize the states are the defaults again: lighting on, so a colour-only
    // quad without normals is lit by ambient 0: black.
    device->ResizeBackBuffer(kWidth, kHeight);
    EXPECT_EQ(device->GetRenderState(RenderState::Lighting), 1u);
}

}  // namespace
