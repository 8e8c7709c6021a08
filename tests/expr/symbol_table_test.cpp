// The symbol table: interning, unknown names, replacement, the system objects and the
// lifetime of nodes that owners register.

#include "expression_fixture.h"

#include "expr/math_line.h"
#include "expr/operators.h"

namespace {

using SymbolTable = ExpressionTest;

// Number nodes are interned by spelling, not by value: "2" and "2.0" both hold 2.0 yet get
// separate nodes and separate entries. The first lookup of a spelling adds one entry and a repeat
// adds none, so the count goes up by one and then by two in total.
TEST_F(SymbolTable, InternsEachNumberTextOnce) {
    const int32_t before = SystemCalcTable.Count();
    auto two = SystemCalcTable.Lookup("2");
    EXPECT_EQ(SystemCalcTable.Lookup("2"), two);
    EXPECT_EQ(SystemCalcTable.Count(), before + 1);
    auto twoPointZero = SystemCalcTable.Lookup("2.0");
    EXPECT_NE(twoPointZero, two);
    EXPECT_EQ(SystemCalcTable.Count(), before + 2);
    EXPECT_EQ(static_cast<ObjCalcConst&>(*twoPointZero).Value(), 2.0);
    // A constant carries no name of its own. The spelling is kept only by the table entry, where
    // NameAt finds it.
    EXPECT_TRUE(two->Name().empty());

    // A lone point counts as a number text with the value 0. It still gets an entry of its own at
    // the end of the table instead of sharing entry 0.
    auto dot = SystemCalcTable.Lookup(".");
    EXPECT_EQ(static_cast<ObjCalcConst&>(*dot).Value(), 0.0);
    EXPECT_EQ(SystemCalcTable.NameAt(SystemCalcTable.Count() - 1), ".");
    EXPECT_EQ(static_cast<ObjCalcConst&>(*SystemCalcTable.Lookup("1.5e-3")).Value(), 0.0015);
    // Only the leading part that forms a number is converted, so "1.2.3" gives 1.2, and the rest
    // is dropped without a message.
    EXPECT_EQ(static_cast<ObjCalcConst&>(*SystemCalcTable.Lookup("1.2.3")).Value(), 1.2);
    EXPECT_EQ(messages.Count(), 0u);
}

// A failed lookup hands back entry 0, the constant zero, so callers get a usable node for an
// unknown name. Names are case-sensitive: "Sin" fails where "sin" is found. Failures are not
// remembered, so the second "Sin" shows its message again and the four failed lookups give four
// boxes.
TEST_F(SymbolTable, UnknownNamesShowOneMessageEachAndGiveEntryZero) {
    const int32_t before = SystemCalcTable.Count();
    EXPECT_EQ(SystemCalcTable.Lookup("&"), SystemCalcTable.NodeAt(0));
    EXPECT_EQ(SystemCalcTable.Lookup("Sin"), SystemCalcTable.NodeAt(0));
    EXPECT_EQ(SystemCalcTable.Lookup("SIN"), SystemCalcTable.NodeAt(0));
    EXPECT_EQ(SystemCalcTable.Lookup("Sin"), SystemCalcTable.NodeAt(0));
    EXPECT_EQ(SystemCalcTable.Lookup("sin")->Name(), "sin");
    // Unlike a new number text, an unknown name leaves no entry behind.
    EXPECT_EQ(SystemCalcTable.Count(), before);
    const auto boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "Token '&' Undefined or Illegal");
    EXPECT_EQ(boxes[3].text, "Token 'Sin' Undefined or Illegal");
    EXPECT_EQ(boxes[3].title, "Syntax Error");
    // "0.0" is the name of entry 0 itself, so this lookup finds the shared zero and adds nothing.
    EXPECT_EQ(SystemCalcTable.Lookup("0.0"), SystemCalcTable.NodeAt(0));
    EXPECT_EQ(SystemCalcTable.Count(), before);
}

