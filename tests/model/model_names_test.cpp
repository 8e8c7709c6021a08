// The names a model file declares (input variables, quick parameters, user variables,
// functions) become known in the model's reading order.

#include "expr/math_line.h"
#include "model/model.h"
#include "tests/model/model_fixture.h"

namespace {

class ModelNamesTest : public ModelTest {
protected:
    Model& Load(const std::string& name, const std::string& text) {
        Model* model = LoadModel(Write(name, text), "MAINMODEL", false);
        EXPECT_NE(model, nullptr);
        return *model;
    }
    // The messages' first lines (the lines after it name the file).
    std::vector<std::string> SyntaxErrors() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages())
            if (m.title == "Syntax Error") texts.push_back(m.text.substr(0, m.text.find('\n')));
        return texts;
    }
    std::vector<std::string> SyntaxErrorPlaces() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages())
            if (m.title == "Syntax Error" && m.text.find('\n') != std::string::npos)
                texts.push_back(m.text.substr(m.text.find('\n') + 1));
        return texts;
    }
};

TEST_F(ModelNamesTest, EachKindOfNameIsKnownToWhatIsReadAfterIt) {
    Model& m = Load("m.3dm",
                    "[Main]\nOffsetPositionX=Gear\n"
                    "[InputVariables]\nFlaps\n[Flaps]\nType=Joystick\nID=2\n"
                    "[QuickParameters]\nPayload\n[Payload]\nDefaultValue=1.5\n"
                    "[UserVariables]\nGear\n[Gear]\nInitialValue=Half(Payload)\nValue=Gear+Later(1)\n"
                    "[Functions]\nHalf\nTwice\nEarly\nLater\n"
                    "[Half]\nValue=$1/2\n"
                    "[Twice]\nValue=Half($1)*4+Payload+Flaps+Gear\n"
                    "[Early]\nValue=Later($1)\n"
                    "[Later]\nValue=$1\n"
                    "[Masses]\nM\n[M]\nValue=Payload*Twice(1)\nPositionX=Gear\n");
    // [Main] is read before the model's names; "Later" is not known yet inside "Early".
    EXPECT_EQ(SyntaxErrors(), (std::vector<std::string>{"Token 'Gear' Undefined or Illegal",
                                                        "Token 'Later' Undefined or Illegal"}));
    EXPECT_EQ(m.OffsetPositionX, 0.0);
    ASSERT_EQ(m.UserVariables.Count(), 1);
    ASSERT_EQ(m.Functions.Count(), 4);
    ASSERT_EQ(m.QuickParameters().size(), 1u);

    // Gear's initial value: Half(Payload) = 0.75, in the instance's slot 0.
    m.UserVariables.SetInitialValues(instance);
    EXPECT_EQ(instance.values[0], 0.75);
    m.UserVariables.Update(instance);
    EXPECT_EQ(instance.values[0], 1.75);

    // The mass: Payload x Twice(1); Twice(1) = (((Half(1)*4)+Payload)+Flaps)+Gear.
    m.Masses[0].Evaluate();
    EXPECT_DOUBLE_EQ(m.Masses[0].weight, 1.5 * ((0.5 * 4) + 1.5 + 0.0 + 1.75));
    EXPECT_EQ(m.Masses[0].position.x, 1.75f);
}

