// Reading 3D objects: kinds, every key with its default, the fixed-value conversions, the
// mesh-file choice between .3df and .x, and the grids built at load.

#include "expr/globals.h"
#include "scene/object3d.h"
#include "tests/scene/scene_test_support.h"

#include <cmath>

namespace {

class Object3DKeysTest : public SceneTest {
protected:
    // An object read from a model file holding one section [Obj] with the given lines.
    Object3D Read(const std::string& lines, const SkipRenderLists* owner = nullptr) {
        std::string path = folder.Write("model.3dm", "[Obj]\n" + lines);
        // Read writes to the same path again and again, so the cached text of an earlier call has
        // to be dropped before the object reads its keys.
        FlushProfileCache();
        return Object3D("Obj", path, owner);
    }
    // A line that was not made gives NaN, which is equal to nothing, so a missing expression fails
    // the comparison instead of dereferencing null.
    static double Value(const std::unique_ptr<MathLine>& line) { return line ? line->Evaluate() : NAN; }
};

// Unknown, empty and differently cased texts fall back to 0, the mesh kind: "BackGround" is 4, but
// "Background" with a small g is 0.
TEST(Object3DKind, TypeTextsAreComparedExactly) {
    const std::pair<const char*, int32_t> cases[] = {
        {"3DMesh", 0},        {"", 0},           {"billboard", 0},   {"BOX", 0},          {"Billboard", 1},
        {"Billboard3D", 2},   {"BillboardStatic", 3}, {"BackGround", 4}, {"Background", 0}, {"ForeGround", 5},
        {"Box", 6},           {"Cylinder", 7},   {"Polygon", 8},     {"Sphere", 9},       {"Teapot", 10},
        {"Text", 11},         {"Torus", 12},     {"Torus2", 0},
    };
    for (const auto& [type, kind] : cases) EXPECT_EQ(Object3DKindFromType(type), kind) << type;
    // Built without a section, the object has no type text to convert, so the fallback to a mesh
    // does not apply.
    EXPECT_EQ(Object3D().Kind, Object3DKind::NotLoaded);
}

TEST_F(Object3DKeysTest, EmptySectionIsAMeshOfTheDefaultFile) {
    Object3D object = Read("");
    EXPECT_EQ(object.Kind, Object3DKind::Mesh3D);
    EXPECT_EQ(object.sectionName, "Obj");
    // Compares the last 11 characters, the length of default.3df, and so leaves the folder in
    // front open.
    EXPECT_EQ(object.MeshPath.substr(object.MeshPath.size() - 11), "default.3df");
    EXPECT_EQ(object.IsXFile, 0);
    EXPECT_TRUE(object.Parts.empty());
    // With no mesh read the bounds keep their inverted start values, chosen so that the first
    // point taken in by minimum and maximum replaces both.
    EXPECT_EQ(object.BoundsMin.x, 1.0e38f);
    EXPECT_EQ(object.BoundsMax.z, -1.0e38f);
    // The message says that the default was taken: the model file names no mesh.
    ASSERT_EQ(messages.Count(), 1u);
    const std::string said = messages.Messages()[0].text;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. The folders listed after the model's own are left open.
    EXPECT_EQ(said.rfind("3D MeshFile default.3df not found; looked for in:\n" + folder.Path() + "\n", 0), 0u) << said;
    const std::string why = "\n(the default mesh default.3df: [Obj] has no MeshFile key)";
    EXPECT_EQ(said.substr(said.size() - why.size()), why) << said;
    EXPECT_EQ(Value(object.LightingFactor), 1.0);
    EXPECT_EQ(Value(object.Condition), 1.0);
    EXPECT_EQ(Value(object.Shadow), 0.0);
    // The loop goes over addresses because the lines are held by unique_ptr, which cannot be
    // copied into a list.
    for (auto* line : {&object.PositionX, &object.PositionY, &object.PositionZ, &object.RotationX, &object.RotationY,
                       &object.RotationZ})
        EXPECT_EQ(Value(*line), 0.0);
    for (auto* line : {&object.ScaleX, &object.ScaleY, &object.ScaleZ}) EXPECT_EQ(Value(*line), 1.0);
    // A mesh gets no colour expression of its own; its parts carry their colours.
    EXPECT_FALSE(object.ColorR);
}

// A mesh file that cannot be read is said naming the model file's line that asks for it; one
// that is not found, by the name the line gives and the folders it was looked for in.
TEST_F(Object3DKeysTest, AMeshThatCannotBeReadIsSaidWithTheLineThatNamesIt) {
    // Five bytes, so the file is found but ends before a whole header. This separates the damaged
    // message from the not-found one.
    folder.Write("bad.3df", "short");
    // The expected text lists the folders in order: the model's own first, then ModelsFolder,
    // MeshesFolder and ProgramFolder.
    const struct {
        const char* meshFile;
        std::string said;
    } cases[] = {
        {"nothere.3df", "3D MeshFile nothere.3df not found; looked for in:\n" + folder.Path() + "\n" + ModelsFolder +
                            "\n" + MeshesFolder + "\n" + ProgramFolder},
        {"bad.3df", "3D MeshFile " + folder.File("bad.3df") + " is damaged: shorter than its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meshFile);
        messages.Clear();
        Object3D object = Read(std::string("Shadow=1\nMeshFile=") + c.meshFile + "\n");
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages()[0].text,
                  c.said + "\nFile: " + folder.File("model.3dm") + ", line 3 ([Obj] MeshFile)");
        EXPECT_EQ(messages.Messages()[0].title, "Model Definition Error");
    }
}

TEST_F(Object3DKeysTest, DefaultsOfGridsAndShapes) {
    Object3D grid = Read("Type=Billboard\n");
    EXPECT_EQ(grid.TransparencyMode, GridTransparency::Black);
    EXPECT_EQ(grid.MapPath.substr(grid.MapPath.size() - 11), "bground.bmp");
    EXPECT_EQ(grid.RepeatX, 1.0);
    EXPECT_EQ(grid.RepeatY, 1.0);
    EXPECT_EQ(grid.MeshXRes, 1);
    EXPECT_EQ(grid.MeshYRes, 1);
    EXPECT_EQ(grid.DoubleSided, 0);
    // One cell has (1 + 1) * (1 + 1) = 4 corners and two triangles, hence 6 indices.
    EXPECT_EQ(grid.GridVertexCount, 4);
    EXPECT_EQ(grid.GridIndexCount, 6);
    // Grids leave the lighting and colour expressions null, so code that handles several kinds has
    // to test them before evaluating.
    EXPECT_FALSE(grid.LightingFactor);
    EXPECT_FALSE(grid.ColorG);
    EXPECT_EQ(Value(grid.ScaleY), 1.0);

    Object3D cylinder = Read("Type=Cylinder\n");
    EXPECT_EQ(cylinder.Radius1, 1.0);
    EXPECT_EQ(cylinder.Radius2, 1.0);
    // Slices and Stacks are kept as fractional numbers, unlike PolygonSides, TorusSides and Rings,
    // which become whole numbers on reading.
    EXPECT_EQ(cylinder.Slices, 8.0);
    EXPECT_EQ(cylinder.Stacks, 8.0);
    EXPECT_EQ(Value(cylinder.ColorR), 1.0);
    EXPECT_EQ(Value(cylinder.ColorB), 1.0);
    EXPECT_EQ(Read("Type=Polygon\n").PolygonSides, 6);
    Object3D torus = Read("Type=Torus\n");
    EXPECT_EQ(torus.TorusSides, 8);
    EXPECT_EQ(torus.Rings, 8);
    Object3D text = Read("Type=Text\n");
    EXPECT_EQ(text.Text, "Volantis");
    EXPECT_EQ(text.Font, "MS Sans Serif");
    // Missing keys of grids and shapes are filled in silently, unlike a mesh whose default file is
    // not found.
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(Object3DKeysTest, KeysAreReadByKind) {
    // The last line of the section mixes in keys that a torus does not use. The mesh never.3df is
    // not written, so an attempt to load it would show up as a message.
    Object3D object = Read(
        "Type=Torus\nRadius1=0.25\nRadius2=2.5\nSides=7.7\nRings=5.5\nColorR=0.5\nColorG=2*0.25\nColorB=0\n"
        "Condition=0\nShadow=1\nPositionX=2*3\nPositionY=-1\nPositionZ=4\nRotationX=10\nRotationY=90\n"
        "RotationZ=-45\nScaleX=2\nScaleY=3\nScaleZ=4\nMeshFile=never.3df\nLightingFactor=0.5\nMapFile=x.bmp\n");
    EXPECT_EQ(object.Kind, Object3DKind::Torus);
    EXPECT_EQ(object.Radius1, 0.25);
    EXPECT_EQ(object.Radius2, 2.5);
    // The fraction is cut off, not rounded: 7.7 gives 7 and 5.5 gives 5.
    EXPECT_EQ(object.TorusSides, 7);
    EXPECT_EQ(object.Rings, 5);
    // The value is an expression, so 2*0.25 is worked out to 0.5.
    EXPECT_EQ(Value(object.ColorG), 0.5);
    EXPECT_EQ(Value(object.ColorB), 0.0);
    EXPECT_EQ(Value(object.Condition), 0.0);
    EXPECT_EQ(Value(object.Shadow), 1.0);
    EXPECT_EQ(Value(object.PositionX), 6.0);
    EXPECT_EQ(Value(object.RotationY), 90.0);  // degrees, turned into radians when placed
    EXPECT_EQ(Value(object.RotationZ), -45.0);
    EXPECT_EQ(Value(object.ScaleZ), 4.0);
    // Keys of other kinds are not read.
    EXPECT_EQ(object.MeshPath, "");
    EXPECT_EQ(object.MapPath, "");
    EXPECT_FALSE(object.LightingFactor);
    EXPECT_TRUE(messages.Messages().empty());

    Object3D text = Read("Type=Text\nText=Hello plane\nFont=DejaVu Sans\n");
    EXPECT_EQ(text.Text, "Hello plane");
    EXPECT_EQ(text.Font, "DejaVu Sans");
    EXPECT_EQ(Read("Type=Polygon\nSides=6.9\n").PolygonSides, 6);
    Object3D sphere = Read("Type=Sphere\nSlices=8.9\nStacks=3.2\n");
    EXPECT_EQ(sphere.Slices, 8.9);  // truncated when the shape is made
    // A value beyond the int32_t range is held at its limit and nan becomes 0. A plain cast to
    // int32_t would be undefined for both.
    EXPECT_EQ(Read("Type=Torus\nRings=1e99\nSides=nan\n").Rings, INT32_MAX);
    EXPECT_EQ(Read("Type=Torus\nRings=1e99\nSides=nan\n").TorusSides, 0);
}

TEST_F(Object3DKeysTest, GridKeyConversions) {
    // The number is cut to a whole one and held between 1 and 20: 7.9 gives 7, 25 gives 20, and 0,
    // -3 and the text abc give 1. The last value does not fit an int32_t, so it would show a
    // conversion that wrapped before the limit was applied.
    const std::pair<const char*, int32_t> resolutions[] = {
        {"25", 20}, {"20", 20}, {"7.9", 7}, {"1.0", 1}, {"0", 1}, {"-3", 1}, {"abc", 1}, {"99999999999", 20}};
    for (const auto& [text, expected] : resolutions) {
        Object3D object = Read(std::string("Type=BackGround\nMeshXRes=") + text + "\nMeshYRes=" + text + "\n");
        EXPECT_EQ(object.MeshXRes, expected) << text;
        EXPECT_EQ(object.MeshYRes, expected) << text;
        // A row of n cells has n + 1 corners: 7 gives 64 vertices and 20 gives 441.
        EXPECT_EQ(object.GridVertexCount, (expected + 1) * (expected + 1));
    }
    // The flag is set from 1 upwards and stored as 1, also for 2. A half, a negative number and a
    // word leave it 0.
    const std::pair<const char*, uint8_t> doubleSided[] = {{"0.5", 0}, {"1", 1}, {"2", 1}, {"-1", 0}, {"on", 0}};
    for (const auto& [text, expected] : doubleSided)
        EXPECT_EQ(Read(std::string("Type=ForeGround\nDoubleSided=") + text + "\n").DoubleSided, expected) << text;
    // The texts are compared with their case, and an unknown one gives 0, so "notransparency" ends
    // up as BlackTransparency and not as 3.
    const std::pair<const char*, int32_t> modes[] = {{"BlackTransparency", 0}, {"WhiteTransparency", 1},
                                                     {"3DTransparency", 2},    {"NoTransparency", 3},
                                                     {"notransparency", 0},    {"anything", 0}};
    for (const auto& [text, expected] : modes)
        EXPECT_EQ(Read(std::string("Type=Billboard3D\nTransparencyMode=") + text + "\n").TransparencyMode, expected)
            << text;
    Object3D repeats = Read("Type=BillboardStatic\nRepeatX=2\nRepeatY=0.5\nMapFile=Pictures\\Logo.bmp\n");
    EXPECT_EQ(repeats.RepeatX, 2.0);
    EXPECT_EQ(repeats.RepeatY, 0.5);
    // The backslash of the key has become a forward slash; the last 17 characters are the whole
    // relative path.
    EXPECT_EQ(repeats.MapPath.substr(repeats.MapPath.size() - 17), "Pictures/Logo.bmp");
}

TEST_F(Object3DKeysTest, MeshFileExtensionChoosesTheReader) {
    // Just the endings .3DF and .3df choose the .3df reader. A mixed-case .3Df, a name without an
    // ending and a .3df inside a folder name go to the other one.
    const std::pair<const char*, uint8_t> cases[] = {{"a.3DF", 0}, {"a.3df", 0}, {"a.x", 1},     {"a.X", 1},
                                                     {"a.3Df", 1}, {"noext", 1}, {"dir.3df/b", 1}};
    for (const auto& [name, isX] : cases) {
        messages.Clear();
        Object3D object = Read(std::string("MeshFile=") + name + "\n");
        EXPECT_EQ(object.IsXFile, isX) << name;
        // A .3df file is imported at load (here: reported missing); an .x file waits for the device.
        EXPECT_EQ(messages.Count(), isX ? 0u : 1u) << name;
    }
}

TEST_F(Object3DKeysTest, MeshPartsAreTakenOverWithTheirBounds) {
    // The two boxes are set by hand so that neither contains the other, which makes both parts
    // contribute to the object's bounds.
    Mesh3dfPart first = TrianglePart("First");
    first.boundsMin = {0, 0, 0};
    first.boundsMax = {1, 1, 1};
    Mesh3dfPart second = TrianglePart("Second");
    second.boundsMin = {-1, 2, 0};
    second.boundsMax = {0, 3, 1};
    folder.Write("two.3df", Write3df({{first, second, PlainMaterial(0, 255, 0, 0)}}));
    std::vector<std::string> zoom = {"Second"};
    SkipRenderLists owner;
    // The list is held by pointer, so zoom has to live until the object has been read. List 4 is
    // the one that sets SkipOnZoom, by the part's name.
    owner.lists[4] = &zoom;
    Object3D object = Read("MeshFile=two.3df\n", &owner);
    EXPECT_EQ(object.MeshPath, folder.File("two.3df"));
    ASSERT_EQ(object.Parts.size(), 2u);
    // The union of the boxes: x reaches down to -1 from the second part, y starts at 0 from the
    // first and ends at 3 from the second.
    EXPECT_EQ(object.BoundsMin, (Vector3{-1, 0, 0}));
    EXPECT_EQ(object.BoundsMax, (Vector3{1, 3, 1}));
    // The colour comes from the material written to the file, where 255 stands for full strength
    // and is turned into 1.0.
    EXPECT_EQ(object.Parts[0].Color, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(object.Parts[0].SkipOnZoom, 0);
    EXPECT_EQ(object.Parts[1].SkipOnZoom, 1);
    EXPECT_EQ(object.Parts[1].VertexCount, 3u);
    EXPECT_EQ(object.Parts[1].dataFilePath, folder.File("two.3df"));
    // The table is left empty for the next import.
    EXPECT_EQ(MeshPartTable.Count, 0);
    // A count of 0 would not reveal an entry that is still held, so the places are looked at as
    // well.
    for (const auto& entry : MeshPartTable.Parts) EXPECT_FALSE(entry);
}

TEST_F(Object3DKeysTest, GridLayouts) {
    // Two cells by one give 3 * 2 = 6 vertices and 2 * 6 = 12 indices.
    Object3D grid = Read("Type=Billboard\nMeshXRes=2\nMeshYRes=1\n");
    ASSERT_EQ(grid.GridVertexCount, 6);
    ASSERT_EQ(grid.GridIndexCount, 12);
    // Vertices are numbered by rows from the bottom: 0, 1, 2 below and 3, 4, 5 above. The first
    // cell has the corners 0, 1, 3 and 4, split into the triangles 0-3-4 and 4-1-0.
    EXPECT_EQ(std::vector<uint16_t>(grid.GridIndices.begin(), grid.GridIndices.begin() + 6),
              (std::vector<uint16_t>{0, 3, 4, 4, 1, 0}));
    // A Billboard stands on its anchor: x runs from -1 to 1 and y from 0 to 2.
    EXPECT_EQ(grid.GridVertices[0].position, (Vector3{-1, 0, 0}));
    EXPECT_EQ(grid.GridVertices[5].position, (Vector3{1, 2, 0}));
    EXPECT_EQ(grid.GridVertices[4].diffuse, 0xFFFFFFFFu);
    // v is 0 at the top edge and 1 at the bottom; u grows to the right.
    EXPECT_FLOAT_EQ(grid.GridVertices[0].v, 1.0f);
    EXPECT_FLOAT_EQ(grid.GridVertices[3].v, 0.0f);
    EXPECT_FLOAT_EQ(grid.GridVertices[1].u, 0.5f);
    EXPECT_EQ(grid.BoundsMin, (Vector3{-1, 0, 0}));
    EXPECT_EQ(grid.BoundsMax, (Vector3{1, 2, 0}));

    Object3D both = Read("Type=BackGround\nMeshXRes=2\nMeshYRes=1\nDoubleSided=1\n");
    // A double-sided grid has the indices twice, 12 for the front and then 12 for the back.
    ASSERT_EQ(both.GridIndexCount, 24);
    // The back repeats the front's triangles with two corners exchanged: 0-3-4 becomes 0-4-3 and
    // 4-1-0 becomes 4-0-1. This reverses the winding, so they face the other way.
    EXPECT_EQ(std::vector<uint16_t>(both.GridIndices.begin() + 12, both.GridIndices.begin() + 18),
              (std::vector<uint16_t>{0, 4, 3, 4, 0, 1}));

    Object3D centred = Read("Type=Billboard3D\n");
    // A Billboard3D has its anchor in the middle, with both axes running from -1 to 1.
    EXPECT_EQ(centred.GridVertices[0].position, (Vector3{-1, -1, 0}));
    EXPECT_EQ(centred.GridVertices[3].position, (Vector3{1, 1, 0}));

    Object3D corner = Read("Type=BillboardStatic\nRepeatX=2\nMeshXRes=4\n");
    // A BillboardStatic starts at its corner and is 1 wide. Four cells make vertex 4 the right end
    // of the bottom row, where RepeatX 2 brings u to 2; vertex 2, halfway along, has u 1.
    EXPECT_EQ(corner.GridVertices[0].position, (Vector3{0, 0, 0}));
    EXPECT_FLOAT_EQ(corner.GridVertices[4].position.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.GridVertices[4].u, 2.0f);
    EXPECT_FLOAT_EQ(corner.GridVertices[2].u, 1.0f);

    Object3D largest = Read("Type=ForeGround\nMeshXRes=20\nMeshYRes=20\nDoubleSided=1\n");
    // The largest resolution fills the limits exactly: 21 * 21 = 441 vertices and 20 * 20 * 6 * 2
    // = 4800 indices. A higher resolution limit would need larger constants.
    EXPECT_EQ(largest.GridVertexCount, kMaxGridVertices);
    EXPECT_EQ(largest.GridIndexCount, kMaxGridIndices);
    for (uint16_t index : largest.GridIndices) EXPECT_LT(index, kMaxGridVertices);
}

}  // namespace

namespace {

class Object3DRegistryTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The registry is global and keeps counting, so without this reset the numbers would start
        // from whatever an earlier test had left.
        ResetObject3DRegistry();
    }
    void TearDown() override {
        // The test's objects are already destroyed at this point, and after playback the registry
        // still holds their addresses, so it has to be emptied.
        ResetObject3DRegistry();
        RecordingState = 0;
        SceneTest::TearDown();
    }
};

TEST_F(Object3DRegistryTest, NumbersRunOnAcrossModelsAndThePlaybackRegistryIsBounded) {
    std::vector<std::unique_ptr<Object3D>> objects;
    for (int i = 0; i < 5; ++i) objects.push_back(std::make_unique<Object3D>());
    // Numbers are given in the order of the calls, starting at 0, so the fourth object gets 3.
    for (auto& object : objects) NumberObject3D(*object);
    EXPECT_EQ(objects[3]->RecordNumber, 3);
    EXPECT_EQ(Object3DRegistry.Count, 5);
    EXPECT_EQ(RecordedObject3D(3), nullptr);  // entries are made only in playback

    ResetObject3DRegistry();
    // The value 2 is the playback state, in which numbering also enters the object in the
    // registry.
    RecordingState = 2;
    std::vector<std::unique_ptr<Object3D>> many;
    // Two objects more than the 1000 places that can be looked up. The count goes on to 1002, but
    // the last two are not stored.
    for (int i = 0; i < 1002; ++i) {
        many.push_back(std::make_unique<Object3D>());
        // A mark to show that numbering in playback leaves RecordNumber alone; it is checked
        // below.
        many.back()->RecordNumber = -7;
        NumberObject3D(*many.back());
    }
    EXPECT_EQ(Object3DRegistry.Count, 1002);
    EXPECT_EQ(RecordedObject3D(0), many[0].get());
    EXPECT_EQ(RecordedObject3D(999), many[999].get());
    EXPECT_EQ(many[5]->RecordNumber, -7);
    // Tries both sides of the range 0 to 999. Numbers 1000 and 1001 were counted above, yet they
    // give null like the others, so a caller has to expect null even below Count.
    for (int32_t number : {-1, 1000, 1001, 5000, INT32_MIN, INT32_MAX}) EXPECT_EQ(RecordedObject3D(number), nullptr);
}

TEST(Object3DPartState, OnlyTheFirst32PlacesHavePartStates) {
    Object3D object;
    // Both ends of the valid range.
    for (int32_t index : {0, 31}) {
        object.IndexInModel = index;
        EXPECT_TRUE(object.HasPartState()) << index;
    }
    // Starts with the first index past the end. The index is signed, so -1 needs a lower bound
    // too.
    for (int32_t index : {32, 33, 1000, -1}) {
        object.IndexInModel = index;
        EXPECT_FALSE(object.HasPartState()) << index;
    }
}

}  // namespace
