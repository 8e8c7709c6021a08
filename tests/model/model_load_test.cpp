/*
 * Writes small model definition files into a temporary folder, loads them with LoadModel and
 * checks three results: the fields of the Model, the slots and placements kept by the scene
 * double, and the captured messages. The checks go from single keys and their ranges to component
 * lists, files that stop in the middle, contacts, input variables and child models, and end with a
 * very large file. A loaded model belongs to its slot in the scene, so the reference a test holds
 * is good only until another model is set on that slot. Messages pile up within a test, so a test
 * that counts them afresh clears them first.
 */
#include "expr/locator.h"
#include "input/input_var.h"
#include "model/model.h"
#include "tests/model/model_fixture.h"

#include <cmath>

namespace {

// Adds two helpers to the shared set-up: one to write and load a file in a single call, one to
// read back the message texts. The fresh scene and symbol table come from the base class, so slots
// filled by one test are not seen by the next.
class ModelLoadTest : public ModelTest {
protected:
    // The model is dereferenced on return, so this is for files that must end up in a slot. Tests
    // that expect a null result call LoadModel themselves. With append true the model goes to the
    // next free slot instead of the one its ModelNumber gives.
    Model& Load(const std::string& name, const std::string& text, bool append = false) {
        const std::string path = Write(name, text);
        Model* model = LoadModel(path, "MAINMODEL", append);
        EXPECT_NE(model, nullptr);
        return *model;
    }
    // Checks the title of each message on the way, so it suits only tests where nothing but model
    // definition messages may appear. A sound's message has another title and would fail here.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages()) {
            EXPECT_EQ(m.title, "Model Definition Error");
            texts.push_back(m.text);
        }
        return texts;
    }
};

// A null text stands for a file that is never written, an empty one for a file of 0 bytes. Both
// must give a placed model with the same defaults; they differ only in the message.
TEST_F(ModelLoadTest, AMissingOrEmptyFileGivesTheDefaultsAndAnEmptyOneSaysSo) {
    // Given more digits than the loaded value keeps, so that the check below can tell a rounded
    // default from a plain copy.
    ZoomActiveDistanceDefault = 12.3456789;
    for (const char* text : std::initializer_list<const char*>{"", nullptr}) {
        SCOPED_TRACE(text ? "empty" : "missing");
        const std::string path = text ? Write("empty.3dm", text) : folder.File("missing.3dm");
        Model* placed = LoadModel(path, "MAINMODEL", false);
        ASSERT_NE(placed, nullptr);
        const Model& m = *placed;
        // Without a ModelNumber the number is 0, so both rounds of the loop place their model in
        // slot 0.
        EXPECT_EQ(scene.slots[0].get(), &m);
        EXPECT_EQ(m.ShortTitle, "");
        EXPECT_EQ(m.ModelNumber, 0);
        EXPECT_EQ(m.MaxLifeTime, 0.0);
        EXPECT_EQ(m.MaxAcceleration, 100.0);
        EXPECT_EQ(m.MaxAccelerationW, 20.0);
        for (double offset : {m.OffsetPositionX, m.OffsetPositionY, m.OffsetPositionZ, m.OffsetSpeedVectorX,
                              m.OffsetSpeedVectorY, m.OffsetSpeedVectorZ, m.OffsetRotationX, m.OffsetRotationY,
                              m.OffsetRotationZ, m.OffsetRotationSpeedX, m.OffsetRotationSpeedY,
                              m.OffsetRotationSpeedZ})
            EXPECT_EQ(offset, 0.0);
        EXPECT_EQ(m.MaxEyeDist, 15.0);
        EXPECT_EQ(m.ZoomViewDistance, 1.5);
        // The default set above, 12.3456789, comes back rounded to six decimals.
        EXPECT_EQ(m.ZoomActiveDistance, 12.345679);
        EXPECT_EQ(m.ShowAux1AsThrottle, 0);
        EXPECT_EQ(m.DeferLaunchUntilThrottleOver, 0.0);
        EXPECT_EQ(m.GroundContactEnabled, 0);
        EXPECT_TRUE(m.Forces.empty() && m.WindForces.empty() && m.Winds.empty() && m.Masses.empty() &&
                    m.Colliders.empty() && m.ScreenDisplays.empty() && m.ViewSections.empty() &&
                    m.SoundSections.empty() && m.Object3DSections.empty() && m.SkipRenderOnLowDetail.empty() &&
                    m.SkipRenderOnHighDetail.empty() && m.SkipRenderOnDistance.empty() &&
                    m.SkipRenderOnShadow.empty() && m.SkipRenderOnZoom.empty() && m.SkipRenderOnLowFrames.empty());
    }
    // The empty file says that it is empty (as an empty scene does); a missing one is its
    // caller's to report.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Model " + folder.File("empty.3dm") +
                                                        " is incomplete (is the file cut short?):\n"
                                                        "- the file is empty (0 bytes): the model has nothing in it"}));
    // Two entries: the missing file is placed as well as the empty one.
    EXPECT_EQ(scene.placements, (std::vector<std::string>{"set 0 MAINMODEL", "set 0 MAINMODEL"}));
}

