/*
 * The tests write small model files, build masses, screen displays, colliders and forces from a
 * named section, and check what is fixed at construction against what is computed later.
 * Expressions are evaluated on each Evaluate or placement, so a test can change a registered value
 * and see the next result follow. Registered values can log their names when evaluated, which
 * shows the order of evaluation and any expression left out. Colliders also use the shared status
 * text and the current scene.
 */
#include "model/collider.h"
#include "model/force.h"
#include "model/mass.h"
#include "model/screen_display.h"
#include "tests/model/model_fixture.h"

#include <cmath>

namespace {

using MassTest = ModelTest;

TEST_F(MassTest, EmptySectionIsAWeightlessMassAtTheOrigin) {
    // The value under another section must not leak into the mass.
    const std::string path = Write("m.3dm", "[Other]\nValue=5\n");
    BaseMass mass("Nose", path);
    mass.Evaluate();
    EXPECT_EQ(mass.position, (Vector3{0, 0, 0}));
    EXPECT_EQ(mass.weight, 0.0);
    EXPECT_EQ(mass.sectionName, "Nose");
    EXPECT_EQ(mass.dataFilePath, path);
}

TEST_F(MassTest, EvaluatesPositionThenWeightAndFollowsItsExpressions) {
    std::vector<std::string> log;
    auto payload = RegisterValue("Payload", 2.0, &log);
    RegisterValue("Px", 0.25, &log);
    RegisterValue("Py", -1.0, &log);
    RegisterValue("Pz", 3.0, &log);
    const std::string path =
        Write("m.3dm", "[Nose]\nPositionX=Px\nPositionY=Py\nPositionZ=Pz*2\nValue=(Payload*9.81)+1\n");
    BaseMass mass("Nose", path);
    EXPECT_TRUE(log.empty()) << "nothing is evaluated while reading";
    mass.Evaluate();
    // The order is part of what is checked: the three position expressions in turn, then the
    // weight.
    EXPECT_EQ(log, (std::vector<std::string>{"Px", "Py", "Pz", "Payload"}));
    EXPECT_EQ(mass.position, (Vector3{0.25f, -1.0f, 6.0f}));
    EXPECT_DOUBLE_EQ(mass.weight, 2.0 * 9.81 + 1);
    payload->value = 3.0;  // a quick parameter changed: the next evaluation sees it
    mass.Evaluate();
    EXPECT_DOUBLE_EQ(mass.weight, 3.0 * 9.81 + 1);
    EXPECT_TRUE(messages.Messages().empty());
}

// When the vector grows it must move the first mass, because copying is ruled out. Both must still
// evaluate to 7 afterwards, so the expression has to travel with its mass.
TEST_F(MassTest, ComponentsMoveWithTheirExpressions) {
    const std::string path = Write("m.3dm", "[A]\nValue=7\n");
    std::vector<BaseMass> masses;
    masses.emplace_back("A", path);
    masses.emplace_back("A", path);  // moves the first
    for (BaseMass& m : masses) {
        m.Evaluate();
        EXPECT_EQ(m.weight, 7.0);
    }
    static_assert(!std::is_copy_constructible_v<BaseMass>);
}

using ScreenDisplayTest = ModelTest;

TEST_F(ScreenDisplayTest, FormatsAndJoinsInListOrder) {
    RegisterValue("Pi", 3.14159);
    // The doubled backslash puts a backslash and an n into the file, not a line break, and the
    // same two characters come out in the text.
    const std::string path = Write("m.3dm",
                                   "[Plain]\nValue=Pi\n"
                                   "[Speed]\nFormat=%5.1f\nValue=Pi\n"
                                   "[Line]\nFormat=\\n%g%%\nValue=Pi*100\n");
    BaseScreenDisplay plain("Plain", path), speed("Speed", path), line("Line", path);
    EXPECT_EQ(plain.Format(), "0.0");
    EXPECT_EQ(speed.ValueText(), "Pi");
    std::string text;
    EXPECT_TRUE(plain.AppendText(text));
    EXPECT_EQ(text, "0.0");  // the default format holds no conversion
    speed.AppendText(text);
    // No separator is added between items: the two spaces are padding, as %5.1f widens 3.1 to five
    // characters.
    EXPECT_EQ(text, "0.0  3.1");
    line.AppendText(text);
    EXPECT_EQ(text, "0.0  3.1\\n314.159%");
}

// A format with exactly one floating conversion is applied; others come back unchanged, even their
// %%. So "100%%" keeps both signs, while "Alt %%: %5.1f%%" prints single ones. A second
// conversion, a * or %s would make the library read an argument that is not passed.
TEST(ScreenDisplayFormat, OnlyOneFloatingConversionReachesTheLibrary) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // 1234.5 lies exactly halfway at three decimals of %e and goes to the even digit, 1.234e+03;
    // the double nearest 2.345 is slightly above halfway and goes up. A width of 999 is accepted,
    // 1000 is not.
    const Case cases[] = {
        {"%f", 2.5, "2.500000"},
        {"%.2f", 2.345, "2.35"},
        {"%8.3e", 1234.5, "1.234e+03"},
        {"%-8.1f|", 2.0, "2.0     |"},
        {"%+.0f", 2.0, "+2"},
        {"% g", 0.5, " 0.5"},
        {"%#.0f", 3.0, "3."},
        {"%05.1f", 2.0, "002.0"},
        {"%lf", 1.0, "1.000000"},
        {"%G", 1e-10, "1E-10"},
        {"%E", 1.0, "1.000000E+00"},
        {"%F", 1.0, "1.000000"},
        {"%.f", 2.6, "3"},
        {"Alt %%: %5.1f%%", 12.0, "Alt %:  12.0%"},
        {"%999.1f", 1.0, nullptr},  // used; output cut at 127 characters
        // printed literally:
        {"0.0", 1.0, "0.0"},
        {"100%%", 1.0, "100%%"},
        {"%s", 1.0, "%s"},
        {"%d", 1.0, "%d"},
        {"%n", 1.0, "%n"},
        {"%f %f", 1.0, "%f %f"},
        {"%Lf", 1.0, "%Lf"},
        {"%llf", 1.0, "%llf"},
        {"%*f", 1.0, "%*f"},
        {"%.*f", 1.0, "%.*f"},
        {"%1000f", 1.0, "%1000f"},
        {"%.1000f", 1.0, "%.1000f"},
        {"%", 1.0, "%"},
        {"%5", 1.0, "%5"},
        {"%1$f", 1.0, "%1$f"},
        {"%a", 1.0, "%a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string text = FormatScreenValue(c.format, c.value);
        // A null expectation means only the cut length is checked.
        if (c.expected)
            EXPECT_EQ(text, c.expected);
        else
            EXPECT_EQ(text.size(), kScreenDisplayItemLimit);
    }
    // The explicit length keeps the zero byte and the second %f in the string; a C string would
    // end after the first and look valid.
    EXPECT_FALSE(IsSingleFloatFormat(std::string("%f\0%f", 5)));
    EXPECT_EQ(FormatScreenValue("%.300f", 1.0).size(), kScreenDisplayItemLimit);
    // The item limit holds for literal text as well as for formatted numbers.
    EXPECT_EQ(FormatScreenValue(std::string(300, 'x'), 1.0), std::string(kScreenDisplayItemLimit, 'x'));
    EXPECT_EQ(FormatScreenValue("%f", NAN), "nan");
}

TEST_F(ScreenDisplayTest, JoinedTextIsCutAt511Characters) {
    const std::string path = Write("m.3dm", "[Long]\nFormat=%100.1f\nValue=1\n");
    BaseScreenDisplay display("Long", path);
    std::string text;
    // Each item is 100 characters, so ten would make 1000; five fit whole and the limit falls
    // inside the sixth.
    for (int i = 0; i < 10; ++i) display.AppendText(text);
    EXPECT_EQ(text.size(), kScreenDisplayTextLimit);
}

using ColliderTest = ModelTest;

TEST_F(ColliderTest, DefaultsAndTheCollisionMessage) {
    const std::string path = Write("m.3dm", "[Other]\n");
    Collider collider("Wing", path);
    EXPECT_EQ(collider.IgnoreGround, 0);
    EXPECT_EQ(collider.Message, "You Goofed!");
    EXPECT_EQ(collider.sphere.radius, 0.0);
    collider.ReportCollision();
    EXPECT_EQ(StatusText, "Status:Collision-You Goofed! - Press F12 to Reload");
}

// The same keys are read in two ways. At load "1+2" gives 1 and "Size" gives 0; when placed
// without load-time values they are evaluated to 3 and 0.5, and the world translation is then
// added.
TEST_F(ColliderTest, PlainNumbersAtLoadAndExpressionsWhenPlaced) {
    auto size = RegisterValue("Size", 0.5);
    const std::string path = Write("m.3dm",
                                   "[Tip]\nPositionX=1+2\nPositionY=Size\nPositionZ=-2\nRadius=Size*2\n"
                                   "IgnoreGround=2\nMessage=Wing tip hit\n");
    Collider collider("Tip", path);
    EXPECT_EQ(collider.loadTimeCentre, (Vector3{1, 0, -2}));  // leading numbers only
    EXPECT_EQ(collider.sphere.radius, 0.0);                   // a name gives 0 until evaluated
    // Any nonzero integer is stored as 1, here from 2.
    EXPECT_EQ(collider.IgnoreGround, 1);
    EXPECT_EQ(collider.Message, "Wing tip hit");

    const Matrix world = MatrixTranslation(10, 20, 30);
    collider.UpdateWorldPosition(world, false);
    EXPECT_EQ(collider.sphere.worldCentre, (Vector3{13, 20.5f, 28}));
    EXPECT_EQ(collider.sphere.radius, 1.0);

    // Load-time values: the load-time centre is placed and the radius kept.
    size->value = 4.0;
    // Evaluating now would give a height of 24 and a radius of 8. With the load-time flag set, the
    // copy instead gets the centre (1, 0, -2) plus the translation and keeps its radius of 1.
    ColliderSphere remote = collider.MakeSphere();
    collider.UpdateWorldPosition(world, true, remote);
    EXPECT_EQ(remote.worldCentre, (Vector3{11, 20, 28}));
    EXPECT_EQ(remote.radius, 1.0);
    EXPECT_EQ(collider.sphere.radius, 1.0) << "placing a copy leaves the collider's own sphere";
}

TEST_F(ColliderTest, IgnoreGroundIsAnInteger) {
    // "yes" has no leading number and 0.9 loses its fraction, so both give 0; -1 is nonzero and
    // gives 1.
    const std::string path = Write("m.3dm", "[A]\nIgnoreGround=-1\n[B]\nIgnoreGround=yes\n[C]\nIgnoreGround=0.9\n");
    EXPECT_EQ(Collider("A", path).IgnoreGround, 1);
    EXPECT_EQ(Collider("B", path).IgnoreGround, 0);
    EXPECT_EQ(Collider("C", path).IgnoreGround, 0);
}

// The two bounds differ: ground contact needs the centre strictly lower than the radius, while
// spheres that just touch count as a contact.
TEST_F(ColliderTest, GroundAndSphereContactsIncludeTheirBounds) {
    const std::string path = Write("m.3dm", "[Body]\nRadius=0.5\n[Skid]\nRadius=0.5\nIgnoreGround=1\n");
    Collider body("Body", path), skid("Skid", path);
    ColliderSphere sphere{{0, 0.5f, 0}, 0.5};
    EXPECT_FALSE(body.HitsGround(sphere)) << "centre at exactly the radius";
    // The largest float below 0.5, the smallest step that turns the result.
    sphere.worldCentre.y = std::nextafter(0.5f, 0.0f);
    EXPECT_TRUE(body.HitsGround(sphere));
    // Far below the ground, yet IgnoreGround suppresses the contact.
    sphere.worldCentre.y = -3.0f;
    EXPECT_FALSE(skid.HitsGround(sphere));

    const ColliderSphere a{{0, 0, 0}, 1.0};
    EXPECT_TRUE(a.TouchesSphere({3, 0, 0}, 2.0)) << "centres exactly the sum of the radii apart";
    EXPECT_FALSE(a.TouchesSphere({3.001f, 0, 0}, 2.0));
    EXPECT_TRUE(a.TouchesSphere({0, 0, 0}, 0.0));
}

TEST_F(ColliderTest, SceneQueriesPassTheSphereAndTheFlag) {
    const std::string path = Write("m.3dm", "[Body]\nPositionY=2\nRadius=0.75\n");
    Collider collider("Body", path);
    collider.UpdateWorldPosition(MatrixIdentity(), false);
    // Answers true only for the exact centre and radius, so a hit proves that the placed sphere
    // was passed on unchanged.
    scene.collision = [](const Vector3& centre, double radius) { return centre.y == 2.0f && radius == 0.75; };
    EXPECT_TRUE(collider.HitsScene(true));
    EXPECT_FALSE(Collider::HitsScene(ColliderSphere{{0, 9, 0}, 0.75}, false));
    ASSERT_EQ(scene.collisionQueries.size(), 2u);
    EXPECT_TRUE(scene.collisionQueries[0].includeRemote);
    EXPECT_FALSE(scene.collisionQueries[1].includeRemote);
    // Cleared only after the recorded queries were checked; the last call has no scene to ask.
    CurrentModelScene = nullptr;
    EXPECT_FALSE(collider.HitsScene(true)) << "no scene, no collision";
}

using ForceTest = ModelTest;

TEST_F(ForceTest, EmptySectionIsNoForceAtTheOrigin) {
    const std::string path = Write("m.3dm", "");
    Force force("Engine", path);
    force.Evaluate();
    EXPECT_EQ(force.position, (Vector3{0, 0, 0}));
    EXPECT_EQ(force.AppliedForce(), (Vector3{0, 0, 0}));
}

TEST_F(ForceTest, ValueScalesAnUnnormalisedVector) {
    std::vector<std::string> log;
    auto throttle = RegisterValue("Gas", 0.5, &log);
    RegisterValue("X", 0.1, &log);
    const std::string path =
        Write("m.3dm", "[Engine]\nPositionX=X\nPositionZ=0.3\nVectorY=2\nVectorZ=X\nValue=Gas*6\n");
    Force force("Engine", path);
    force.Evaluate();
    // X appears twice, for PositionX and for VectorZ, and the force's value comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"X", "X", "Gas"}));
    EXPECT_EQ(force.position, (Vector3{0.1f, 0, 0.3f}));
    EXPECT_EQ(force.value, 3.0);
    // The vector (0, 2, 0.1) is multiplied by 3 as it stands; normalising it first would give a
    // force of length 3 instead of about 6.
    ExpectNear(force.AppliedForce(), {0, 6, 0.3f});
    throttle->value = 0.0;
    force.Evaluate();
    EXPECT_EQ(force.AppliedForce(), (Vector3{0, 0, 0}));
}

// Vy is missing from the log and the vector's y stays 0, although the file's Vy*4 would give 1.
TEST_F(ForceTest, ContactNeverEvaluatesVectorY) {
    std::vector<std::string> log;
    for (const char* name : {"Px", "Py", "Pz", "Vx", "Vy", "Vz", "S", "M", "F", "O"}) RegisterValue(name, 0.25, &log);
    const std::string path = Write("m.3dm",
                                   "[Wheel]\nPositionX=Px\nPositionY=Py\nPositionZ=Pz\nVectorX=Vx\nVectorY=Vy*4\n"
                                   "VectorZ=Vz\nCoeffOfStaticFriction=S\nCoeffOfMovingFriction=M\n"
                                   "CoeffOfFriction=F\nOffsetFactor=O\n[Skid]\nVectorZ=1\n");
    ForceContact wheel("Wheel", path);
    wheel.Evaluate();
    EXPECT_EQ(log, (std::vector<std::string>{"Px", "Py", "Pz", "Vx", "Vz", "S", "M", "F", "O"}));
    EXPECT_EQ(wheel.vector, (Vector3{0.25f, 0, 0.25f}));
    EXPECT_EQ(wheel.offsetFactor, 0.25);

    ForceContact skid("Skid", path);
    skid.Evaluate();
    // The factor falls back to 1 when its key is absent, unlike the friction coefficient, which
    // falls back to 0.
    EXPECT_EQ(skid.offsetFactor, 1.0) << "default OffsetFactor";
    EXPECT_EQ(skid.coeffOfFriction, 0.0);
    EXPECT_EQ(skid.vector, (Vector3{0, 0, 1}));
}

}  // namespace
