// The scene's mesh batch: the opaque pass of several placements of one mesh drawn part by
// part, then the shadows; blended passes, single placements and objects that draw at once
// keep the order of drawing at once.

#include "tests/scene/object3d_draw_fixture.h"

#include <utility>

namespace {

class MeshBatchTest : public Object3DDrawTest {
protected:
    // A mesh of two one-triangle parts that casts a shadow.
    Object3D TwoPartMesh() {
        Object3D object = MeshObject({TrianglePartWithNormal(), TrianglePartWithNormal()});
        object.Shadow = Key("1");
        return object;
    }
    // Each draw as (what it drew, the x of its world origin): "p0"/"p1" a part of the
    // object, "s" its shadow, "x" anything else.
    std::vector<std::pair<std::string, float>> DrawOrder(const Object3D& object) const {
        std::vector<std::pair<std::string, float>> order;
        for (const DrawRecord& draw : device.Draws()) {
            std::string what = "x";
            for (size_t i = 0; i < object.Parts.size(); ++i)
                if (draw.vertexBufferId == object.Parts[i].VertexBuffer->Id()) what = "p" + std::to_string(i);
            for (const JoinedShadow& joined : object.JoinedShadows)
                if (joined.vertices && draw.vertexBufferId == joined.vertices->Id()) what = "s";
            order.emplace_back(what, Vec3TransformCoord({}, draw.World()).x);
        }
        return order;
    }
    using Order = std::vector<std::pair<std::string, float>>;
};

TEST_F(MeshBatchTest, PlacementsOfOneMeshAreDrawnPartByPartThenTheirShadows) {
    Object3D object = TwoPartMesh();
    object.LightingFactor = Key("0.5");
    scene->meshBatch.Open();
    for (float x : {1.0f, 2.0f, 3.0f})
        object.PlaceAndDrawMesh(device, MatrixTranslation(x, 0.0f, 0.0f), 0, 0, nullptr, false);
    EXPECT_TRUE(device.Draws().empty()) << "kept until the batch is drawn";
    scene->meshBatch.Close(device);
    EXPECT_EQ(DrawOrder(object), (Order{{"p0", 1.0f}, {"p0", 2.0f}, {"p0", 3.0f}, {"p1", 1.0f}, {"p1", 2.0f},
                                        {"p1", 3.0f}, {"s", 1.0f}, {"s", 2.0f}, {"s", 3.0f}}));
    // Each draw with what its own placement gave.
    EXPECT_FLOAT_EQ(device.Draws()[0].state.material.Diffuse.r, 0.5f);

    // Closed, the batch keeps nothing: the next placement draws at once.
    device.ClearLog();
    object.PlaceAndDrawMesh(device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_EQ(DrawOrder(object), (Order{{"p0", 0.0f}, {"p1", 0.0f}, {"s", 0.0f}}));
}

TEST_F(MeshBatchTest, OnePlacementIsDrawnAsAtOnce) {
    Object3D object = TwoPartMesh();
    object.PlaceAndDrawMesh(device, MatrixTranslation(4.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    const std::vector<DrawRecord> atOnce = device.Draws();
    device.ClearLog();
    scene->meshBatch.Open();
    object.PlaceAndDrawMesh(device, MatrixTranslation(4.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    scene->meshBatch.Close(device);
    const std::vector<DrawRecord>& batched = device.Draws();
    ASSERT_EQ(batched.size(), atOnce.size());
    for (size_t i = 0; i < batched.size(); ++i) {
        EXPECT_EQ(batched[i].vertexBufferId, atOnce[i].vertexBufferId) << i;
        EXPECT_EQ(batched[i].World(), atOnce[i].World()) << i;
        EXPECT_EQ(batched[i].state.material.Diffuse, atOnce[i].state.material.Diffuse) << i;
        EXPECT_EQ(batched[i].textureIds, atOnce[i].textureIds) << i;
        EXPECT_EQ(batched[i].RenderStateValue(RenderState::FogEnable), atOnce[i].RenderStateValue(RenderState::FogEnable))
            << i;
    }
}

TEST_F(MeshBatchTest, TheBlendedPassAndWhatDrawsAtOnceKeepTheirOrder) {
    Object3D mesh = TwoPartMesh();
    mesh.Parts[1].ColorBlend = 1;
    Object3D shape = ShapeObject();
    scene->meshBatch.Open();
    mesh.PlaceAndDrawMesh(device, MatrixTranslation(1.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    mesh.PlaceAndDrawMesh(device, MatrixTranslation(2.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    // A shape draws at once, after what the batch kept before it.
    shape.PlaceAndDrawShape(device, MatrixTranslation(0.5f, 0.0f, 0.0f), 0, 0, nullptr, false);
    mesh.PlaceAndDrawMesh(device, MatrixTranslation(3.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    // The blended pass is never kept.
    mesh.PlaceAndDrawMesh(device, MatrixTranslation(5.0f, 0.0f, 0.0f), 1, 0, nullptr, false);
    scene->meshBatch.Close(device);
    EXPECT_EQ(DrawOrder(mesh), (Order{{"p0", 1.0f}, {"p0", 2.0f}, {"s", 1.0f}, {"s", 2.0f}, {"x", 0.5f},
                                      {"p1", 5.0f}, {"s", 5.0f}, {"p0", 3.0f}, {"s", 3.0f}}));
}

TEST_F(MeshBatchTest, ObjectsAreDrawnInTheOrderTheyWereFirstKept) {
    Object3D first = TwoPartMesh();
    Object3D second = TwoPartMesh();
    scene->meshBatch.Open();
    first.PlaceAndDrawMesh(device, MatrixTranslation(1.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    second.PlaceAndDrawMesh(device, MatrixTranslation(2.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    first.PlaceAndDrawMesh(device, MatrixTranslation(3.0f, 0.0f, 0.0f), 0, 0, nullptr, false);
    scene->meshBatch.Close(device);
    const Order drawn = DrawOrder(first);
    EXPECT_EQ(drawn, (Order{{"p0", 1.0f}, {"p0", 3.0f}, {"p1", 1.0f}, {"p1", 3.0f}, {"s", 1.0f}, {"s", 3.0f},
                            {"x", 2.0f}, {"x", 2.0f}, {"x", 2.0f}}));
}

}  // namespace
