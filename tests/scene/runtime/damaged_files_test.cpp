// Damaged copies of the sample data: what cannot be opened or read is said once, naming the
// file and line that ask for it, and a file full of bad values gives a few messages and one
// that collects the rest.

#include "expr/load_messages.h"
#include "model/model_object3d.h"
#include "platform/render/recording_device.h"
#include "scene/object3d_maker.h"
#include "tests/scene/runtime/scene_fixture.h"
#include "tests/support/noise_mesh.h"

#include <filesystem>
#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

namespace {

class DamagedFilesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // A copy of the sample program folder's scenes and models, to be damaged.
        for (const char* part : {"SCENES", "MODELS", "MAPS"})
            std::filesystem::copy(std::string(VL_DATA_FOLDER) + "/" + part, folder.File(part),
                                  std::filesystem::copy_options::recursive);
        SetProgramFolder(folder.Path());
        InstallObject3DMaker();
    }
    void TearDown() override {
        SceneTest::TearDown();
        MakeObject3D = nullptr;
    }

    std::string ScenePath() const { return folder.File("SCENES/default/default.sce"); }

    // Replaces the first `from` in the copied file.
    void Damage(const std::string& relative, const std::string& from, const std::string& to) {
        std::string text = folder.Read(relative);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        folder.Write(relative, text.replace(at, from.size(), to));
        FlushProfileCache();
    }

    // The line number (from 1) of the first line of the copied file that holds the text.
    int LineOf(const std::string& relative, const std::string& text) const {
        std::istringstream lines(folder.Read(relative));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number)
            if (line.find(text) != std::string::npos) return number;
        return 0;
    }

    Scene& LoadDefaultScene() {
        scene = std::make_unique<Scene>(ScenePath());
        scene->Load();
        return *scene;
    }

    // Every expression value of the file made the bad value (a name that means nothing, or
    // "nan"), keeping the keys that name files, sections and titles.
    void FillWithBadValues(const std::string& relative, const std::string& bad) {
        static const std::regex value("^(\\w+)=(.*)$");
        static const std::regex kept("FileName|MeshFile|MapFile|ModelName|ShortTitle|Type|Message|TabName|SortName|"
                                     "Prompt|Hint|Font|Text|SoundFile|Description\\d|Author|.*Path|ThumbnailFile|"
                                     "PreviewFile|Format|TransparencyMode|Name|ModelNumber");
        std::istringstream lines(folder.Read(relative));
        std::string line, damaged;
        std::smatch match;
        while (std::getline(lines, line)) {
            if (std::regex_match(line, match, value) && !std::regex_match(match[1].str(), kept))
                line = match[1].str() + "=" + bad;
            damaged += line + "\n";
        }
        folder.Write(relative, damaged);
        FlushProfileCache();
    }

    // The messages whose text holds the part.
    std::vector<CapturingMessageSink::Message> MessagesWith(const std::string& part) const {
        std::vector<CapturingMessageSink::Message> found;
        for (const auto& m : messages.Messages())
            if (m.text.find(part) != std::string::npos) found.push_back(m);
        return found;
    }
};

TEST_F(DamagedFilesTest, AModelFileThatCannotBeOpenedIsSaidOnceWithTheSceneLine) {
    Damage("SCENES/default/default.sce", "FileName=hangar.3dm", "FileName=nothere.3dm");
    // A second entry naming the same missing file is not said again.
    Damage("SCENES/default/default.sce", "[Hangar]\n", "[Hangar]\nFileName=nothere.3dm\n[Spare]\n");
    Damage("SCENES/default/default.sce", "Hangar\nWindsock\n", "Hangar\nSpare\nWindsock\n");
    Scene& s = LoadDefaultScene();
    const int line = LineOf("SCENES/default/default.sce", "FileName=nothere.3dm");
    ASSERT_GT(line, 0);
    ASSERT_EQ(messages.Count(), 1u);
    const auto message = messages.Messages()[0];
    EXPECT_EQ(message.title, "Scene Definition Error");
    EXPECT_EQ(message.text.rfind("Scene " + ScenePath() + ": the model file nothere.3dm of [Hangar] cannot be opened", 0),
              0u)
        << message.text;
    EXPECT_NE(message.text.find("\nFile: " + ScenePath() + ", line " + std::to_string(line) + " ([Hangar] FileName)"),
              std::string::npos)
        << message.text;
    EXPECT_NE(message.text.find(folder.File("SCENES/default")), std::string::npos) << message.text;  // looked there

    // The load goes on: the entry still takes its slot, empty, and the others load whole.
    ASSERT_NE(s.ModelInSlot(501), nullptr);
    EXPECT_EQ(s.ModelInSlot(501)->sectionName, "Hangar");
    EXPECT_TRUE(s.ModelInSlot(501)->Objects3D.empty());
    ASSERT_NE(s.ModelInSlot(503), nullptr);
    EXPECT_EQ(s.ModelInSlot(503)->sectionName, "Windsock");
    EXPECT_EQ(s.ModelInSlot(503)->Objects3D.size(), 1u);
    EXPECT_EQ(s.nextFreeSlot, 506);
}