TEST_F(ModelNamesTest, AnUnknownNameIsReportedWithItsFileLineSectionAndKey) {
    // A file cut short in a name: each place that reads an expression names where it is.
    const std::string text = "[Main]\nOffsetPositionX=Gear\n"
                             "[UserVariables]\nV\n[V]\nInitialValue=1\nValue=Cut\n"
                             "[Functions]\nF\n[F]\nValue=$1+Fn\n"
                             "[Forces]\nLift\n[Lift]\nValue=_AngleOfAtta";
    Load("cut.3dm", text);
    const std::string file = "File: " + folder.File("cut.3dm");
    // The load shows the first three messages about the file; the fourth comes at its end,
    // collected on one line that still names its place.
    EXPECT_EQ(SyntaxErrors(), (std::vector<std::string>{"Token 'Gear' Undefined or Illegal",
                                                        "Token 'Fn' Undefined or Illegal",
                                                        "Token 'Cut' Undefined or Illegal",
                                                        "... and 1 more message for " + folder.File("cut.3dm") + ":"}));
    EXPECT_EQ(SyntaxErrorPlaces(), (std::vector<std::string>{file + ", line 2 ([Main] OffsetPositionX)",
                                                             file + ", line 11 ([F] Value)",
                                                             file + ", line 7 ([V] Value)",
                                                             "Token '_AngleOfAtta' Undefined or Illegal - line 15 "
                                                             "([Lift] Value)"}));
    // Outside a load the message stays as it was.
    messages.Clear();
    MathLine alone("Nowhere");
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Token 'Nowhere' Undefined or Illegal");
}

TEST_F(ModelNamesTest, AtMost128UserVariablesInSlotOrder) {
    std::string text = "[UserVariables]\n";
    for (int i = 0; i < 130; ++i) text += "V" + std::to_string(i) + "\n";
    for (int i = 0; i < 130; ++i) text += "[V" + std::to_string(i) + "]\nInitialValue=" + std::to_string(i) + "\n";
    text += "[Masses]\nM\n[M]\nValue=V127+V128\n";
    Model& m = Load("m.3dm", text);
    ASSERT_EQ(m.UserVariables.Count(), 128);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(m.UserVariables.Variables()[i]->Slot(), i);
    EXPECT_EQ(m.UserVariables.Variables()[127]->Name(), "V127");
    EXPECT_EQ(SyntaxErrors(), (std::vector<std::string>{"Token 'V128' Undefined or Illegal"}));
    EXPECT_EQ(messages.Count(), 1u) << "the ignored lines themselves give no message";
    m.UserVariables.SetInitialValues(instance);
    m.Masses[0].Evaluate();
    EXPECT_EQ(m.Masses[0].weight, 127.0);
}

TEST_F(ModelNamesTest, AChildsNamesComeAfterItsParentsComponents) {
    // Both files declare the user variable Mode. The parent's force was built before the
    // child registered its own Mode, so it keeps the parent's variable (slot 1).
    Write("child.3dm", "[Main]\nModelNumber=4\n[UserVariables]\nMode\n[Mode]\nInitialValue=7\n");
    Model& parent = Load("parent.3dm",
                         "[UserVariables]\nOther\nMode\n[Mode]\nInitialValue=3\n"
                         "[Forces]\nF\n[F]\nValue=Mode\n[Models]\nKid\n[Kid]\nFileName=child.3dm\n");
    Model& child = *scene.slots[4];
    parent.UserVariables.SetInitialValues(instance);
    parent.Forces[0].Evaluate();
    EXPECT_EQ(parent.Forces[0].value, 3.0);
    // An expression built now finds the child's Mode (slot 0).
    TestInstance other;
    child.UserVariables.SetInitialValues(other);
    CurrentModelInstance = &other;
    EXPECT_EQ(MathLine("Mode").Evaluate(), 7.0);
}

TEST_F(ModelNamesTest, ADestroyedModelsNamesAreNoLongerFound) {
    const std::string path = Write("m.3dm",
                                   "[UserVariables]\nGear\n[Functions]\nHalf\n[Half]\nValue=$1/2\n"
                                   "[QuickParameters]\nPayload\n[Payload]\nDefaultValue=2\n");
    LoadModel(path, "MAINMODEL", false);
    MathLine early("Half(Payload)+Gear");
    EXPECT_TRUE(messages.Messages().empty());
    scene.slots[0].reset();  // the slot's model is replaced or the scene goes
    EXPECT_EQ(early.Evaluate(), 1.0) << "expressions built earlier keep what they were bound to";
    MathLine late("Payload");
    EXPECT_EQ(SyntaxErrors(), (std::vector<std::string>{"Token 'Payload' Undefined or Illegal"}));
}

}  // namespace
