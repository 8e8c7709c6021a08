// Drawing of .3df parts, .x subsets and shapes on the recording device: which parts each
// pass draws, materials, highlights, blending, textures, reflections and shadows.

#include "platform/render/mesh.h"
#include "tests/scene/object3d_draw_fixture.h"

#include <cstring>

namespace {

// Adds nothing to the draw fixture beyond a suite name of its own; ReflectionTest further down
// derives from it to change the view. Most tests here set their switches, clear the device log,
// draw once and read the recorded draws, so a second draw without clearing would be counted with
// the first.
class MeshDrawTest : public Object3DDrawTest {};

// One row holds the four flags copied into the part, then the two settings that those flags react
// to, then the pass asked for and the outcome.
struct PartPassCase {
    const char* name;
    uint8_t colorBlend, skipOnLowDetail, skipOnHighDetail, skipOnZoom;
    uint8_t lowDetail;
    // Assigned to ZoomWindowPass: 1.0 in the row for the zoom window, 0.0 in the rows for the main
    // view.
    double zoomPass;
    uint8_t pass;
    bool drawn;
};

// A part is drawn when its ColorBlend equals the pass number and no skip flag meets its condition.
// In the last row the pass matches (1 and 1), yet SkipOnLowDetail together with LowDetail 1 still
// suppresses the part.
TEST_F(MeshDrawTest, EachPartIsDrawnInItsPassUnlessItsDetailOrZoomSkipsIt) {
    // Each skip flag appears once with its condition met and once without, because a flag alone
    // must not hide the part. SkipOnHighDetail works the other way round from SkipOnLowDetail: it
    // takes effect while LowDetail is 0.
    const PartPassCase cases[] = {
        {"plain part, pass 0", 0, 0, 0, 0, 0, 0.0, 0, true},
        {"plain part, pass 1", 0, 0, 0, 0, 0, 0.0, 1, false},
        {"colour-blended part, pass 0", 1, 0, 0, 0, 0, 0.0, 0, false},
        {"colour-blended part, pass 1", 1, 0, 0, 0, 0, 0.0, 1, true},
        {"low-detail skip, low detail on", 0, 1, 0, 0, 1, 0.0, 0, false},
        {"low-detail skip, low detail off", 0, 1, 0, 0, 0, 0.0, 0, true},
        {"high-detail skip, low detail off", 0, 0, 1, 0, 0, 0.0, 0, false},
        {"high-detail skip, low detail on", 0, 0, 1, 0, 1, 0.0, 0, true},
        {"zoom skip, zoom window", 0, 0, 0, 1, 0, 1.0, 0, false},
        {"zoom skip, main view", 0, 0, 0, 1, 0, 0.0, 0, true},
        {"blended low-detail skip, low detail on", 1, 1, 0, 0, 1, 0.0, 1, false},
    };
    for (const PartPassCase& c : cases) {
        SCOPED_TRACE(c.name);
        Object3DMesh part = TrianglePartWithNormal();
        part.ColorBlend = c.colorBlend;
        part.SkipOnLowDetail = c.skipOnLowDetail;
        part.SkipOnHighDetail = c.skipOnHighDetail;
        part.SkipOnZoom = c.skipOnZoom;
        // The part is moved into the object, so the checks below go through object.Parts[0]; the
        // local must not be read after this line.
        Object3D object = MeshObject({std::move(part)});
        LowDetail = c.lowDetail;
        ZoomWindowPass = c.zoomPass;
        device.ClearLog();
        // The third argument asks for shadows and the fourth is the pass. Shadows are requested in
        // every row, so a missing shadow comes from the part being skipped.
        object.DrawMesh(device, MatrixIdentity(), 1, c.pass);
        // Drawn parts come with their shadow; skipped ones with neither.
        EXPECT_EQ(DrawsOf(object.Parts[0].VertexBuffer).size(), c.drawn ? 1u : 0u);
        // Shadows are collected separately from the part's own draws because joined shadows come
        // from another vertex buffer.
        EXPECT_EQ(ShadowDrawsOf(object).size(), c.drawn ? 1u : 0u);
    }
}

// With Transparency off, a colour-blended part stays in pass 1 and is still drawn, but opaquely.
// Dropping it instead would make it vanish altogether, since pass 0 does not take it.
TEST_F(MeshDrawTest, ColourBlendingFollowsTheTransparencySwitch) {
    Object3DMesh blended = TrianglePartWithNormal();
    blended.ColorBlend = 1;
    Object3D object = MeshObject({std::move(blended)});
    for (uint8_t transparency : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(transparency);
        Transparency = transparency;
        device.ClearLog();
        object.DrawMesh(device, MatrixIdentity(), 0, 1);
        const std::vector<DrawRecord> draws = DrawsOf(object.Parts[0].VertexBuffer);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].RenderStateValue(RenderState::AlphaBlendEnable), transparency);
        // The factors matter only while blending is on. SrcColor with InvSrcColor weights each
        // channel by the source itself: a source of 0.25 over a background of 0.8 gives 0.25 x
        // 0.25 + 0.8 x 0.75 = 0.6625.
        if (transparency) {
            EXPECT_EQ(draws[0].RenderStateValue(RenderState::SrcBlend), Blend::SrcColor);
            EXPECT_EQ(draws[0].RenderStateValue(RenderState::DestBlend), Blend::InvSrcColor);
        }
    }
}