TEST_F(DamagedFilesTest, AChildModelFileThatCannotBeOpenedIsSaidWithTheModelLine) {
    folder.Write("MODELS/parent.3dm", "[Main]\nShortTitle=Parent\nModelNumber=0\n[Models]\nKid\n[Kid]\nFileName=gone.3dm\n"
                                      "ModelNumber=9\n");
    FlushProfileCache();
    LoadScene("[Main]\n");
    scene->LoadMainModel("parent.3dm");
    const auto said = MessagesWith("the model file gone.3dm of [Kid] cannot be opened");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].title, "Model Definition Error");
    EXPECT_NE(said[0].text.find("\nFile: " + folder.File("MODELS/parent.3dm") + ", line 7 ([Kid] FileName)"),
              std::string::npos)
        << said[0].text;
}

TEST_F(DamagedFilesTest, AMeshThatCannotBeReadIsAMessageNamingTheModelLine) {
    // A cut .3df mesh of the scene, said while the scene loads.
    folder.Write("SCENES/default/hangar.3df", folder.Read("SCENES/default/hangar.3df").substr(0, 10));
    LoadDefaultScene();
    const int hangarLine = LineOf("SCENES/default/hangar.3dm", "MeshFile=hangar.3df");
    const auto damaged = MessagesWith("3D MeshFile " + folder.File("SCENES/default/hangar.3df") + " is damaged");
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].title, "Model Definition Error");
    EXPECT_NE(damaged[0].text.find("\nFile: " + folder.File("SCENES/default/hangar.3dm") + ", line " +
                                   std::to_string(hangarLine) + " ("),
              std::string::npos)
        << damaged[0].text;
    EXPECT_EQ(messages.Count(), 1u);

    // A missing .x mesh of the flown glider, found missing when the device objects are made:
    // a message box, not only a line on the standard error.
    messages.Clear();
    std::filesystem::remove(folder.File("MODELS/glider_canopy.x"));
    scene->LoadMainModel("glider.3dm");
    RecordingDevice device;
    ::testing::internal::CaptureStderr();
    scene->CreateDeviceObjects(device);
    ::testing::internal::GetCapturedStderr();
    // Not found anywhere: the name as the model gives it, and the folders it was looked for in.
    const auto missing = MessagesWith("3D MeshFile glider_canopy.x not found; looked for in:\n" +
                                      folder.File("MODELS") + "\n" + folder.File("MESHES") + "\n" + folder.Path() +
                                      "\nFile: ");
    ASSERT_EQ(missing.size(), 1u) << (messages.Count() ? messages.Messages()[0].text : "");
    EXPECT_EQ(missing[0].title, "Model Definition Error");
    EXPECT_NE(missing[0].text.find("\nFile: " + folder.File("MODELS/glider.3dm") + ", line " +
                                   std::to_string(LineOf("MODELS/glider.3dm", "MeshFile=glider_canopy.x")) +
                                   " ([Canopy] MeshFile)"),
              std::string::npos)
        << missing[0].text;
    scene->ReleaseDeviceObjects();

    // A missing .3df mesh of the scene, said while the scene loads.
    messages.Clear();
    std::filesystem::remove(folder.File("SCENES/default/hangar.3df"));
    LoadDefaultScene();
    const auto hangar = MessagesWith("3D MeshFile hangar.3df not found; looked for in:\n" +
                                     folder.File("SCENES/default") + "\n" + folder.File("MODELS") + "\n" +
                                     folder.File("MESHES") + "\n" + folder.Path() + "\nFile: " +
                                     folder.File("SCENES/default/hangar.3dm") + ", line " + std::to_string(hangarLine));
    EXPECT_EQ(hangar.size(), 1u) << (messages.Count() ? messages.Messages()[0].text : "");
}

