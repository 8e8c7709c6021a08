// Deleting the owner of user variables, functions and quick parameters while expressions
// built from them still live: the expressions keep working, the names stop binding, and
// nothing is leaked once the expressions go (the sanitizer build checks both).

#include "model_file_fixture.h"

#include "expr/model_function_list.h"
#include "expr/quick_parameters.h"
#include "expr/user_variable_list.h"

namespace {

using OwnerLifetime = ModelFileTest;

// What a model owns of the expression language.
struct ModelParts {
    explicit ModelParts(const std::string& path) : quick(path, "Main") {
        quick.LoadQuickParameters();
        ReadUserVariablesAndFunctions(path, variables, functions);
    }
    QParmObject quick;
    UserVariableList variables;
    ModelFunctionList functions;
};

const char* const kModel =
    "[QuickParameters]\nGain\n[Gain]\nCurrentValue=2\n"
    "[UserVariables]\nTimer\nEcho\n"
    "[Timer]\nValue=0*Echo+Timer+_Tick\n"
    "[Echo]\nValue=Scale(Timer)\n"
    "[Functions]\nScale\nLift\n"
    "[Scale]\nValue=0*Echo+$1*Gain\n"
    "[Lift]\nType=Table\nDefaultValue=Timer\nNumberOfPoints=3\nX01=0\nY01=0\nX02=1\nY02=Gain\nX03=2\nY03=4\n";

TEST_F(OwnerLifetime, ExpressionsOutliveTheirOwnerAndNothingIsLeaked) {
    const std::string path = WriteFile("plane.3dm", kModel);
    auto parts = std::make_unique<ModelParts>(path);
    ASSERT_EQ(messages.Count(), 0u);
    std::weak_ptr<ObjCalc> timer = parts->variables.Find("Timer");
    std::weak_ptr<ObjCalc> scale = parts->functions.Find("Scale");
    std::weak_ptr<ObjCalc> lift = parts->functions.Find("Lift");
    std::weak_ptr<ObjCalc> gain = parts->quick.QuickParameters()[0];
    std::weak_ptr<ObjCalc> parameter = SystemCalcTable.Lookup("$1Scale");

    TestInstance plane;
    parts->variables.SetInitialValues(plane);
    FrameDeltaSeconds = 0.5;
    parts->variables.Update(plane);
    EXPECT_EQ(plane.values[0], 0.5);
    EXPECT_EQ(plane.values[1], 1.0);

    auto survivor = std::make_unique<MathLine>("Timer*10+Scale(3)+Lift(0.5)+Gain");
    CurrentModelInstance = &plane;
    EXPECT_EQ(survivor->Evaluate(), 5.0 + 6.0 + 1.0 + 2.0);

    parts->quick.QuickParameters()[0]->currentValue = 3.0;
    parts.reset();  // the model goes

    // The expression still holds every node it was bound to.
    EXPECT_FALSE(timer.expired());
    EXPECT_EQ(survivor->Evaluate(), 5.0 + 9.0 + 1.0 + 3.0);
    EXPECT_EQ(survivor->EvaluateByNodes(), 18.0);
    plane.values[0] = 1.0;
    EXPECT_EQ(survivor->Evaluate(), 10.0 + 9.0 + 1.0 + 3.0);
    // The names no longer bind.
    for (const char* name : {"Timer", "Echo", "Scale", "Lift", "Gain", "$1Scale"})
        EXPECT_EQ(SystemCalcTable.Lookup(name), SystemCalcTable.NodeAt(0)) << name;

    // Once the expression goes, every node goes: no node keeps itself alive.
    survivor.reset();
    EXPECT_TRUE(timer.expired());
    EXPECT_TRUE(scale.expired());
    EXPECT_TRUE(lift.expired());
    EXPECT_TRUE(gain.expired());
    EXPECT_TRUE(parameter.expired());
}

TEST_F(OwnerLifetime, AModelLoadedAgainAffectsOnlyExpressionsBuiltAfterIt) {
    const std::string path = WriteFile("plane.3dm", kModel);
    auto first = std::make_unique<ModelParts>(path);
    first->quick.QuickParameters()[0]->currentValue = 5.0;
    MathLine early("Scale(1)+Gain");
    auto second = std::make_unique<ModelParts>(path);
    MathLine late("Scale(1)+Gain");
    EXPECT_EQ(early.Evaluate(), 10.0);
    EXPECT_EQ(late.Evaluate(), 4.0);

    first.reset();  // the first model's names were taken over already: nothing changes
    EXPECT_EQ(Eval("Scale(1)+Gain"), 4.0);
    EXPECT_EQ(early.Evaluate(), 10.0);
    second.reset();
    EXPECT_EQ(late.Evaluate(), 4.0);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(OwnerLifetime, MovedListsKeepTheirRegistrations) {
    const std::string path = WriteFile("plane.3dm", kModel);
    UserVariableList variables;
    ModelFunctionList functions;
    ReadUserVariablesAndFunctions(path, variables, functions);
    UserVariableList movedVariables(std::move(variables));
    ModelFunctionList movedFunctions(std::move(functions));
    EXPECT_EQ(SystemCalcTable.Lookup("Timer"), movedVariables.Find("Timer"));
    EXPECT_EQ(SystemCalcTable.Lookup("Scale"), movedFunctions.Find("Scale"));
    movedVariables = UserVariableList();
    EXPECT_EQ(SystemCalcTable.Lookup("Timer"), SystemCalcTable.NodeAt(0));
}

}  // namespace
