// Views fixed to a model: their keys, and the camera they give at a pose.

#include "model/view.h"
#include "tests/model/model_fixture.h"

namespace {

using ViewTest = ModelTest;

// Numbers absent from the section count as zero: the eye lands on the pose's translation (1, 2,
// 3), and target equals eye because there is no direction to add.
TEST_F(ViewTest, AViewWithoutKeysSitsAtThePoseOriginWithNoDirection) {
    const std::string path = Write("m.3dm", "[Cockpit]\n");
    View view("Cockpit", path);
    EXPECT_EQ(view.Description, "View");
    EXPECT_EQ(view.sectionName, "Cockpit");
    const ViewCamera camera = view.GetView(MatrixTranslation(1, 2, 3), MatrixIdentity());
    EXPECT_EQ(camera.eye, (Vector3{1, 2, 3}));
    EXPECT_EQ(camera.target, camera.eye);
    EXPECT_EQ(camera.up, (Vector3{}));
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ViewTest, TheDirectionTurnsWithTheModelButDoesNotMoveWithIt) {
    const std::string path = Write("m.3dm",
                                   "[Chase]\nDescription=Behind\nPositionY=0.5\nPositionZ=-3\n"
                                   "VectorZ=1\nUpVectorY=1\n");
    View view("Chase", path);
    EXPECT_EQ(view.Description, "Behind");
    const Matrix rotation = MatrixRotationY(1.5707964f);  // +z turns to +x
    // The pose turns first, then shifts. The local offset (0, 0.5, -3) becomes (-3, 0.5, 0) under
    // the turn; subtracting the eye from the target removes the position, so both rounds expect
    // the same direction.
    for (const Vector3 position : {Vector3{0, 0, 0}, Vector3{100, 20, -50}}) {
        const Matrix pose = rotation * MatrixTranslation(position);
        const ViewCamera camera = view.GetView(pose, rotation);
        ExpectNear(camera.eye, position + Vector3{-3, 0.5f, 0});
        ExpectNear(camera.target - camera.eye, {1, 0, 0});
        ExpectNear(camera.up, {0, 1, 0});
    }
}

TEST_F(ViewTest, TheNumbersAreEvaluatedEveryTimeTheViewIsAsked) {
    auto elevator = RegisterValue("Tilt", 0.0);
    // With Tilt 0 the direction is (0, 0, 1) and up is (0, 1, 0). At 0.5 they become (0, 0.5, 1)
    // and (0, 0.5, 0), which also shows that neither vector is brought to unit length.
    const std::string path = Write("m.3dm", "[Pilot]\nVectorZ=1\nVectorY=Tilt\nUpVectorY=1-Tilt\n");
    View view("Pilot", path);
    EXPECT_EQ(view.GetView(MatrixIdentity(), MatrixIdentity()).target, (Vector3{0, 0, 1}));
    // The same View object is asked again, so a result stored at construction would fail below.
    elevator->value = 0.5;
    const ViewCamera camera = view.GetView(MatrixIdentity(), MatrixIdentity());
    EXPECT_EQ(camera.target, (Vector3{0, 0.5f, 1}));
    EXPECT_EQ(camera.up, (Vector3{0, 0.5f, 0}));
}

}  // namespace

namespace {

TEST_F(ViewTest, AModelReadsItsViewsInFileOrder) {
    const std::string path = Write("m.3dm",
                                   "[Main]\nShortTitle=M\n[Views]\nBehind\nInside\n"
                                   "[Behind]\nPositionZ=-3\nVectorZ=1\nUpVectorY=1\n[Inside]\nVectorX=1\n");
    Model* model = LoadModel(path, "MAINMODEL", false);
    ASSERT_NE(model, nullptr);
    // The count must hold before `Views[1]` is read below.
    ASSERT_EQ(model->Views.size(), 2u);
    EXPECT_EQ(model->ViewSections, (std::vector<std::string>{"Behind", "Inside"}));
    Vector3 eye, target, up;
    // Index 1 must be Inside, looking along +x; Behind would give (0, 0, 1).
    model->Views[1]->GetView(MatrixIdentity(), MatrixIdentity(), eye, target, up);
    EXPECT_EQ(target - eye, (Vector3{1, 0, 0}));
    EXPECT_EQ(messages.Count(), 0u);
}

}  // namespace
