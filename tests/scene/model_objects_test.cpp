// Models with their 3D objects: made while the model file is read, placed and numbered in
// load order, given the model's skip-render lists, and given device resources in balance;
// the shipped trainer and glider with every object they list.

#include "expr/globals.h"
#include "input/control_channels.h"
#include "model/model.h"
#include "platform/render/recording_device.h"
#include "scene/object3d.h"
#include "scene/object3d_maker.h"
#include "tests/scene/scene_test_support.h"

#include <cmath>

namespace {

// Models make their objects through the global MakeObject3D and number them through a global
// registry, so the fixture sets both before a test and clears them after it.
class ModelObjectsTest : public SceneTest {
protected:
    // The registry is emptied so that numbering starts at 0 whatever ran before.
    void SetUp() override {
        SceneTest::SetUp();
        RegisterControlChannels();
        ResetObject3DRegistry();
        InstallObject3DMaker();
    }
    // These globals outlive the test. A RecordingState left at 2 by the playback check would make
    // later tests map objects instead of numbering them.
    void TearDown() override {
        MakeObject3D = nullptr;
        ResetObject3DRegistry();
        RecordingState = 0;
        SceneTest::TearDown();
    }
    // The cache is flushed because the file may have been written a moment ago, and text cached
    // under the same path would be read in its place.
    std::unique_ptr<Model> Read(const std::string& path) {
        FlushProfileCache();
        auto model = std::make_unique<Model>(path, "MAINMODEL");
        model->ReadFile();
        return model;
    }
    // The model holds its objects by a base type. The cast is valid because the installed maker
    // makes Object3D; the range check of at() turns a bad index into an exception.
    static const Object3D& ObjectOf(const Model& model, size_t i) {
        return static_cast<const Object3D&>(*model.Objects3D.at(i));
    }
};

// RecordNumber runs on from one model to the next, while IndexInModel starts again in each: D, the
// first object of the second file, has number 3 and place 0.
TEST_F(ModelObjectsTest, ObjectsAreNumberedInLoadOrderAndPlacedInTheirModel) {
    std::string first = folder.Write("first.3dm", "[3DObjects]\nA\nB\nC\n[A]\nType=Box\n[B]\nType=Sphere\n[C]\nType=Torus\n");
    std::string second = folder.Write("second.3dm", "[3DObjects]\nD\nE\n[D]\nType=Teapot\n[E]\nType=Box\n");
    auto a = Read(first);
    auto b = Read(second);
    ASSERT_EQ(a->Objects3D.size(), 3u);
    ASSERT_EQ(b->Objects3D.size(), 2u);
    EXPECT_EQ(a->Object3DSections, (std::vector<std::string>{"A", "B", "C"}));
    const int32_t numbers[] = {0, 1, 2, 3, 4};
    const int32_t places[] = {0, 1, 2, 0, 1};
    for (size_t i = 0; i < 5; ++i) {
        // The first three turns take A to C from the first model, and the last two take D and E
        // from the second, so i = 3 reads object 0 of b.
        const Object3D& object = i < 3 ? ObjectOf(*a, i) : ObjectOf(*b, i - 3);
        EXPECT_EQ(object.RecordNumber, numbers[i]);
        EXPECT_EQ(object.IndexInModel, places[i]);
        EXPECT_EQ(object.dataFilePath, i < 3 ? first : second);
    }
    EXPECT_EQ(ObjectOf(*a, 2).Kind, Object3DKind::Torus);

    // During playback the registry maps the numbers to the objects instead.
    ResetObject3DRegistry();
    RecordingState = 2;
    // With the registry reset, the two objects of this file get numbers 0 and 1. Number 2 belongs
    // to no object and must give null rather than fail.
    auto c = Read(second);
    EXPECT_EQ(RecordedObject3D(1), c->Objects3D[1].get());
    EXPECT_EQ(RecordedObject3D(2), nullptr);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ModelObjectsTest, ObjectsSeeTheModelsNamesAndSkipLists) {
    folder.Write("parts.3df", Write3df({{TrianglePart("Canopy"), TrianglePart("Wing")}}));
    std::string path = folder.Write(
        "m.3dm",
        "[UserVariables]\nFlap\n[Flap]\nInitialValue=3\nValue=Flap\n[SkipRenderOnZoom]\nCanopy\n"
        "[SkipRenderOnLowFrames]\nWing\n[3DObjects]\nBody\n[Body]\nMeshFile=parts.3df\nRotationX=Flap*_Throttle\n"
        "[Colliders]\nNose\n");
    // The body's rotation uses the model's own variable Flap. A clean read, with no message, shows
    // that the name was known by the time the object's expressions were made.
    auto model = Read(path);
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages()[0].text;
    ASSERT_EQ(model->Objects3D.size(), 1u);
    const Object3D& body = ObjectOf(*model, 0);
    ASSERT_EQ(body.Parts.size(), 2u);
    // The flags come from the model's sections, matched by part name: Canopy is part 0 and Wing is
    // part 1, in file order.
    EXPECT_EQ(body.Parts[0].SkipOnZoom, 1);
    EXPECT_EQ(body.Parts[0].SkipOnLowFrames, 0);
    EXPECT_EQ(body.Parts[1].SkipOnLowFrames, 1);
}

// The section names are kept by the model itself, so they are there even when nothing can make
// objects from them, and no record number is used up.
TEST_F(ModelObjectsTest, WithoutAMakerOnlyTheSectionsAreKept) {
    MakeObject3D = nullptr;
    auto model = Read(folder.Write("m.3dm", "[3DObjects]\nA\nB\n"));
    EXPECT_TRUE(model->Objects3D.empty());
    EXPECT_EQ(model->Object3DSections.size(), 2u);
    EXPECT_EQ(Object3DRegistry.Count, 0);
}

TEST_F(ModelObjectsTest, ShippedModelsLoadEveryObjectAndBalanceTheirResources) {
    std::string previousFolder = ProgramFolder;
    // The samples are found through the program folder, so it points at the source tree's data
    // here and is put back at the end.
    SetProgramFolder(std::string(VL_SOURCE_DIR) + "/data");
    struct Expected {
        const char* file;
        std::vector<int32_t> kinds;
    };
    using K = std::vector<int32_t>;
    const Expected samples[] = {
        {"trainer.3dm", K{0, 0, 3, 3}},
        {"glider.3dm", K{0, 0, 11, 3, 3}},
    };
    RecordingDevice device;
    for (const Expected& sample : samples) {
        SCOPED_TRACE(sample.file);
        auto model = Read(ProgramFolder + "/MODELS/" + sample.file);
        for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
        ASSERT_EQ(model->Objects3D.size(), sample.kinds.size());
        for (size_t i = 0; i < sample.kinds.size(); ++i) EXPECT_EQ(ObjectOf(*model, i).Kind, sample.kinds[i]) << i;
        EXPECT_GE(ObjectOf(*model, 0).Parts.size(), 5u);
        // The second round shows that a release leaves the objects able to be created again, as
        // after a device reset.
        for (int cycle = 0; cycle < 2; ++cycle) {
            EXPECT_EQ(model->CreateDeviceObjects(device), 0);
            for (size_t i = 0; i < sample.kinds.size(); ++i) {
                const Object3D& object = ObjectOf(*model, i);
                if (IsShapeKind(object.Kind)) {
                    EXPECT_TRUE(object.ShapeMesh) << i;
                }
                if (IsGridKind(object.Kind)) {
                    EXPECT_TRUE(object.GridTexture) << i;
                }
                if (object.IsXFile) {
                    EXPECT_TRUE(object.XMesh) << i;
                }
                for (const Object3DMesh& part : object.Parts) {
                    EXPECT_TRUE(part.VertexBuffer && part.IndexBuffer);
                    // Checked both ways: a textured part must have its texture, and an untextured
                    // one must hold none.
                    EXPECT_EQ(static_cast<bool>(part.Texture), part.HasTexture != 0);
                }
            }
            // Without this, the zero after the release would also pass if nothing had been
            // created.
            EXPECT_GT(device.Resources().LiveTotal(), 0u);
            EXPECT_EQ(model->ReleaseDeviceObjects(), 0);
            EXPECT_EQ(device.Resources().LiveTotal(), 0u);
        }
        for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
        // Every expression of the objects evaluates to a finite number.
        for (size_t i = 0; i < sample.kinds.size(); ++i) {
            // Dividing by zero or a bad function argument in a shipped expression would show here
            // as infinity or NaN.
            const Object3D& object = ObjectOf(*model, i);
            for (const auto* line : {&object.Condition, &object.Shadow, &object.PositionX, &object.PositionY,
                                     &object.PositionZ, &object.RotationX, &object.RotationY, &object.RotationZ,
                                     &object.ScaleX, &object.ScaleY, &object.ScaleZ})
                EXPECT_TRUE(std::isfinite((*line)->Evaluate()));
        }
        model.reset();
    }
    SetProgramFolder(previousFolder);
}

}  // namespace