// Two kinds of key are mixed here. A plain number key takes the number its text starts with, so
// "2.5s" gives 2.5; an expression key is calculated, so "1+2" gives 3.
TEST_F(ModelLoadTest, MainKeysArePlainNumbersOrExpressions) {
    const Model& m = Load("m.3dm",
                          "[Main]\nShortTitle= Trainer \nModelNumber=7.9\nMaxLifeTime=2.5s\nMaxAcceleration=50\n"
                          "MaxAccelerationW=abc\nOffsetPositionX=1+2\nOffsetPositionY=_Throttle\n"
                          "OffsetSpeedVectorZ=3*4\nOffsetRotationX=45+45\nOffsetRotationY=90\n"
                          "OffsetRotationSpeedZ=-180\nMaxEyeDist=1e2\nZoomViewDistance=2\n"
                          "ZoomActiveDistance=40\nShowAux1AsThrottle=2\nDeferLaunchUntilThrottleOver=0.1*3\n");
    EXPECT_EQ(m.ShortTitle, "Trainer");
    // The fraction is dropped, not rounded: 7.9 gives 7, and the model goes to slot 7.
    EXPECT_EQ(m.ModelNumber, 7);
    EXPECT_EQ(scene.slots[7].get(), &m);
    EXPECT_EQ(m.MaxLifeTime, 2.5);
    EXPECT_EQ(m.MaxAcceleration, 50.0);
    // Text without a number gives 0, not the default of 20 that a missing key gives.
    EXPECT_EQ(m.MaxAccelerationW, 0.0) << "a plain number key without a number";
    EXPECT_EQ(m.OffsetPositionX, 3.0);
    // The expression reads a control channel, which stands at 0 in this test.
    EXPECT_EQ(m.OffsetPositionY, 0.0);
    EXPECT_EQ(m.OffsetSpeedVectorZ, 12.0);
    // Angles are written in degrees and kept in radians. The sum is calculated first and then
    // converted: 45+45 = 90, times 0.01745329238474369 is 1.5707963146269321. That factor differs
    // from pi/180 in the tenth decimal, so an exact comparison with a value worked out from pi
    // would fail.
    EXPECT_EQ(m.OffsetRotationX, 1.5707963146269321);
    EXPECT_EQ(m.OffsetRotationY, 1.5707963146269321);
    EXPECT_EQ(m.OffsetRotationSpeedZ, -180 * 0.01745329238474369);
    EXPECT_EQ(m.MaxEyeDist, 100.0);
    EXPECT_EQ(m.ZoomViewDistance, 2.0);
    EXPECT_EQ(m.ZoomActiveDistance, 40.0);
    // The flag is stored as 0 or 1: the 2 in the file becomes 1.
    EXPECT_EQ(m.ShowAux1AsThrottle, 1);
    // In doubles 0.1*3 is 0.30000000000000004, so this check needs the few units of tolerance that
    // EXPECT_DOUBLE_EQ gives.
    EXPECT_DOUBLE_EQ(m.DeferLaunchUntilThrottleOver, 0.3);
    EXPECT_TRUE(messages.Messages().empty());

    // A word is not a number, so "yes" leaves the flag at 0.
    const Model& yes = Load("yes.3dm", "[Main]\nShowAux1AsThrottle=yes\nModelNumber=5\n");
    EXPECT_EQ(yes.ShowAux1AsThrottle, 0);
}