TEST_F(SymbolTable, UnknownNamesBindToZeroEvenBeforeTheSystemObjects) {
    // Emptying the table removes the operators too, which is why "+" is reported along with
    // "_Tick". The 3 still converts, as numbers need no entry made beforehand.
    SystemCalcTable.Clear();
    MathLine line("_Tick+3");
    EXPECT_EQ(messages.Count(), 2u);  // "_Tick" and "+"
    EXPECT_EQ(line.Evaluate(), 3.0);
}

// An expression looks its names up once, when it is built, and keeps the nodes it found.
// Registering a name that exists swaps the node inside its entry, which expressions already built
// do not notice: the first line gives 0.125 * 2 = 0.25 and the second 7 * 2 = 14.
TEST_F(SymbolTable, ARegistrationTakesOverOnlyForExpressionsBuiltAfterIt) {
    MathLine before("_Tick*2");
    FrameDeltaSeconds = 0.125;
    auto replacement = std::make_shared<ScriptedValue>("_Tick", std::vector<double>{7.0});
    const int32_t count = SystemCalcTable.Count();
    SystemCalcTable.Register(replacement);
    EXPECT_EQ(SystemCalcTable.Count(), count);
    // 56 is the place of "_Tick" in the fixed order of system objects, so it has to change if an
    // object is inserted before it.
    EXPECT_EQ(SystemCalcTable.NameAt(56), "_Tick");
    EXPECT_EQ(SystemCalcTable.NodeAt(56), replacement);
    MathLine after("_Tick*2");
    EXPECT_EQ(before.Evaluate(), 0.25);
    EXPECT_EQ(after.Evaluate(), 14.0);

    auto first = std::make_shared<ScriptedValue>("Gear", std::vector<double>{1.0});
    auto second = std::make_shared<ScriptedValue>("Gear", std::vector<double>{2.0});
    SystemCalcTable.Register(first);
    SystemCalcTable.Register(second);
    // The two registrations of "Gear" add one entry between them, and the later node wins.
    EXPECT_EQ(SystemCalcTable.Count(), count + 1);
    EXPECT_EQ(SystemCalcTable.Lookup("Gear"), second);
}

// Positions matter as well as names. Entry 0 has to be the zero constant because unknown names
// bind to it, and another test finds "_Tick" by its index. A new system object means changing this
// list and each 62 in these tests.
TEST_F(SymbolTable, HoldsTheSystemObjectsInTheirFixedOrder) {
    const char* names[] = {
        "0.0", "+", "-", "*", "/", ">", "<", "=", "#", "^", "!", "(", ")", ",",
        "exp", "rnd", "sin", "log", "ln", "tan", "asin", "acos", "atan", "int", "spawn", "cos", "sqrt", "dist",
        "dist3d", "if", "max", "min", "abs",
        "_LocationX", "_LocationY", "_LocationZ", "_OrientationX", "_OrientationY", "_OrientationZ",
        "_AngularSpeedX", "_AngularSpeedY", "_AngularSpeedZ", "_SpeedX", "_SpeedY", "_SpeedZ",
        "_SpeedVectorX", "_SpeedVectorY", "_SpeedVectorZ", "_CGX", "_CGY", "_CGZ", "_TotalWeight", "_Distance",
        "_UpVecX", "_UpVecY", "_UpVecZ", "_Tick", "_AngleOfAttack", "_AngleOfOffset", "_VectorX", "_VectorY",
        "_VectorZ",
    };
    // A fatal check, because the loop below relies on there being 62 entries to index.
    ASSERT_EQ(SystemCalcTable.Count(), 62);
    for (int32_t i = 0; i < 62; ++i) {
        EXPECT_EQ(SystemCalcTable.NameAt(i), names[i]) << i;
        ASSERT_NE(SystemCalcTable.NodeAt(i), nullptr);
        // Entry 0 is the exception: its entry is named "0.0", but its node is a constant and has
        // an empty name.
        EXPECT_EQ(SystemCalcTable.NodeAt(i)->Name(), i == 0 ? "" : names[i]) << i;
    }
    EXPECT_EQ(SystemCalcTable.NodeAt(0)->Kind(), NodeKind::Constant);
    EXPECT_EQ(static_cast<ObjCalcConst&>(*SystemCalcTable.NodeAt(0)).Value(), 0.0);

    // Set up again: the same names, new nodes.
    auto oldPlus = SystemCalcTable.NodeAt(1);
    // The copy in oldPlus keeps the previous node alive, so the new node cannot be given the same
    // address and the comparison below stays meaningful.
    EXPECT_TRUE(SystemCalcTable.RegisterSystemObjects());
    EXPECT_EQ(SystemCalcTable.Count(), 62);
    EXPECT_NE(SystemCalcTable.NodeAt(1), oldPlus);
}