TEST_F(MeshDrawTest, PartMaterialIsItsColourTimesLightingWithoutAmbientAndHighlightsWhenShiny) {
    // Highlights need both the part's Shiny flag and the HighLights switch; the two false rows
    // each leave out one of them.
    struct Case {
        uint8_t shiny, highLights;
        bool specular;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shiny " << int(c.shiny) << " highlights " << int(c.highLights));
        Object3DMesh part = TrianglePartWithNormal();
        part.Color = {1.0f, 0.8f, 0.6f};
        part.Shiny = c.shiny;
        Object3D object = MeshObject({std::move(part)});
        object.LightingFactor = Key("0.5");
        HighLights = c.highLights;
        device.ClearLog();
        object.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
        const std::vector<DrawRecord> draws = DrawsOf(object.Parts[0].VertexBuffer);
        ASSERT_EQ(draws.size(), 1u);
        const Material& m = draws[0].state.material;
        // The colour (1.0, 0.8, 0.6) times lighting 0.5 gives (0.5, 0.4, 0.3), while alpha stays
        // 1. Exact comparison holds because halving a float changes only its exponent; another
        // factor could need a tolerance.
        EXPECT_EQ(m.Diffuse, (ColorValue{0.5f, 0.4f, 0.3f, 1.0f}));
        EXPECT_EQ(m.Ambient, (ColorValue{0.0f, 0.0f, 0.0f, 1.0f}));
        // Without highlights the specular colour and power must go back to their defaults as well
        // as the render state being off, so nothing is carried over from the shiny case drawn
        // before.
        EXPECT_EQ(m.Specular, c.specular ? (ColorValue{1.0f, 1.0f, 1.0f, 0.0f}) : ColorValue{});
        EXPECT_EQ(m.Power, c.specular ? 40.0f : 0.0f);
        EXPECT_EQ(draws[0].RenderStateValue(RenderState::SpecularEnable), c.specular ? 1u : 0u);
        // Id 0 in a draw record stands for no texture bound at that stage.
        EXPECT_EQ(draws[0].textureIds[0], 0u);
    }
}