// Each value is bad in its own way: a slot number that is too large, "nan" and "inf" as text,
// 1e999 beyond the range of a double, and products such as 1e300*1e300 that overflow to infinity
// only when they are calculated.
TEST_F(ModelLoadTest, NumbersOutsideTheirRangeAreRefused) {
    // A ModelNumber outside the slots places the model nowhere (never in slot 0, where it
    // would be flown in place of the aircraft).
    const std::string path = Write("m.3dm",
                                   "[Main]\nModelNumber=2000\nMaxLifeTime=nan\nMaxAcceleration=inf\nMaxAccelerationW=1e300\n"
                                   "MaxEyeDist=1e999\nOffsetPositionX=1e300*1e300\nOffsetRotationY=1e300*1e300\n"
                                   "DeferLaunchUntilThrottleOver=0-(1e300*1e300)\n");
    EXPECT_EQ(LoadModel(path, "MAINMODEL", false), nullptr);
    for (const auto& slot : scene.slots) EXPECT_EQ(slot, nullptr);
    // LoadModel gave no model to look at, so the same file is read into a Model made by hand,
    // which needs no slot.
    Model m(path, "MAINMODEL");
    m.ReadFile();
    EXPECT_EQ(m.ModelNumber, 2000);
    // A value that is not finite counts as absent and the key's default stays: 0 here, 100 for
    // MaxAcceleration and 15 for MaxEyeDist.
    EXPECT_EQ(m.MaxLifeTime, 0.0);
    EXPECT_EQ(m.MaxAcceleration, 100.0);
    EXPECT_EQ(m.MaxAccelerationW, 1e300) << "large but finite";
    EXPECT_EQ(m.MaxEyeDist, 15.0);
    EXPECT_EQ(m.OffsetPositionX, 0.0);
    EXPECT_EQ(m.OffsetRotationY, 0.0);
    EXPECT_EQ(m.DeferLaunchUntilThrottleOver, 0.0);
    // Seven messages for each of the two reads: the load shows the first three about the
    // file and collects the other four into one at its end; the plain read shows all seven.
    const auto texts = MessageTexts();
    // The load leaves texts 0 to 3, three single messages and the collecting one; the plain read
    // follows with texts 4 to 10. That is why the ModelNumber message is found at both 0 and 4.
    ASSERT_EQ(texts.size(), 4u + 7u);
    EXPECT_NE(texts[0].find("ModelNumber 2000 is outside 0 to 1023"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("MaxLifeTime"), std::string::npos);
    EXPECT_EQ(texts[3].rfind("... and 4 more messages for " + path + ":\n", 0), 0u) << texts[3];
    EXPECT_NE(texts[4].find("ModelNumber 2000 is outside 0 to 1023"), std::string::npos) << texts[4];

    messages.Clear();
    // An appended model does not use its number to find a slot, so -1 is still reported but does
    // not stop the load. The scene double hands out free slots from 500 on.
    const Model& negative = Load("n.3dm", "[Main]\nModelNumber=-1\n", true);
    EXPECT_EQ(negative.ModelNumber, -1);
    EXPECT_EQ(messages.Count(), 1u);
    EXPECT_EQ(scene.slots[500].get(), &negative) << "appended models go to the next free slot";

    // A child model with a number outside the slots is not loaded; its parent is.
    messages.Clear();
    // 1024 is the first number past the last slot, 1023.
    Write("kid.3dm", "[Main]\nModelNumber=1024\n");
    const Model& parent = Load("p.3dm", "[Main]\nModelNumber=3\n[Models]\nKid\n[Kid]\nFileName=kid.3dm\n");
    EXPECT_EQ(scene.slots[3].get(), &parent);
    // The refused child must not fall back to slot 0 either.
    EXPECT_EQ(scene.slots[0], nullptr);
    EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(ModelLoadTest, ComponentListsInFileOrder) {
    // The [Masses] list covers the line rules: blanks around a name are cut off, a comment line is
    // skipped, a name given twice makes two components, and a name without a section still makes
    // one.
    Model& m = Load("m.3dm",
                          "[Masses]\nNose\n  Tail  \n; a comment\nNose\nNoSuchSection\n"
                          "[Forces]\nEngine\n[WindForces]\nLeftWing\nRightWing\n[Winds]\nWash\n"
                          "[Colliders]\nBody\n[ScreenDisplays]\nSpeed\n[Views]\nCockpit\nChase\n"
                          "[Sounds]\nMotor\n[3DObjects]\nFuselage\nProp\n"
                          "[SkipRenderOnLowDetail]\nDetail1\n[SkipRenderOnHighDetail]\nLow1\n"
                          "[SkipRenderOnDistance]\nD\n[SkipRenderOnShadow]\nS\n[SkipRenderOnZoom]\nZ\n"
                          "[SkipRenderOnLowFrames]\nF1\nF2\n"
                          "[Nose]\nPositionZ=0.5\nValue=10\n[Tail]\nPositionZ=-0.5\nValue=2\n"
                          "[Engine]\nVectorZ=1\nValue=3\n[Body]\nMessage=Body hit\n[Speed]\nFormat=%.0f\nValue=42\n");
    ASSERT_EQ(m.Masses.size(), 4u);
    std::vector<double> weights;
    for (auto& mass : m.Masses) {
        // The weight is an expression result, so it is read only after Evaluate.
        mass.Evaluate();
        weights.push_back(mass.weight);
    }
    // Nose, Tail, Nose again, and 0 for the section that does not exist.
    EXPECT_EQ(weights, (std::vector<double>{10, 2, 10, 0}));
    EXPECT_EQ(m.Masses[1].sectionName, "Tail");
    EXPECT_EQ(m.Masses[3].sectionName, "NoSuchSection");
    ASSERT_EQ(m.Forces.size(), 1u);
    ASSERT_EQ(m.WindForces.size(), 2u);
    EXPECT_EQ(m.WindForces[1].sectionName, "RightWing");
    EXPECT_EQ(m.Winds.size(), 1u);
    ASSERT_EQ(m.Colliders.size(), 1u);
    EXPECT_EQ(m.Colliders[0].Message, "Body hit");
    ASSERT_EQ(m.ScreenDisplays.size(), 1u);
    std::string text;
    m.ScreenDisplays[0].AppendText(text);
    EXPECT_EQ(text, "42");
    EXPECT_EQ(m.ViewSections, (std::vector<std::string>{"Cockpit", "Chase"}));
    EXPECT_EQ(m.SoundSections, (std::vector<std::string>{"Motor"}));
    EXPECT_EQ(m.Object3DSections, (std::vector<std::string>{"Fuselage", "Prop"}));
    EXPECT_EQ(m.SkipRenderOnLowDetail, (std::vector<std::string>{"Detail1"}));
    EXPECT_EQ(m.SkipRenderOnHighDetail, (std::vector<std::string>{"Low1"}));
    EXPECT_EQ(m.SkipRenderOnDistance, (std::vector<std::string>{"D"}));
    EXPECT_EQ(m.SkipRenderOnShadow, (std::vector<std::string>{"S"}));
    EXPECT_EQ(m.SkipRenderOnZoom, (std::vector<std::string>{"Z"}));
    EXPECT_EQ(m.SkipRenderOnLowFrames, (std::vector<std::string>{"F1", "F2"}));
    // The sound is kept in the list although its wave file could not be loaded.
    ASSERT_EQ(m.Sounds.size(), 1u);
    // The only message: the sound's default.wav does not exist here.
    const auto all = messages.Messages();
    // Read directly and not through MessageTexts, which would fail on the sound's different title.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].text, "Bad wave file or file too big to fit in memory");
    EXPECT_EQ(all[0].title, "Sound Definition Error");
}

// A list may name a section the file does not have (its component takes the defaults), and
// a whole file may end with no line end, in any text: a file was cut short only when its
// last line also stops where no whole file ends: inside a section header, before the "="
// of a key of a section that is read for keys, or inside the expression of a key that is
// read as one. The sections the lists name but the file lacks are then named too.
TEST_F(ModelLoadTest, AFileCutShortIsSaidOnceAndAWholeOneIsNot) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> missing;  // empty: nothing is said
    } cases[] = {
        {"a list names a section that is not there", "[Masses]\nA\nB\n[A]\nValue=1\n", {}},
        {"no line end after the last line", "[Masses]\nA\n[A]\nValue=1", {}},
        {"no line end after a CR", "[Masses]\r\nA\r\nB\r\n[A]\r\nValue=1\r", {}},
        // Sections named but missing, and a last line that ends as a whole one may: a whole
        // file can be so, and is not told from it.
        {"a list names sections the file lacks", "[Masses]\nA\nB\n[Forces]\nF\n[A]\nValue=1", {}},
        {"a list last", "[Views]\nChase\nCock", {}},
        {"a free text ending in an operator", "[Main]\nShortTitle=T\nWebsite=http://www.example.org/models/", {}},
        {"a free text ending in a bracket", "[Masses]\nGone\n[Main]\nDescription3=Trainer (", {}},
        {"a view's description", "[Views]\nV\n[V]\nDescription=Chase (", {}},
        {"a 3D object's text", "[3DObjects]\nO\n[O]\nType=Text\nText=A &", {}},
        {"a table's X, a plain number", "[Functions]\nF\n[F]\nType=Table\nX01=(2", {}},
        {"a comment", "[Masses]\nA\n[A]\nValue=1\n; Value=(1+", {}},
        {"a line without = in a section nobody reads", "[Notes]\nVal", {}},
        // Where no whole file ends.
        {"cut inside a header", "[Models]\nKid\n[Ki",
         {"it ends inside line 3 ([Models]), inside a section header", "[Models] names Kid"}},
        {"cut inside an expression", "[Masses]\nA\n[A]\nValue=(1+2",
         {"it ends inside line 4 ([A] Value), in the middle of an expression"}},
        {"cut after an operator", "[Forces]\nF\n[F]\nValue=_Throttle*",
         {"it ends inside line 4 ([F] Value), in the middle of an expression"}},
        {"cut inside a [Main] expression", "[Main]\nOffsetRotationX=-(7.9",
         {"it ends inside line 2 ([Main] OffsetRotationX), in the middle of an expression"}},
        {"cut inside a table's Y", "[Functions]\nF\n[F]\nType=Table\nY01=(2",
         {"it ends inside line 5 ([F] Y01), in the middle of an expression"}},
        {"cut inside a 3D object's expression", "[3DObjects]\nO\nP\n[O]\nScaleX=0.5*",
         {"it ends inside line 5 ([O] ScaleX), in the middle of an expression",
          "[3DObjects] names P, but the file has no section [P]"}},
        {"cut before the = of a key", "[Masses]\nA\nB\n[A]\nPositionX=1\nVal",
         {"it ends inside line 6 ([A] Val)", "[Masses] names B, but the file has no section [B]"}},
        {"cut before the = of a [Main] key", "[Main]\nShortTitle=T\nModelNum", {"it ends inside line 3 ([Main] ModelNum)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same file name and places its model in the same scene, so only
        // clearing the messages keeps one case's text out of the next.
        messages.Clear();
        const std::string path = Write("cut.3dm", c.text);
        LoadModel(path, "MAINMODEL", false);
        std::vector<std::string> said;
        // Other messages may come from the same odd text; only those about an incomplete file are
        // counted.
        for (const auto& m : messages.Messages())
            if (m.text.find(" is incomplete") != std::string::npos) said.push_back(m.text);
        if (c.missing.empty()) {
            // The text after << is evaluated only when the check fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(said.empty()) << said.front();
            continue;
        }
        ASSERT_EQ(said.size(), 1u);
        std::string expected = "Model " + path + " is incomplete (is the file cut short?):";
        for (const std::string& line : c.missing) expected += "\n- " + line;
        // Only the start of the message is compared, so an expected last line may be shortened, as
        // "[Models] names Kid" is, and further lines may follow it.
        EXPECT_EQ(said[0].substr(0, expected.size()), expected);
    }
}

// The four files differ only in their [ContactForces] list; the sections C1 to C5 are in all of
// them. No list at all is a normal model and gives no message, while a list of any other length
// than four tried here turns ground contact off.
TEST_F(ModelLoadTest, OnlyExactlyFourContactLinesEnableGroundContact) {
    const std::string contacts = "[C1]\nPositionX=1\n[C2]\nPositionX=2\n[C3]\nPositionX=3\n[C4]\nPositionX=4\n[C5]\n";
    const Model& none = Load("none.3dm", contacts);
    EXPECT_EQ(none.GroundContactEnabled, 0);
    EXPECT_TRUE(messages.Messages().empty());

    const Model& four = Load("four.3dm", "[ContactForces]\nC1\nC2\nC3\nC4\n" + contacts);
    ASSERT_EQ(four.GroundContactEnabled, 1);
    for (int i = 0; i < kContactCount; ++i) {
        // PositionX of C1 to C4 is 1 to 4, so entry i must give i + 1. This shows that the
        // contacts keep the order of the list.
        four.ContactForces[i]->Evaluate();
        EXPECT_EQ(four.ContactForces[i]->position.x, static_cast<float>(i + 1));
    }
    EXPECT_TRUE(messages.Messages().empty());

    const Model& three = Load("three.3dm", "[ContactForces]\nC1\nC2\nC3\n" + contacts);
    EXPECT_EQ(three.GroundContactEnabled, 0);
    // With three lines none of the contacts is made, not even the first three, so the pointers may
    // be used only when GroundContactEnabled is 1.
    EXPECT_EQ(three.ContactForces[0], nullptr);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Model " + folder.File("three.3dm") + " does not have 4 contacts");

    // Must come after the file with three contacts: the count stays at 1 because that file has
    // already used up the message.
    const Model& five = Load("five.3dm", "[ContactForces]\nC1\nC2\nC3\nC4\nC5\n" + contacts);
    EXPECT_EQ(five.GroundContactEnabled, 0);
    EXPECT_EQ(messages.Count(), 1u) << "shown once per run";
}

// The names must be in the symbol table before the [Forces] expressions are read, or Flaps+Smoke
// would refer to unknown names and be reported.
TEST_F(ModelLoadTest, InputVariablesAreKnownToLaterExpressions) {
    const Model& m = Load("m.3dm",
                          "[InputVariables]\nFlaps\nSmoke\n[Flaps]\nType=Joystick\nID=3\n[Smoke]\nType=Keyboard\n"
                          "[Forces]\nPush\n[Push]\nValue=Flaps+Smoke\n");
    EXPECT_EQ(m.Forces.size(), 1u);
    EXPECT_TRUE(messages.Messages().empty()) << "both names were bound";
    // The cast gives null both for an unknown name and for a node of another type, so the check
    // below covers the two together.
    auto flaps = std::dynamic_pointer_cast<ObjCalcInputVar>(SystemCalcTable.Lookup("Flaps"));
    ASSERT_NE(flaps, nullptr);
    EXPECT_EQ(flaps->Type, InputDeviceType::Joystick);
    EXPECT_EQ(flaps->ID, 3);
    auto smoke = std::dynamic_pointer_cast<ObjCalcInputVar>(SystemCalcTable.Lookup("Smoke"));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->Type, InputDeviceType::Keyboard);
}

// Fifty lines over the limit must give one message for the whole list, not one for each dropped
// line. The first kMaxListLines entries are kept.
TEST_F(ModelLoadTest, LongListsAreCutWithOneMessage) {
    std::string text = "[Masses]\n";
    for (int i = 0; i < kMaxListLines + 50; ++i) text += "M\n";
    text += "[M]\nValue=1\n";
    const Model& m = Load("m.3dm", text);
    EXPECT_EQ(m.Masses.size(), static_cast<size_t>(kMaxListLines));
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_NE(messages.Messages()[0].text.find("[Masses]"), std::string::npos);
}

// --- child models -------------------------------------------------------------------------

TEST_F(ModelLoadTest, ChildrenArePlacedBeforeTheirParent) {
    // The child files are written first because Load reads the parent, and through it the
    // children, at once.
    Write("prop.3dm", "[Main]\nModelNumber=3\nShortTitle=Prop\n");
    Write("bomb.3dm", "[Main]\nModelNumber=4\n");
    const Model& parent = Load("parent.3dm",
                               "[Main]\nModelNumber=1\n[Models]\nPropEntry\nBombEntry\n"
                               "[PropEntry]\nFileName=prop.3dm\n"
                               "[BombEntry]\nFileName=bomb.3dm\nStatic=0\nNoPhysics=0.0\n");
    // A child is placed under the name of its entry in [Models], not under its file name or title,
    // and the main model comes last, when its children already have their slots.
    EXPECT_EQ(scene.placements,
              (std::vector<std::string>{"set 3 PropEntry", "set 4 BombEntry", "set 1 MAINMODEL"}));
    ASSERT_NE(scene.slots[3], nullptr);
    EXPECT_EQ(scene.slots[3]->ShortTitle, "Prop");
    EXPECT_EQ(scene.slots[3]->dataFilePath, folder.File("prop.3dm"));
    // An entry without the two keys makes a child that is static and has no physics. The other
    // entry shows that both must be turned off with a written 0; "0.0" counts as 0 too.
    EXPECT_EQ(scene.slots[3]->Static, 1);
    EXPECT_EQ(scene.slots[3]->NoPhysics, 1);
    EXPECT_EQ(scene.slots[4]->Static, 0);
    EXPECT_EQ(scene.slots[4]->NoPhysics, 0);
    EXPECT_EQ(parent.ChildModelSections, (std::vector<std::string>{"PropEntry", "BombEntry"}));
    EXPECT_TRUE(messages.Messages().empty());
}

// Follows from the order of placement: the child takes slot 3 first and the parent, set later on
// the same slot, takes it over. The order the other way round would leave the child there.
TEST_F(ModelLoadTest, AParentOnItsChildsSlotReplacesIt) {
    Write("child.3dm", "[Main]\nModelNumber=3\n");
    const Model& parent = Load("parent.3dm", "[Main]\nModelNumber=3\n[Models]\nC\n[C]\nFileName=child.3dm\n");
    EXPECT_EQ(scene.slots[3].get(), &parent);
    EXPECT_EQ(scene.placements, (std::vector<std::string>{"set 3 C", "set 3 MAINMODEL"}));
}

// The list names Nothing, but there is no such section, so FileName is empty and the path is
// whatever LocateDataFile makes of an empty name next to the parent's file. The parent has number
// 2 so that it does not replace this child, which lands in slot 0.
TEST_F(ModelLoadTest, AnEntryWithoutKeysLoadsAStaticChildFromTheEmptyName) {
    Load("parent.3dm", "[Main]\nModelNumber=2\n[Models]\nNothing\n");
    ASSERT_EQ(scene.placements.size(), 2u);
    EXPECT_EQ(scene.placements[0], "set 0 Nothing");
    ASSERT_NE(scene.slots[0], nullptr);
    EXPECT_EQ(scene.slots[0]->dataFilePath, LocateDataFile("", folder.File("parent.3dm")));
    EXPECT_EQ(scene.slots[0]->Static, 1);
    EXPECT_EQ(scene.slots[0]->NoPhysics, 1);
}

// Covers a loop through a second file (a to b and back to a) and a file that names itself. The
// second is spelled "./a.3dm", so the check must see through different spellings of one path. Only
// the entry that closes the loop is refused; the models around it are still placed.
TEST_F(ModelLoadTest, ChildCyclesAreRefused) {
    Write("b.3dm", "[Main]\nModelNumber=2\n[Models]\nBackToA\n[BackToA]\nFileName=a.3dm\n");
    Load("a.3dm", "[Main]\nModelNumber=1\n[Models]\nB\nMyself\n[B]\nFileName=b.3dm\n[Myself]\nFileName=./a.3dm\n");
    EXPECT_EQ(scene.placements, (std::vector<std::string>{"set 2 B", "set 1 MAINMODEL"}));
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    // BackToA is reported first because B is read with all its children before the next entry,
    // Myself, is looked at.
    EXPECT_NE(texts[0].find("the child model BackToA"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("the child model Myself"), std::string::npos) << texts[1];
}

TEST_F(ModelLoadTest, ChildrenNestAtMostEightDeep) {
    // m0 -> m1 -> ... -> m10; m0 is loaded first, m1 to m8 are its descendants.
    for (int i = 1; i <= 10; ++i)
        Write("m" + std::to_string(i) + ".3dm", "[Main]\nModelNumber=" + std::to_string(i) +
                                                    "\n[Models]\nNext\n[Next]\nFileName=m" + std::to_string(i + 1) +
                                                    ".3dm\n");
    Load("m0.3dm", "[Main]\nModelNumber=0\n[Models]\nNext\n[Next]\nFileName=m1.3dm\n");
    for (int i = 1; i <= 8; ++i) EXPECT_NE(scene.slots[i], nullptr) << i;
    // m8 is the eighth level below m0 and is kept; its entry for m9 is refused. Reading stops
    // there, so m10 and the file m11, which is never written, are not reached and a single message
    // is enough.
    EXPECT_EQ(scene.slots[9], nullptr);
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("more than 8 levels deep"), std::string::npos) << texts[0];
}

// The number 3 is a valid slot, so the null result comes from the absent scene alone.
TEST_F(ModelLoadTest, WithoutASceneNothingIsKept) {
    CurrentModelScene = nullptr;
    const std::string path = Write("m.3dm", "[Main]\nModelNumber=3\n[Models]\nC\n[C]\nFileName=m.3dm\n");
    EXPECT_EQ(LoadModel(path, "MAINMODEL", false), nullptr);
    // Reading alone works and reports the cycle.
    Model model(path, "MAINMODEL");
    // The file names itself as its child. That entry is refused, but the read as a whole still
    // succeeds and the model's own keys are filled in.
    EXPECT_TRUE(model.ReadFile());
    EXPECT_EQ(model.ModelNumber, 3);
}

}  // namespace