// A model, scene or function that owns the nodes it registers.
struct Owner {
    // Ties the registrations to this object's lifetime. Copies share the tie, so the names lapse
    // only when the last copy is destroyed.
    NodeOwner owner;
    // The references that keep the nodes alive. The table does not hold a node registered with an
    // owner strongly, so clearing this list is enough to make its names unknown.
    std::vector<std::shared_ptr<ObjCalc>> nodes;
    // The list takes its copy first, because the move into Register leaves the parameter empty.
    void Add(std::shared_ptr<ObjCalc> node) {
        nodes.push_back(node);
        SystemCalcTable.Register(std::move(node), owner);
    }
};

// Follows one node through its owner's life: found while the model exists, kept by an expression
// after the model is deleted, unknown to new expressions, destroyed with the last expression, and
// replaced by a new registration.
TEST_F(SymbolTable, NamesOfAnOwnerThatIsGoneBindLikeUnknownNames) {
    auto model = std::make_unique<Owner>();
    auto gear = std::make_shared<ScriptedValue>("Gear", std::vector<double>{4.0});
    std::weak_ptr<ObjCalc> watch = gear;
    model->Add(gear);
    // Without this the test's own reference would keep the node alive and the later expiry check
    // would fail.
    gear.reset();

    auto built = std::make_unique<MathLine>("Gear*2");
    EXPECT_EQ(messages.Count(), 0u);
    model.reset();  // the model is deleted; its expression of another owner lives on
    // The expression built earlier shares ownership of the node, so it still evaluates 4 * 2 = 8.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(built->Evaluate(), 8.0);
    for (int32_t i = 0; i < SystemCalcTable.Count(); ++i) {
        if (SystemCalcTable.NameAt(i) == "Gear") {
            // The entry keeps its place and name but no longer gives a node, so code that walks
            // the table must expect null here.
            EXPECT_EQ(SystemCalcTable.NodeAt(i), nullptr);
        }
    }

    // "Gear" now binds to zero with one message, and the line gives 0 * 2 + 1 = 1.
    MathLine later("Gear*2+1");
    EXPECT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Token 'Gear' Undefined or Illegal");
    EXPECT_EQ(later.Evaluate(), 1.0);

    built.reset();
    EXPECT_TRUE(watch.expired());

    // Registered again by a new owner: found again, in the same entry.
    const int32_t count = SystemCalcTable.Count();
    // The count is taken after the expressions above were built, since their number texts add
    // entries too. With those settled, an unchanged count shows that the lapsed "Gear" entry was
    // reused.
    Owner reloaded;
    reloaded.Add(std::make_shared<ScriptedValue>("Gear", std::vector<double>{6.0}));
    EXPECT_EQ(SystemCalcTable.Count(), count);
    EXPECT_EQ(MathLine("Gear").Evaluate(), 6.0);
}