// A model or scene full of bad values: the first messages about the file are shown, then one
// that counts the rest and lists their first lines, when the load ends. A flown model's load
// ends with its first step, which finds what its bad masses make of it.
TEST_F(DamagedFilesTest, AFileFullOfBadValuesGivesAFewMessagesAndOneForTheRest) {
    struct Case {
        const char* name;
        const char* damaged;  // the file filled with bad values
        const char* bad;      // the value that fills it
        std::function<void()> load;
    };
    auto flyTrainer = [&] {
        LoadScene("[Main]\n");
        scene->LoadMainModel("trainer.3dm");
    };
    const Case cases[] = {
        {"model of unknown names", "MODELS/trainer.3dm", "NoSuchName", flyTrainer},
        {"model of nan", "MODELS/trainer.3dm", "nan", flyTrainer},
        {"scene", "SCENES/default/default.sce", "NoSuchName", [&] { LoadDefaultScene(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillWithBadValues(c.damaged, c.bad);
        messages.Clear();
        NoMassWarningPending = NoInertiaWarningPending = NonFiniteMotionWarningPending = 1;
        c.load();
        scene->FrameMove(1.0 / 60.0);
        const std::string file = folder.File(c.damaged);
        const auto shown = messages.Messages();
        size_t aboutFile = 0;
        for (const auto& m : shown) aboutFile += m.text.find(file) != std::string::npos;
        EXPECT_EQ(aboutFile, kLoadMessagesShownPerFile + 1);
        ASSERT_FALSE(shown.empty());
        // The summary comes last, when the load has ended.
        const std::string& summary = shown.back().text;
        const std::string head = "... and ";
        ASSERT_EQ(summary.rfind(head, 0), 0u) << summary;
        const size_t more = std::stoul(summary.substr(head.size()));
        EXPECT_GT(more, 50u);
        EXPECT_NE(summary.find(" more messages for " + file + ":\n"), std::string::npos) << summary;
        EXPECT_NE(summary.find("\nToken '" + std::string(c.bad) + "' Undefined or Illegal - line "), std::string::npos)
            << summary;
        EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), static_cast<long>(kLoadMessagesListed + 1));
    }
}

// A model file cut short says so once, naming the file, where it ends and the sections its
// lists name that are gone; the same file whole, or only without its last line end, says
// nothing. Neither does a cut that leaves a last line a whole file may end with.
TEST_F(DamagedFilesTest, AModelFileCutShortSaysWhatIsMissing) {
    const std::string whole = folder.Read("MODELS/trainer.3dm");
    const size_t leftWing = whole.find("[LeftWing]");
    ASSERT_NE(leftWing, std::string::npos);
    const size_t insideDrag = whole.find('(', whole.find("CoeffOfDrag=", leftWing)) + 1;
    const size_t fin = whole.find("[Fin]");
    ASSERT_NE(fin, std::string::npos);
    const size_t beforeEquals = whole.find("CoeffOfDrag=", fin) + 8;
    const size_t insideHeader = whole.find("[Body]") + 3;
    auto lineAt = [&](size_t end) { return std::to_string(std::count(whole.begin(), whole.begin() + end, '\n') + 1); };
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> said;  // empty: nothing is said
    } cases[] = {
        {"cut inside a key's name", whole.substr(0, beforeEquals),
         {"- it ends inside line " + lineAt(beforeEquals) + " ([Fin] CoeffOfD)\n",
          "- [WindForces] names Body, but the file has no section [Body]"}},
        {"cut inside a header", whole.substr(0, insideHeader),
         {"- it ends inside line " + lineAt(insideHeader) + " ([Fin]), inside a section header\n",
          "- [WindForces] names Body, but the file has no section [Body]"}},
        {"cut inside an expression of [LeftWing]", whole.substr(0, insideDrag),
         {"- it ends inside line " + lineAt(insideDrag) + " ([LeftWing] CoeffOfDrag), in the middle of an expression\n",
          "- [WindForces] names RightWing, but the file has no section [RightWing]\n",
          "- [WindForces] names Body, but the file has no section [Body]"}},
        // Half its bytes end [Fin] with a whole expression: the file reads as a whole trainer
        // whose [WindForces] names a Body it lacks, and may be one.
        {"cut at half its bytes, after a whole expression", whole.substr(0, whole.size() / 2), {}},
        {"whole", whole, {}},
        {"whole without its last line end", whole.substr(0, whole.find_last_not_of("\r\n") + 1), {}},
    };
    const std::string path = folder.File("MODELS/trainer.3dm");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("MODELS/trainer.3dm", c.text);
        FlushProfileCache();
        messages.Clear();
        LoadScene("[Main]\n");
        scene->LoadMainModel("trainer.3dm");
        scene->FrameMove(1.0 / 60.0);
        const auto said = MessagesWith(" is incomplete (is the file cut short?)");
        if (c.said.empty()) {
            EXPECT_TRUE(said.empty()) << said.front().text;
            continue;
        }
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].title, "Model Definition Error");
        EXPECT_EQ(said[0].text.rfind("Model " + path + " is incomplete (is the file cut short?):\n", 0), 0u) << said[0].text;
        for (const std::string& part : c.said) EXPECT_NE(said[0].text.find(part), std::string::npos) << said[0].text;
    }
}