namespace {

// Several limits are met in one file: a title of 5000 characters, 3000 list lines over seven
// sections, values of 3000 nested brackets, and about fifty thousand lines of filler in a section
// that no list names.
TEST_F(ModelLoadTest, ATenMegabyteFileLoads) {
    std::string text = "[Main]\nModelNumber=12\nShortTitle=" + std::string(5000, 'T') + "\n[Forces]\n";
    for (int i = 0; i < 3000; ++i) text += "F" + std::to_string(i % 7) + "\n";
    for (int i = 0; i < 7; ++i)
        text += "[F" + std::to_string(i) + "]\nValue=" + std::string(3000, '(') + "1" + std::string(3000, ')') + "\n";
    const std::string filler = "Junk=" + std::string(200, 'x') + "\n";
    text += "[Filler]\n";
    while (text.size() < 10u * 1024 * 1024) text += filler;
    const Model& m = Load("big.3dm", text);
    EXPECT_EQ(m.ModelNumber, 12);
    // The overlong title is cut to the limit of a profile value and not refused.
    EXPECT_EQ(m.ShortTitle.size(), kProfileValueLimit);
    EXPECT_EQ(m.Forces.size(), static_cast<size_t>(kMaxListLines));
    // A list that is too long gives one message by itself, as LongListsAreCutWithOneMessage shows,
    // so neither the cut title nor the nested brackets may add another.
    EXPECT_EQ(messages.Count(), 1u);
}

}  // namespace