// Copying an Owner copies both the node list and the NodeOwner, so destroying the original removes
// neither the nodes nor their registrations. Only when the second copy goes does "Flap" read 0,
// with one message.
TEST_F(SymbolTable, CopiesOfAnOwnerKeepItsRegistrationsUntilTheLastGoes) {
    auto temporary = std::make_unique<Owner>();
    temporary->Add(std::make_shared<ScriptedValue>("Flap", std::vector<double>{2.0}));
    auto kept = std::make_unique<Owner>(*temporary);  // copied into its list, then the temporary goes
    temporary.reset();
    EXPECT_EQ(MathLine("Flap").Evaluate(), 2.0);
    kept.reset();
    EXPECT_EQ(MathLine("Flap").Evaluate(), 0.0);
    EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(SymbolTable, ANodeItsOwnerDroppedIsNotFound) {
    Owner scene;
    scene.Add(std::make_shared<ScriptedValue>("Wind", std::vector<double>{3.0}));
    EXPECT_EQ(MathLine("Wind").Evaluate(), 3.0);
    // The owner itself is still alive here; only its references to the node are gone. The
    // temporary expression in the line before has been destroyed as well, so nothing else holds
    // "Wind".
    scene.nodes.clear();
    EXPECT_EQ(MathLine("Wind").Evaluate(), 0.0);
    EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(SymbolTable, ANumberTextWhoseOwnerIsGoneIsANumberAgain) {
    {
        Owner odd;
        // A registered name is looked for before the text is converted as a number, so "5" gives
        // 99 while its owner lives.
        odd.Add(std::make_shared<ScriptedValue>("5", std::vector<double>{99.0}));
        EXPECT_EQ(MathLine("5").Evaluate(), 99.0);
    }
    // The lapsed entry must not turn "5" into an unknown name: the lookup converts the text again,
    // with no message.
    EXPECT_EQ(MathLine("5").Evaluate(), 5.0);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SymbolTable, TableNodesOutliveTheTableEntriesWhileExpressionsHoldThem) {
    MathLine line("sin(30)+_Tick");
    FrameDeltaSeconds = 1.0;
    // From here on only the expression holds its old nodes, the operators included. Sine takes
    // degrees and gives slightly less than 0.5 for 30, so with a tick of 1.0 the sum falls just
    // short of 1.5, and both ways of evaluating must give that same value.
    SystemCalcTable.Clear();
    SystemCalcTable.RegisterSystemObjects();
    EXPECT_DOUBLE_EQ(line.Evaluate(), 1.4999999964874112);
    EXPECT_DOUBLE_EQ(line.EvaluateByNodes(), 1.4999999964874112);
}

TEST_F(SymbolTable, RefusesNewNamesWhenFullButStillConvertsNumbers) {
    // Each generated name is new and takes one entry. No owner is passed, so the table itself
    // keeps these nodes alive after the temporary pointers are gone.
    for (int32_t i = SystemCalcTable.Count(); i < SysObjectCalcTable::kCapacity; ++i)
        ASSERT_TRUE(SystemCalcTable.Register(std::make_shared<ScriptedValue>("v" + std::to_string(i), std::vector<double>{})));
    ASSERT_EQ(SystemCalcTable.Count(), SysObjectCalcTable::kCapacity);
    EXPECT_EQ(messages.Count(), 0u);

    EXPECT_FALSE(SystemCalcTable.Register(std::make_shared<ScriptedValue>("Flaps", std::vector<double>{1.0})));
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Too many names: 'Flaps' is not registered");
    EXPECT_EQ(messages.Messages()[0].title, "Syntax Error");

    // Neither "12.5" nor "2" can get an entry in a full table. They still become constants for
    // this expression, and the count stays at capacity.
    MathLine line("12.5*2");
    EXPECT_EQ(line.Evaluate(), 25.0);
    EXPECT_EQ(SystemCalcTable.Count(), SysObjectCalcTable::kCapacity);

    // A name that has its entry can still be registered again.
    EXPECT_TRUE(SystemCalcTable.Register(std::make_shared<ScriptedValue>("v100", std::vector<double>{8.0})));
    EXPECT_EQ(MathLine("v100").Evaluate(), 8.0);
}

// Registering the system objects does not set the system count; it stays 0 until it is set
// explicitly. A value beyond the entries present is limited to them, so 1000 becomes 62.
TEST_F(SymbolTable, SystemCountCoversTheEntriesSetUpAtStart) {
    EXPECT_EQ(SystemCalcTable.SystemCount(), 0);
    SystemCalcTable.SetSystemCount(SystemCalcTable.Count());
    EXPECT_EQ(SystemCalcTable.SystemCount(), 62);
    SystemCalcTable.SetSystemCount(1000);
    EXPECT_EQ(SystemCalcTable.SystemCount(), 62);
}

}  // namespace