// The part's colour and the lighting factor are set to values that would show if they were used:
// 0.2, 0.3, 0.4 at lighting 0.5 would give 0.1, 0.15, 0.2. The white material proves that both are
// ignored for a textured part.
TEST_F(MeshDrawTest, TexturedPartIsDrawnWhiteWithItsTextureAndWrapByMapping) {
    for (int32_t mapping : {1, 2}) {
        SCOPED_TRACE(mapping);
        Object3DMesh part = TrianglePartWithNormal();
        part.Color = {0.2f, 0.3f, 0.4f};
        part.HasTexture = 1;
        part.MappingType = mapping;
        Object3D object = MeshObject({std::move(part)});
        object.LightingFactor = Key("0.5");
        device.ClearLog();
        object.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
        const std::vector<DrawRecord> draws = DrawsOf(object.Parts[0].VertexBuffer);
        ASSERT_EQ(draws.size(), 1u);
        // Must stop the test here if the texture is missing, as the next line dereferences it.
        ASSERT_TRUE(object.Parts[0].Texture);
        EXPECT_EQ(draws[0].textureIds[0], object.Parts[0].Texture->Id());
        EXPECT_EQ(draws[0].state.material.Diffuse, (ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(draws[0].state.material.Ambient, (ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
        // Mapping type 1 leaves wrapping off, while type 2 wraps the U direction.
        EXPECT_EQ(draws[0].RenderStateValue(RenderState::Wrap0), mapping > 1 ? Wrap::U : 0u);
        EXPECT_EQ(draws[0].state.vertexFormat, kMeshVertexFvf);
        // Position and normal take 12 bytes each and one coordinate pair takes 8, which makes 32.
        // The pair therefore starts at byte 24, the offset the reflection tests read from.
        EXPECT_EQ(draws[0].state.streamStride, 32u);
    }
}

// A view turned a quarter about Y and a placement scaled by 2: a = (0, 0, 1), b = (0, 1, 0)
// (divided by the mean scale), c = (-2, 0, 0).
class ReflectionTest : public MeshDrawTest {
protected:
    // The base set-up has to run first; the view assigned afterwards is then the one the test
    // draws with.
    void SetUp() override {
        MeshDrawTest::SetUp();
        ViewMatrix = MatrixRotationY(static_cast<float>(M_PI / 2));
    }
    // Normals and the coordinates each must get; the last faces away and keeps what it had.
    static constexpr Vector3 kNormals[3] = {{0.6f, 0.0f, 0.8f}, {0.6f, 0.8f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
    // The values agree with u = 0.5 + 0.5 (n·a) and v = 0.5 - 0.5 (n·b). For the first normal n·a
    // = 0.8 and n·b = 0, giving (0.9, 0.5); for the second n·a = 0 and n·b = 0.8, giving (0.5,
    // 0.1). Both have n·c = -1.2, whereas the last has n·c = 2 and is left alone.
    static constexpr float kExpected[2][2] = {{0.9f, 0.5f}, {0.5f, 0.1f}};

    // Every coordinate starts at 7, which the reflection formula cannot yield for these unit
    // normals, so a 7 found later means that the vertex was not written.
    Object3DMesh ReflectivePart(bool textured) {
        Object3DMesh part = TrianglePartWithNormal();
        for (int i = 0; i < 3; ++i) {
            part.Vertices[i].normal = kNormals[i];
            part.Vertices[i].u = part.Vertices[i].v = 7.0f;
        }
        part.Reflective = 1;
        part.HasTexture = textured ? 1 : 0;
        return part;
    }
    // Reads the pairs straight from the vertex buffer. With stride 32 and offset 24 the second
    // vertex's pair is at byte 56; with 40 and 32 it is at byte 72. The kept value is what the
    // third vertex, facing away, must still hold.
    void ExpectCoordinates(const Object3DMesh& part, uint32_t stride, uint32_t offset, float kept) {
        for (uint32_t i = 0; i < 3; ++i) {
            float uv[2];
            std::memcpy(uv, part.VertexBuffer->Data() + i * stride + offset, sizeof uv);
            // A tolerance is needed because the quarter turn is a rounded float, so its cosine is
            // not exactly zero.
            EXPECT_NEAR(uv[0], i < 2 ? kExpected[i][0] : kept, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(uv[1], i < 2 ? kExpected[i][1] : kept, 1e-5f) << "vertex " << i;
        }
    }
};

TEST_F(ReflectionTest, UntexturedPartReflectsTheBackgroundThroughItsFirstCoordinates) {
    Object3D object = MeshObject({ReflectivePart(false)});
    // The scale of 2 checks the division by the mean scale. Undivided, a would have length 2 and
    // the first vertex would get u = 0.5 + 0.5 x 1.6 = 1.3 in place of 0.9.
    object.ScaleX = Key("2");
    object.ScaleY = Key("2");
    object.ScaleZ = Key("2");
    object.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
    const Object3DMesh& part = object.Parts[0];
    // An untextured part has no coordinates of its own to preserve, so the reflection overwrites
    // the first set, apart from the vertex facing away.
    ExpectCoordinates(part, 32, 24, 7.0f);
    const std::vector<DrawRecord> draws = DrawsOf(part.VertexBuffer);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].textureIds[0], BackgroundTexture->Id());
    EXPECT_EQ(draws[0].state.material.Diffuse, (ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));  // its colour

    // Reflections off: no texture.
    Reflections = 0;
    device.ClearLog();
    object.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
    // Using at(0) makes an absent draw fail with an exception where operator[] would read past an
    // empty vector.
    EXPECT_EQ(DrawsOf(part.VertexBuffer).at(0).textureIds[0], 0u);
}

TEST_F(ReflectionTest, TexturedPartModulatesItsTextureWithTheBackgroundThroughItsSecondCoordinates) {
    Object3D object = MeshObject({ReflectivePart(true)});
    object.ScaleX = Key("2");
    // The absolute scales 2, 2, 2 average to 2. A signed mean would be 2/3 and make a and b three
    // times too long, moving the first vertex's u from 0.9 to 1.7.
    object.ScaleY = Key("-2");  // the mean of the absolute scales
    object.ScaleZ = Key("2");
    ViewMatrix = MatrixScaling(1.0f, -1.0f, 1.0f) * ViewMatrix;  // keeps b = (0, 1, 0) with ScaleY -2
    object.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
    const Object3DMesh& part = object.Parts[0];
    // The 40-byte vertex appends a second pair at byte 32. The vertex facing away keeps 0 here,
    // not the 7 put into the first set.
    ExpectCoordinates(part, 40, 32, 0.0f);  // the second set starts at 0
    float first[2];
    // Byte 24 is the first pair of vertex 0. It has to survive the reflection because the part's
    // own texture is still mapped through it.
    std::memcpy(first, part.VertexBuffer->Data() + 24, sizeof first);
    EXPECT_EQ(first[0], 7.0f);  // the first set is the part's own

    const std::vector<DrawRecord> draws = DrawsOf(part.VertexBuffer);
    ASSERT_EQ(draws.size(), 1u);
    const DrawRecord& draw = draws[0];
    EXPECT_EQ(draw.state.vertexFormat, kReflectiveVertexFvf);
    EXPECT_EQ(draw.state.streamStride, 40u);
    EXPECT_EQ(draw.textureIds[0], part.Texture->Id());
    EXPECT_EQ(draw.textureIds[1], BackgroundTexture->Id());
    // Stage 0 passes a single input on unchanged and stage 1 multiplies it by the background,
    // looked up through coordinate set 1. Without that index both textures would use the same
    // pair.
    EXPECT_EQ(draw.StageStateValue(0, TextureStageState::ColorOp), TextureOp::SelectArg1);
    EXPECT_EQ(draw.StageStateValue(1, TextureStageState::TexCoordIndex), 1u);
    EXPECT_EQ(draw.StageStateValue(1, TextureStageState::ColorOp), TextureOp::Modulate);
    EXPECT_EQ(draw.state.material.Diffuse, (ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
    // Afterwards stage 1 is off, no texture is left bound and stage 0 is lit again.
    EXPECT_EQ(device.GetTextureStageState(1, TextureStageState::ColorOp), TextureOp::Disable);
    // Stage states and textures persist on the device from draw to draw, so anything left from the
    // reflective part would show up in whatever is drawn next.
    EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorOp), TextureOp::Modulate);
    EXPECT_FALSE(device.GetTexture(0));
    EXPECT_FALSE(device.GetTexture(1));

    // Reflections off: the part's own texture through its first coordinates, stage 1 off.
    Reflections = 0;
    device.ClearLog();
    object.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
    // Held by value, so the record does not depend on how long the list returned by DrawsOf lives.
    const DrawRecord plain = DrawsOf(part.VertexBuffer).at(0);
    EXPECT_EQ(plain.textureIds[0], part.Texture->Id());
    EXPECT_EQ(plain.StageStateValue(0, TextureStageState::TexCoordIndex), 0u);
    EXPECT_EQ(plain.StageStateValue(0, TextureStageState::ColorOp), TextureOp::Modulate);
    EXPECT_EQ(plain.StageStateValue(1, TextureStageState::ColorOp), TextureOp::Disable);
}

// Guards the coordinate writer's bound: the loop has to end at the smaller of the vertex count and
// what the buffer has room for.
TEST_F(ReflectionTest, WriterStaysWithinAVertexBufferShorterThanTheVertexCount) {
    Object3D object = MeshObject({ReflectivePart(false)});
    // Raised after the object was built from a three-vertex part, so the count and the buffer
    // disagree.
    object.Parts[0].VertexCount = 1000;  // more than the buffer holds
    object.DrawMesh(device, MatrixIdentity(), 0, 0);
    float uv[2];
    std::memcpy(uv, object.Parts[0].VertexBuffer->Data() + 24, sizeof uv);
    // Vertex 0 started with 7, so finding 0.5 shows that the writer handled the short buffer
    // without giving up on it.
    EXPECT_NEAR(uv[1], 0.5f, 1e-5f);  // the vertices that are there were written
}

TEST_F(MeshDrawTest, ShadowFlattensThePlacedPartOntoTheGroundInBlack) {
    // Builds a fresh object on each call, which lets the cases below change a part's flags without
    // affecting the object examined first.
    const auto placedObject = [&] {
        Object3D object = MeshObject({TrianglePartWithNormal()});
        object.Shadow = Key("1");
        object.PositionX = Key("1");
        object.PositionY = Key("2");
        object.PositionZ = Key("3");
        return object;
    };
    Object3D object = placedObject();
    // The instance lifts the object by 5 on top of its own height of 2, so the part ends at y = 7
    // while its shadow must end at 0.
    object.PlaceAndDrawMesh(device, MatrixTranslation(0.0f, 5.0f, 0.0f), 0, 0, nullptr, false);
    const std::vector<DrawRecord> draws = DrawsOf(object.Parts[0].VertexBuffer);
    const std::vector<DrawRecord> shadows = ShadowDrawsOf(object);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(shadows.size(), 1u);
    // Transforming the origin picks out the translation of the recorded matrix.
    ExpectNear(Vec3TransformCoord({}, draws[0].World()), {1.0f, 7.0f, 3.0f});
    ExpectNear(Vec3TransformCoord({}, shadows[0].World()), {1.0f, 0.0f, 3.0f});  // whatever the height
    EXPECT_EQ(shadows[0].state.material.Diffuse, (ColorValue{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(shadows[0].RenderStateValue(RenderState::SpecularEnable), 0u);
    EXPECT_EQ(shadows[0].textureIds[0], 0u);
    EXPECT_EQ(shadows[0].primitiveCount, 1u);
    // The shadow uses a world matrix of its own; the part's placement has to be back on the device
    // when the call returns.
    EXPECT_EQ(device.GetTransform(TransformState::World), draws[0].World());

    // Either condition alone must remove the shadow while leaving the part itself drawn.
    struct Case {
        const char* name;
        uint8_t shadows, skipOnShadow;
    } without[] = {{"Shadows switch off", 0, 0}, {"part skips its shadow", 1, 1}};
    for (const Case& c : without) {
        SCOPED_TRACE(c.name);
        Shadows = c.shadows;
        Object3D other = placedObject();
        other.Parts[0].SkipOnShadow = c.skipOnShadow;
        device.ClearLog();
        other.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
        EXPECT_EQ(DrawsOf(other.Parts[0].VertexBuffer).size(), 1u);
        // Counts every draw on the device, so it would catch a shadow from a joined buffer as well
        // as one from the part's own.
        EXPECT_EQ(device.Draws().size(), 1u);
    }
}

// Parts of the pass that cast shadows are merged into one vertex and index buffer. Those flagged
// SkipOnShadow and those belonging to the other pass stay out of it.
TEST_F(MeshDrawTest, TheShadowsOfAPassAreOneDrawOfThePartsTrianglesInOrder) {
    Object3DMesh second = TrianglePartWithNormal();
    for (MeshVertex& vertex : second.Vertices) vertex.position.x += 2.0f;
    Object3DMesh unshadowed = TrianglePartWithNormal();
    unshadowed.SkipOnShadow = 1;
    Object3DMesh blended = TrianglePartWithNormal();
    blended.ColorBlend = 1;
    // The normal differs from the first part's and the positions agree, so sharing vertices has to
    // go by position alone.
    Object3DMesh samePlaces = TrianglePartWithNormal({0.0f, 1.0f, 0.0f});  // the first part's places
    Object3D object = MeshObject({TrianglePartWithNormal(), std::move(unshadowed), std::move(second), std::move(blended),
                                  std::move(samePlaces)});
    object.DrawMesh(device, MatrixIdentity(), 1, 0);
    const std::vector<DrawRecord> shadows = ShadowDrawsOf(object);
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0].primitiveCount, 3u);  // the first, third and last part
    ASSERT_EQ(object.JoinedShadows.size(), 1u);
    const JoinedShadow& joined = object.JoinedShadows[0];
    // Three joined parts bring nine vertices, and the last three coincide with the first part's,
    // leaving six. The assertion also keeps the copy below from reading beyond the buffer.
    ASSERT_EQ(joined.vertexCount, 6u);
    MeshVertex vertices[6];
    std::memcpy(vertices, joined.vertices->Data(), sizeof vertices);
    // Index 1 is the first part's second corner and index 4 the same corner of the part shifted by
    // 2, which shows that the parts follow in object order.
    ExpectNear(vertices[1].position, {0.0f, 1.0f, 0.0f});
    ExpectNear(vertices[4].position, {2.0f, 1.0f, 0.0f});
    uint16_t indices[9];
    std::memcpy(indices, joined.indices->Data(), sizeof indices);
    // The last part's vertices stand where the first part's do: it uses theirs.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 9), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 0, 1, 2}));

    // The blended pass joins its own parts; both stay for the next frames.
    device.ClearLog();
    // Pass 1 has no joined shadow yet and builds one, while pass 0 reuses the one from the earlier
    // draw. Two draws with two entries prove the reuse; rebuilding would add a third entry.
    object.DrawMesh(device, MatrixIdentity(), 1, 1);
    object.DrawMesh(device, MatrixIdentity(), 1, 0);
    EXPECT_EQ(ShadowDrawsOf(object).size(), 2u);
    EXPECT_EQ(object.JoinedShadows.size(), 2u);
    // The joined shadows own device buffers, so releasing the device objects has to drop them too.
    object.ReleaseDeviceObjects();
    EXPECT_TRUE(object.JoinedShadows.empty());
}

TEST_F(MeshDrawTest, PartsThatCannotBeJoinedCastTheirShadowsOneByOne) {
    // Each case damages the second part through a plain function pointer, which works because the
    // lambdas capture nothing. Index 3 is one past vertices 0 to 2, and 0x10001 is 65537 vertices
    // where 16-bit indices address 65536. The added vertices are copies of the first, so the raw
    // count rules the part out, not the number of distinct places.
    const struct {
        const char* name;
        void (*spoil)(Object3DMesh&);
    } cases[] = {
        {"an index past the part's vertices", [](Object3DMesh& part) { part.Indices = {0, 1, 3}; }},
        {"more vertices than 16-bit indices reach",
         [](Object3DMesh& part) { part.Vertices.resize(0x10001, part.Vertices[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object3DMesh spoilt = TrianglePartWithNormal();
        c.spoil(spoilt);
        Object3D object = MeshObject({TrianglePartWithNormal(), std::move(spoilt)});
        device.ClearLog();
        object.DrawMesh(device, MatrixIdentity(), 1, 0);
        // One unsuitable part stops the joining for the whole pass, so the sound first part casts
        // its shadow alone as well.
        EXPECT_TRUE(ShadowDrawsOf(object).empty());
        const std::vector<DrawRecord> first = DrawsOf(object.Parts[0].VertexBuffer);
        ASSERT_EQ(first.size(), 2u);  // the part and its own shadow
        // The second draw reuses the part's vertex buffer with a flattening matrix, which takes
        // the corner at height 1 down to 0.
        ExpectNear(Vec3TransformCoord({0.0f, 1.0f, 0.0f}, first[1].World()), {0.0f, 0.0f, 0.0f});
    }
}

// An .x mesh of three one-face subsets whose materials have diffuse alpha 0.5, 1.0, 1.5.
TEST_F(MeshDrawTest, XSubsetsAreDrawnInThePassesTheirAlphaAsksFor) {
    Object3D object;
    object.Kind = Object3DKind::Mesh3D;
    object.IsXFile = 1;
    object.XMesh = Mesh::Create(device, 3, 9, kMeshVertexFvf);
    ASSERT_TRUE(object.XMesh);
    for (uint32_t face = 0; face < 3; ++face) {
        // Faces share no vertices: face 2 uses 6, 7 and 8, which accounts for the nine vertices
        // created above.
        object.XMesh->SetFace(face, face * 3, face * 3 + 1, face * 3 + 2);
        // The attribute ties each face to the material of the same number.
        object.XMesh->Attributes()[face] = face;
    }
    for (float alpha : {0.5f, 1.0f, 1.5f}) {
        Material material;
        material.Diffuse = {1.0f, 1.0f, 1.0f, alpha};
        object.XMaterials.push_back(material);
        // A null entry keeps the texture list as long as the material list for subsets without a
        // texture.
        object.XTextures.push_back(nullptr);
    }
    object.XMaterialCount = 3;

    // Pass 0 takes alpha 1 and above, pass 1 takes whatever differs from 1. Alpha 1.5 meets both
    // rules and is drawn twice, 0.5 only in pass 1 and 1.0 only in pass 0. Transparency changes
    // the blending, not the choice of subsets.
    struct Case {
        uint8_t pass, transparency;
        std::vector<float> alphas;
        uint32_t blending;
    } cases[] = {{0, 1, {1.0f, 1.5f}, 0}, {1, 1, {0.5f, 1.5f}, 1}, {1, 0, {0.5f, 1.5f}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pass " << int(c.pass) << " transparency " << int(c.transparency));
        Transparency = c.transparency;
        device.ClearLog();
        object.DrawMesh(device, MatrixIdentity(), 0, c.pass);
        std::vector<float> drawn;
        for (const DrawRecord& draw : device.Draws()) {
            drawn.push_back(draw.state.material.Diffuse.a);
            EXPECT_EQ(draw.RenderStateValue(RenderState::AlphaBlendEnable), c.blending);
        }
        EXPECT_EQ(drawn, c.alphas);
        // Blending must be off again after the call, even when the pass had switched it on.
        EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    }

    // Shadow: every subset again, flattened.
    device.ClearLog();
    // Pass 0 draws two of the subsets and then shadows for all three, five draws together. The
    // shadows do not follow the alpha rule: the subset with alpha 0.5 casts one here too.
    object.DrawMesh(device, MatrixIdentity(), 1, 0);
    ASSERT_EQ(device.Draws().size(), 5u);
    // A zero in the matrix's Y scale is what flattens the subset; the shadows start after the two
    // ordinary draws.
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(device.Draws()[i].World().m[1][1], 0.0f);

    // A mesh that did not load draws nothing, nor a shadow.
    object.XMesh.reset();
    // Materials and their count stay set, so the missing mesh itself has to be noticed.
    device.ClearLog();
    object.DrawMesh(device, MatrixIdentity(), 1, 0);
    EXPECT_TRUE(device.Draws().empty());
}

// Unlike parts, a shape has no pass of its own and is drawn with its shadow in both.
TEST_F(MeshDrawTest, ShapeTakesItsColourFromItsKeysOrTheRemoteRecordInBothPasses) {
    Object3D object = ShapeObject();
    ASSERT_TRUE(object.ShapeMesh);
    object.ColorR = Key("0.25");
    object.ColorG = Key("0.5");
    object.ColorB = Key("0.75");
    object.Shadow = Key("1");
    for (uint8_t pass : {uint8_t{0}, uint8_t{1}}) {
        device.ClearLog();
        object.PlaceAndDrawShape(device, MatrixIdentity(), pass, 0, nullptr, false);
        ASSERT_EQ(device.Draws().size(), 2u) << "pass " << int(pass);  // the shape and its shadow
        EXPECT_EQ(device.Draws()[0].state.material.Diffuse, (ColorValue{0.25f, 0.5f, 0.75f, 1.0f}));
        EXPECT_EQ(device.Draws()[0].state.material.Ambient, (ColorValue{0.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(device.Draws()[0].state.material.Power, 40.0f);
        EXPECT_EQ(device.Draws()[1].state.material.Diffuse, (ColorValue{0.0f, 0.0f, 0.0f, 1.0f}));
    }
    // A remote record replaces the object's keys: red wins over the keyed colour, and its shadow
    // value 0 wins over the Shadow key of 1.
    PartState remote;
    remote.shadow = 0;
    remote.colour[0] = 1.0f;
    remote.colour[1] = 0.0f;
    remote.colour[2] = 0.0f;
    device.ClearLog();
    object.PlaceAndDrawShape(device, MatrixIdentity(), 0, 0, &remote, false);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].state.material.Diffuse, (ColorValue{1.0f, 0.0f, 0.0f, 1.0f}));
}

}  // namespace
