// Vertex and index buffers drawn from OpenGL buffer objects: the copy in the driver follows
// every change made through a lock, draws switching between buffers (and buffers released
// and made again) read each their own, a buffer of another device is drawn from memory,
// and no buffer object stays bound after a scene for other code drawing from memory.

#include "platform/render/gl_device.h"
#include "platform/render/recording_device.h"
#include "tests/platform/render/draw_helpers.h"
#include "tests/platform/render/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

namespace {

// A camera at (0, 0, -2) looking along +z with a 90 degree view: the plane z = 0 shows x and
// y from -2 to 2 across the 64 x 64 back buffer (16 pixels per unit).
void LookAlongZ(Device& device) {
    device.SetTransform(TransformState::View, MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
    device.SetTransform(TransformState::Projection,
                        MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 2, 1.0f, 1.0f, 1000.0f));
    device.SetRenderState(RenderState::Lighting, 0);
}

uint32_t Column(float x) { return static_cast<uint32_t>((x + 2.0f) * 16.0f); }
uint32_t Row(float y) { return static_cast<uint32_t>((2.0f - y) * 16.0f); }

// Two quads in one buffer: vertices 0-3 on the left half, 4-7 on the right half.
std::vector<ColorVertex> TwoQuads(Argb left, Argb right) {
    return {{-1.8f, -1, 0, left}, {-1.8f, 1, 0, left}, {-0.2f, 1, 0, left}, {-0.2f, -1, 0, left},
            {0.2f, -1, 0, right}, {0.2f, 1, 0, right}, {1.8f, 1, 0, right}, {1.8f, -1, 0, right}};
}

void Fill(const VertexBufferPtr& buffer, const std::vector<ColorVertex>& vertices) {
    std::memcpy(buffer->Lock(), vertices.data(), vertices.size() * sizeof(ColorVertex));
    buffer->Unlock();
}

// The six indices of the quad starting at vertex first.
void FillQuadIndices(const IndexBufferPtr& buffer, uint16_t first) {
    const uint16_t indices[6] = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                                 first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)};
    std::memcpy(buffer->Lock(), indices, sizeof indices);
    buffer->Unlock();
}

class GlBufferObjectTest : public GlDeviceTest {
protected:
    int DrawQuad() {
        device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
        device->SetVertexFormat(Fvf::Xyz | Fvf::Diffuse);
        device->SetStreamSource(vertices, sizeof(ColorVertex));
        device->SetIndices(indices, 0);
        return device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 8, 0, 2);
    }
    Argb Left() const { return Pixel(Column(-1.0f), Row(0.0f)); }
    Argb Right() const { return Pixel(Column(1.0f), Row(0.0f)); }

    VertexBufferPtr vertices;
    IndexBufferPtr indices;
};

TEST_F(GlBufferObjectTest, EveryChangeThroughALockReachesTheNextDraw) {
    EXPECT_TRUE(device->UsesBufferObjects()) << "Mesa offers buffer objects";
    LookAlongZ(*device);
    vertices = device->CreateVertexBuffer(8 * sizeof(ColorVertex), Fvf::Xyz | Fvf::Diffuse);
    indices = device->CreateIndexBuffer(6 * 2, IndexFormat::Index16);
    ASSERT_TRUE(vertices && indices);
    Fill(vertices, TwoQuads(0xFFFF0000, 0xFF00FF00));
    FillQuadIndices(indices, 0);
    ASSERT_EQ(device->BeginScene(), DeviceResult::Ok);

    device->ClearCounts();
    ASSERT_EQ(DrawQuad(), DeviceResult::Ok);
    EXPECT_TRUE(ColorNear(Left(), 0xFF0000));
    EXPECT_TRUE(ColorNear(Right(), 0x000000));
    EXPECT_EQ(device->Counts().bufferUploads, 2u) << "the vertices and the indices, at their first draw";
    EXPECT_EQ(device->Counts().bufferUploadBytes, 8 * sizeof(ColorVertex) + 6 * 2);
    ASSERT_EQ(DrawQuad(), DeviceResult::Ok);  // drawn again unchanged: nothing uploaded again
    EXPECT_TRUE(ColorNear(Left(), 0xFF0000));
    EXPECT_EQ(device->Counts().bufferUploads, 2u);
    EXPECT_EQ(device->Counts().draws, 2u);
    EXPECT_EQ(device->Counts().drawsFromMemory, 0u);

    // New colours: the same indices draw them; only the vertices go to OpenGL again.
    Fill(vertices, TwoQuads(0xFF0000FF, 0xFFFFFF00));
    DrawQuad();
    EXPECT_TRUE(ColorNear(Left(), 0x0000FF));
    EXPECT_EQ(device->Counts().bufferUploads, 3u);

    // New indices: the right quad.
    FillQuadIndices(indices, 4);
    DrawQuad();
    EXPECT_TRUE(ColorNear(Left(), 0x000000));
    EXPECT_TRUE(ColorNear(Right(), 0xFFFF00));

    // Written through a lock that is never closed (as a mesh's vertex access does): the
    // lock alone marks the contents changed.
    auto* data = reinterpret_cast<ColorVertex*>(vertices->Lock());
    for (int i = 4; i < 8; ++i) data[i].color = 0xFFFF00FF;
    DrawQuad();
    EXPECT_TRUE(ColorNear(Right(), 0xFF00FF));

    // Indices pointing past the vertices are refused, also after a change of contents.
    FillQuadIndices(indices, 6);
    EXPECT_EQ(DrawQuad(), DeviceResult::InvalidCall);
    device->EndScene();
}

