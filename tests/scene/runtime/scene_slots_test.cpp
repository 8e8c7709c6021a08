// The model slot table: scene models from slot 500, the aircraft of a session after them,
// models at their ModelNumber, and models that do not fit.

#include "tests/scene/runtime/scene_fixture.h"

namespace {

// Writes small model files and a scene text, loads them through the fixture, and checks which
// entries of the slot table end up filled. OccupiedSlots turns the table into a list of indices,
// so a single comparison catches both a missing model and a stray one. The tests write their model
// files before the load that reads them, and use the fixture's message count to tell whether a
// load complained.
class SceneSlotsTest : public SceneTest {
protected:
    // Needs a loaded scene, since it dereferences the fixture's pointer. The upward walk gives a
    // sorted list, whatever order the models were loaded in.
    std::vector<int32_t> OccupiedSlots() const {
        std::vector<int32_t> slots;
        for (int32_t i = 0; i < kSceneSlotCount; ++i)
            if (scene->ModelInSlot(i)) slots.push_back(i);
        return slots;
    }
};

TEST_F(SceneSlotsTest, SceneModelsTakeSlotsFrom500AndSessionAircraftFollow) {
    WriteModel("a.3dm", "A");
    WriteModel("b.3dm", "B");
    WriteModel("c.3dm", "C");
    WriteModel("p.3dm", "P");
    WriteModel("q.3dm", "Q");
    // First leaves both flags out, Second sets them to 0, and Third uses the odd spellings 0.0 and
    // 2.
    Scene& s = LoadScene(
        "[Models]\nFirst\nSecond\nThird\n"
        "[First]\nFileName=a.3dm\n[Second]\nFileName=b.3dm\nStatic=0\nNoPhysics=0\n[Third]\nFileName=c.3dm\n"
        "Static=0.0\nNoPhysics=2\n");
    EXPECT_EQ(OccupiedSlots(), (std::vector<int32_t>{500, 501, 502}));
    EXPECT_EQ(s.nextFreeSlot, 503);
    EXPECT_EQ(s.ModelInSlot(500)->ShortTitle, "A");
    EXPECT_EQ(s.ModelInSlot(500)->sectionName, "First");
    EXPECT_EQ(s.ModelInSlot(502)->sectionName, "Third");
    // Static and NoPhysics come from the entry, 1 each by default, whatever the model says.
    EXPECT_EQ(s.ModelInSlot(500)->Static, 1);
    EXPECT_EQ(s.ModelInSlot(500)->NoPhysics, 1);
    EXPECT_EQ(s.ModelInSlot(501)->Static, 0);
    EXPECT_EQ(s.ModelInSlot(501)->NoPhysics, 0);
    EXPECT_EQ(s.ModelInSlot(502)->Static, 0);
    // The 2 in the entry reads back as 1, so the value is kept as a flag.
    EXPECT_EQ(s.ModelInSlot(502)->NoPhysics, 1);

    // A zero byte ends each name and an empty name ends the list. A missing file would still take
    // a slot, so reading on to never.3dm would show up as slot 505.
    const std::string packed = std::string("p.3dm") + '\0' + "q.3dm" + '\0' + '\0' + "never.3dm" + '\0';
    // The size is passed explicitly because a view made from the bare pointer would stop after
    // p.3dm.
    s.AddModelFiles(std::string_view(packed.data(), packed.size()));
    EXPECT_EQ(s.firstAircraftSlot, 503);
    EXPECT_EQ(OccupiedSlots(), (std::vector<int32_t>{500, 501, 502, 503, 504}));
    EXPECT_EQ(s.ModelInSlot(503)->ShortTitle, "P");
    // Aircraft have no scene entry, so they get this fixed section name, and their two flags are 0
    // instead of the entry default of 1.
    EXPECT_EQ(s.ModelInSlot(504)->sectionName, "mmodel");
    EXPECT_EQ(s.ModelInSlot(504)->Static, 0);
    EXPECT_EQ(s.ModelInSlot(504)->NoPhysics, 0);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneSlotsTest, AnEmptyAircraftListOnlySetsTheFirstAircraftSlot) {
    Scene& s = LoadScene("[Main]\n");
    // The length of 1 keeps the zero byte in the view; without it the view would be empty.
    s.AddModelFiles(std::string_view("\0", 1));
    EXPECT_EQ(s.firstAircraftSlot, 500);
    s.AddModelFiles(std::vector<std::string>{});
    EXPECT_EQ(s.firstAircraftSlot, 500);
    // An unterminated last name is still a name.
    WriteModel("p.3dm", "P");
    s.AddModelFiles(std::string_view("p.3dm"));
    // The two empty lists used up no slot, so this aircraft still gets 500.
    EXPECT_EQ(OccupiedSlots(), (std::vector<int32_t>{500}));
}

TEST_F(SceneSlotsTest, AMissingModelFileStillTakesItsSlot) {
    // Gone has no section at all, while Named has one that points to a file that does not exist.
    // Both keep their place, so the numbers of later models do not shift.
    Scene& s = LoadScene("[Models]\nGone\nNamed\n[Named]\nFileName=nothere.3dm\n");
    EXPECT_EQ(OccupiedSlots(), (std::vector<int32_t>{500, 501}));
    EXPECT_EQ(s.ModelInSlot(500)->sectionName, "Gone");
}

TEST_F(SceneSlotsTest, ModelsWithTheSameModelNumberReplaceEachOther) {
    const std::string a = WriteModel("a.3dm", "A", "ModelNumber=7\n");
    const std::string b = WriteModel("b.3dm", "B", "ModelNumber=7\n");
    Scene& s = LoadScene("[Main]\n");
    LoadModel(a, "one", false);
    Model* second = LoadModel(b, "two", false);
    EXPECT_EQ(OccupiedSlots(), (std::vector<int32_t>{7}));
    EXPECT_EQ(s.ModelInSlot(7), second);
    EXPECT_EQ(second->ShortTitle, "B");
}

TEST_F(SceneSlotsTest, ChildModelsOfSceneModelsSitAtTheirModelNumber) {
    WriteModel("child.3dm", "Child", "ModelNumber=12\n");
    WriteModel("parent.3dm", "Parent", "[Models]\nKid\n[Kid]\nFileName=child.3dm\n");
    Scene& s = LoadScene("[Models]\nP\n[P]\nFileName=parent.3dm\n");
    // The child uses its own number, 12, and takes nothing from the sequence that starts at 500.
    EXPECT_EQ(OccupiedSlots(), (std::vector<int32_t>{12, 500}));
    EXPECT_EQ(s.ModelInSlot(12)->ShortTitle, "Child");
    EXPECT_EQ(s.ModelInSlot(12)->Static, 1);  // the parent's entry defaults
}

TEST_F(SceneSlotsTest, ModelsPastTheLastSlotAreRefusedWithOneMessage) {
    WriteModel("a.3dm", "A");
    // The models that find no slot are not read: the child of p.3dm never reaches slot 5.
    WriteModel("kid.3dm", "Kid", "ModelNumber=5\n");
    WriteModel("p.3dm", "P", "[Models]\nKid\n[Kid]\nFileName=kid.3dm\n");
    std::string text = "[Models]\n";
    for (int i = 0; i < 530; ++i) text += "M" + std::to_string(i) + "\n";
    // Slots 500 to 1023 hold 524 models, so M0 to M523 fit and use a.3dm. The six entries from
    // M524 on use p.3dm, whose child would fill slot 5 if the file were read.
    for (int i = 0; i < 530; ++i) text += "[M" + std::to_string(i) + "]\nFileName=" + (i < 524 ? "a" : "p") + ".3dm\n";
    Scene& s = LoadScene(text);
    EXPECT_EQ(s.nextFreeSlot, 1024);
    EXPECT_EQ(OccupiedSlots().size(), 524u);
    EXPECT_EQ(s.ModelInSlot(1023)->sectionName, "M523");
    EXPECT_EQ(s.ModelInSlot(5), nullptr);
    // Six models are refused but only the first is reported. The assertion guards the indexing
    // below.
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Scene Definition Error");
    EXPECT_NE(messages.Messages()[0].text.find("(M524) would take slot 1024"), std::string::npos)
        << messages.Messages()[0].text;
    // The session's aircraft find no slot either; nothing breaks.
    s.AddModelFiles(std::vector<std::string>{"a.3dm"});
    // The first aircraft slot is set even when it lies one past the table, so a lookup there must
    // give null instead of reading beyond the end.
    EXPECT_EQ(s.firstAircraftSlot, 1024);
    EXPECT_EQ(s.ModelInSlot(1024), nullptr);
    EXPECT_EQ(s.ModelInSlot(-1), nullptr);
}

TEST_F(SceneSlotsTest, DestroyingTheSceneDestroysItsModels) {
    const std::string a = WriteModel("a.3dm", "A", "[UserVariables]\nSceneOwned\n[SceneOwned]\nValue=1\n");
    LoadScene("[Models]\nM\n[M]\nFileName=a.3dm\n");
    // Building the expression is enough to look up the name; an unknown one adds a message, as the
    // second attempt shows.
    MathLine("SceneOwned");
    EXPECT_EQ(messages.Count(), 0u);
    scene.reset();
    MathLine("SceneOwned");  // the name went with its model
    EXPECT_EQ(messages.Count(), 1u);
}

}  // namespace