// A damaged model file, flown, says so in one message: once a file is said to be empty or
// cut short, what follows from that (the default mesh of each 3D object whose section is
// gone or cut, a model that weighs nothing) is not said again.
TEST_F(DamagedFilesTest, AnEmptyOrCutModelFileSaysSoInOneMessage) {
    const std::string glider = folder.Read("MODELS/glider.3dm");
    const std::string trainer = folder.Read("MODELS/trainer.3dm");
    // The first places after 90 % of the glider, and in the trainer's 3D objects, where no
    // whole file ends.
    const size_t gliderHeader = glider.find('[', glider.size() * 9 / 10) + 4;
    const size_t trainerKey = trainer.find("MeshFile=", trainer.find("[Propeller]")) + 4;
    // The trainer's engine sound, so that a whole sound section says nothing.
    std::filesystem::copy(std::string(VL_DATA_FOLDER) + "/SOUNDS", folder.File("SOUNDS"),
                          std::filesystem::copy_options::recursive);
    const struct {
        const char* name;
        const char* file;
        std::string text;
        std::vector<std::string> said;  // the lines of the one message, after its first
    } cases[] = {
        {"the glider cut inside a header after 90 %", "glider.3dm", glider.substr(0, gliderHeader),
         {"- it ends inside line ", "- [3DObjects] names FinRoundelRight, but the file has no section [FinRoundelRight]",
          "- [3DObjects] names FinRoundelLeft, but the file has no section [FinRoundelLeft]"}},
        {"the trainer cut inside a key of its propeller", "trainer.3dm", trainer.substr(0, trainerKey),
         {"- it ends inside line ", "- [3DObjects] names FinRoundelRight, but the file has no section [FinRoundelRight]",
          "- [3DObjects] names FinRoundelLeft, but the file has no section [FinRoundelLeft]"}},
        {"an empty file", "trainer.3dm", "", {"- the file is empty (0 bytes): the model has nothing in it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("MODELS/" + std::string(c.file), c.text);
        FlushProfileCache();
        NoMassWarningPending = NoInertiaWarningPending = 1;
        messages.Clear();
        LoadScene("[Main]\n");
        scene->LoadMainModel(c.file);
        scene->FrameMove(1.0 / 60.0);
        const std::string path = folder.File("MODELS/" + std::string(c.file));
        const auto shown = messages.Messages();
        std::string all;
        for (const auto& m : shown) all += m.title + ": " + m.text + "\n---\n";
        ASSERT_EQ(shown.size(), 1u) << all;
        EXPECT_EQ(shown[0].title, "Model Definition Error");
        EXPECT_EQ(shown[0].text.rfind("Model " + path + " is incomplete (is the file cut short?):\n", 0), 0u)
            << shown[0].text;
        for (const std::string& line : c.said) EXPECT_NE(shown[0].text.find(line), std::string::npos) << shown[0].text;
        folder.Write("MODELS/" + std::string(c.file), c.file == std::string("glider.3dm") ? glider : trainer);
    }
}

// A child model says what it finds in its own file (empty, a mesh not found) even when its
// parent is cut short: only what the parent's message already said is left out. A cut in
// the header after the child's entry leaves that entry whole (as it leaves a 3D object's
// section whole, whose mesh is then said not to be found); a cut before the "=" of its last
// key leaves its FileName; a cut that takes the entry's section takes the child with it.
TEST_F(DamagedFilesTest, AChildSaysWhatItFindsUnderAParentCutShort) {
    const std::string parent =
        "[Main]\nShortTitle=Parent\nModelNumber=0\n[3DObjects]\nBody\n[Body]\nType=Box\n[Models]\nKid\n"
        "[Kid]\nFileName=kid.3dm\nStatic=0\n[Spare]\nNote=1\n";
    const std::string meshParent =
        "[Main]\nShortTitle=Parent\nModelNumber=0\n[3DObjects]\nBody\n[Body]\nMeshFile=nothere.3df\n[Spare]\nNote=1\n";
    const std::string kidPath = folder.File("MODELS/kid.3dm");
    const std::string parentPath = folder.File("MODELS/parent.3dm");
    const std::string emptyKid = "Model " + kidPath + " is incomplete (is the file cut short?):\n- the file is empty";
    const std::string meshNotFound = "3D MeshFile nothere.3df not found; looked for in:";
    const std::string cut = "Model " + parentPath + " is incomplete (is the file cut short?):\n- it ends inside line ";
    const struct {
        const char* name;
        std::string parent;
        std::string kid;
        std::vector<std::string> said;  // the beginnings of all messages, in order
    } cases[] = {
        {"cut in the next header, an empty child", parent.substr(0, parent.find("[Spare]") + 3), "",
         {cut + "13 ([Kid]), inside a section header", emptyKid}},
        {"cut in the next header, a child without its mesh", parent.substr(0, parent.find("[Spare]") + 3),
         "[Main]\nModelNumber=9\n[3DObjects]\nHull\n[Hull]\nMeshFile=nothere.3df\n",
         {cut + "13 ([Kid]), inside a section header", meshNotFound}},
        {"cut before the \"=\" of the entry's last key, an empty child", parent.substr(0, parent.find("Static") + 4),
         "",
         {cut + "12 ([Kid] Stat)", emptyKid}},
        {"cut in the entry's header, an empty child", parent.substr(0, parent.find("[Kid]") + 3), "",
         {cut + "10 ([Models]), inside a section header\n- [Models] names Kid, but the file has no section [Kid]"}},
        {"whole, an empty child", parent, "", {emptyKid}},
        {"cut in the header after a 3D object without its mesh", meshParent.substr(0, meshParent.find("[Spare]") + 3),
         "", {cut + "8 ([Body]), inside a section header", meshNotFound}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("MODELS/parent.3dm", c.parent);
        folder.Write("MODELS/kid.3dm", c.kid);
        FlushProfileCache();
        messages.Clear();
        LoadScene("[Main]\n");
        scene->LoadMainModel("parent.3dm");
        const auto shown = messages.Messages();
        std::string all;
        for (const auto& m : shown) all += m.title + ": " + m.text + "\n---\n";
        EXPECT_EQ(shown.size(), c.said.size()) << all;
        for (size_t i = 0; i < shown.size() && i < c.said.size(); ++i) {
            EXPECT_EQ(shown[i].title, "Model Definition Error");
            EXPECT_EQ(shown[i].text.rfind(c.said[i], 0), 0u) << shown[i].text;
        }
    }
}

// The flown aircraft with nothing at all to draw says so in one message, naming the sections
// its [3DObjects] list names that the file lacks: the sample aircraft cut where no sign shows
// the cut (after a whole line of a list or an expression, in a comment), and meshes that give
// nothing. The sample aircraft whole, and a file already said to be cut short, say nothing
// more.
TEST_F(DamagedFilesTest, AnAircraftWithNothingToDrawSaysSo) {
    const std::string glider = folder.Read("MODELS/glider.3dm");
    const std::string trainer = folder.Read("MODELS/trainer.3dm");
    // The trainer whose only 3D object is a mesh of random bytes.
    const std::string withNoiseMesh = noise_mesh::TrainerDrawnFrom(trainer, "noise.3df");
    ASSERT_FALSE(withNoiseMesh.empty());
    folder.Write("MODELS/noise.3df", noise_mesh::NoiseBytes(3000, 12345));
    const std::string invisible = ": the aircraft has nothing to draw, so it cannot be seen:\n";
    auto named = [](const char* section) {
        return "- [3DObjects] names " + std::string(section) + ", but the file has no section [" + section + "]";
    };
    const struct {
        const char* name;
        const char* file;
        std::string text;
        std::vector<std::string> lines;  // the message's lines after its first; empty: nothing is said
        size_t shown;                    // the messages shown in all
    } cases[] = {
        {"the trainer cut at 50 %", "trainer.3dm", trainer.substr(0, trainer.size() / 2),
         {"- the file has no list [3DObjects]"}, 1},
        {"the trainer cut at 75 %", "trainer.3dm", trainer.substr(0, trainer.size() * 3 / 4),
         {"- the file has no list [3DObjects]"}, 1},
        {"the glider cut at 75 %", "glider.3dm", glider.substr(0, glider.size() * 3 / 4),
         {"- the file has no list [3DObjects]"}, 1},
        // Each object's default mesh is not found either: three of those messages, this one,
        // and, when the load ends, the one that counts the other two.
        {"the glider cut after its [3DObjects] list", "glider.3dm", glider.substr(0, glider.find("[Airframe]")),
         {named("Airframe"), named("Canopy"), named("Registration"), named("FinRoundelRight"), named("FinRoundelLeft")},
         5},
        {"a mesh of random bytes", "noise.3dm", withNoiseMesh,
         {"- [Hull] gives no triangles (its mesh file is missing, damaged or empty)"}, 2},
        {"an empty list", "empty.3dm", "[Main]\n[3DObjects]\n", {"- its list [3DObjects] names nothing"}, 1},
        {"the trainer whole", "trainer.3dm", trainer, {}, 0},
        {"the glider whole", "glider.3dm", glider, {}, 0},
        {"the trainer cut inside the header of its 3D objects", "trainer.3dm",
         trainer.substr(0, trainer.find("[3DObjects]") + 4), {}, 1},
    };
    std::filesystem::copy(std::string(VL_DATA_FOLDER) + "/SOUNDS", folder.File("SOUNDS"),
                          std::filesystem::copy_options::recursive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("MODELS/" + std::string(c.file), c.text);
        FlushProfileCache();
        NoMassWarningPending = NoInertiaWarningPending = 0;
        messages.Clear();
        LoadScene("[Main]\n");
        scene->LoadMainModel(c.file);
        scene->FrameMove(1.0 / 60.0);
        const auto shown = messages.Messages();
        std::string all;
        for (const auto& m : shown) all += m.title + ": " + m.text + "\n---\n";
        EXPECT_EQ(shown.size(), c.shown) << all;
        const auto said = MessagesWith(invisible);
        if (c.lines.empty()) {
            EXPECT_TRUE(said.empty()) << all;
        } else {
            EXPECT_EQ(said.size(), 1u) << all;
            if (said.size() != 1u) continue;
            EXPECT_EQ(said[0].title, "Model Definition Error");
            std::string expected = "Model " + folder.File("MODELS/" + std::string(c.file)) + invisible;
            for (size_t i = 0; i < c.lines.size(); ++i) expected += (i ? "\n" : "") + c.lines[i];
            EXPECT_EQ(said[0].text, expected);
        }
    }
}

// A cut model file that two entries of a scene name is said once for the scene's load.
TEST_F(DamagedFilesTest, AModelFileCutShortIsSaidOnceForTheScenesLoad) {
    const std::string windsock = folder.Read("SCENES/default/windsock.3dm");
    const size_t cut = windsock.find("[Pole]");
    ASSERT_NE(cut, std::string::npos);
    folder.Write("SCENES/default/windsock.3dm", windsock.substr(0, cut) + "[Po");
    Damage("SCENES/default/default.sce", "[Windsock]\n", "[Windsock2]\nFileName=windsock.3dm\n[Windsock]\n");
    Damage("SCENES/default/default.sce", "Windsock\nWood\n", "Windsock\nWindsock2\nWood\n");
    LoadDefaultScene();
    const auto said = MessagesWith(folder.File("SCENES/default/windsock.3dm") + " is incomplete");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].text.find("- [3DObjects] names Pole, but the file has no section [Pole]"), std::string::npos)
        << said[0].text;
    ASSERT_NE(scene->ModelInSlot(503), nullptr);
    EXPECT_EQ(scene->ModelInSlot(503)->sectionName, "Windsock2");
}

}  // namespace