TEST_F(GlBufferObjectTest, DrawsSwitchingBetweenBuffersReadEachTheirOwn) {
    LookAlongZ(*device);
    RecordingDevice other(kWidth, kHeight);
    indices = device->CreateIndexBuffer(6 * 2, IndexFormat::Index16);
    FillQuadIndices(indices, 0);
    VertexBufferPtr red = device->CreateVertexBuffer(8 * sizeof(ColorVertex), Fvf::Xyz | Fvf::Diffuse);
    VertexBufferPtr green = device->CreateVertexBuffer(8 * sizeof(ColorVertex), Fvf::Xyz | Fvf::Diffuse);
    VertexBufferPtr inMemory = other.CreateVertexBuffer(8 * sizeof(ColorVertex), Fvf::Xyz | Fvf::Diffuse);
    Fill(red, TwoQuads(0xFFFF0000, 0xFFFF0000));
    Fill(green, TwoQuads(0xFF00FF00, 0xFF00FF00));
    Fill(inMemory, TwoQuads(0xFF0000FF, 0xFF0000FF));
    ASSERT_EQ(device->BeginScene(), DeviceResult::Ok);
    const struct {
        const VertexBufferPtr* buffer;
        Argb colour;
    } sequence[] = {{&red, 0xFF0000}, {&green, 0x00FF00}, {&green, 0x00FF00}, {&inMemory, 0x0000FF},
                    {&red, 0xFF0000}, {&inMemory, 0x0000FF}, {&green, 0x00FF00}};
    for (const auto& step : sequence) {
        vertices = *step.buffer;
        ASSERT_EQ(DrawQuad(), DeviceResult::Ok);
        EXPECT_TRUE(ColorNear(Left(), step.colour));
    }
    // A buffer released, and a new one (which may get the same OpenGL name) drawn at once.
    for (Argb colour : {0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu}) {
        red.reset();
        vertices.reset();
        red = device->CreateVertexBuffer(8 * sizeof(ColorVertex), Fvf::Xyz | Fvf::Diffuse);
        Fill(red, TwoQuads(colour, colour));
        vertices = red;
        ASSERT_EQ(DrawQuad(), DeviceResult::Ok);
        EXPECT_TRUE(ColorNear(Left(), colour & 0xFFFFFF));
    }
    device->EndScene();
}

TEST_F(GlBufferObjectTest, NoBufferObjectStaysBoundAfterADraw) {
    LookAlongZ(*device);
    vertices = device->CreateVertexBuffer(8 * sizeof(ColorVertex), Fvf::Xyz | Fvf::Diffuse);
    indices = device->CreateIndexBuffer(6 * 2, IndexFormat::Index16);
    Fill(vertices, TwoQuads(0xFFFF0000, 0xFF00FF00));
    FillQuadIndices(indices, 0);
    device->BeginScene();
    ASSERT_EQ(DrawQuad(), DeviceResult::Ok);
    device->EndScene();
    GLint arrayBuffer = -1, elementBuffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(elementBuffer, 0);

    // Drawing from memory afterwards (as the GUI does) reads the client arrays.
    const std::vector<ColorVertex> quad = ColorQuad(-1.8f, -1, -0.2f, 1, 0, 0xFF00FFFF);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(ColorVertex), &quad[0].x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(ColorVertex), &quad[0].color);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    device->InvalidateGlState();
    EXPECT_TRUE(ColorNear(Left(), 0x00FFFF));
}

TEST_F(GlBufferObjectTest, BuffersOfAnotherDeviceAreDrawnFromMemory) {
    RecordingDevice other(kWidth, kHeight);
    LookAlongZ(*device);
    vertices = other.CreateVertexBuffer(8 * sizeof(ColorVertex), Fvf::Xyz | Fvf::Diffuse);
    indices = other.CreateIndexBuffer(6 * 2, IndexFormat::Index16);
    Fill(vertices, TwoQuads(0xFFFF0000, 0xFF00FF00));
    FillQuadIndices(indices, 4);
    device->BeginScene();
    ASSERT_EQ(DrawQuad(), DeviceResult::Ok);
    device->EndScene();
    EXPECT_TRUE(ColorNear(Right(), 0x00FF00));
    EXPECT_TRUE(ColorNear(Left(), 0x000000));
    EXPECT_EQ(device->Counts().drawsFromMemory, 1u);
    EXPECT_EQ(device->Counts().bufferUploads, 0u);
}

}  // namespace
