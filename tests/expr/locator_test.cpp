/*
 * Checks how a data file name taken from a model or scene becomes a path, using a small program
 * folder written to disk for each test. The fixture points the global program folder at that
 * scratch tree and sets it back to "." afterwards, so the lookups depend on state shared with
 * other tests. Results are compared as strings: a plain search that finds nothing still answers
 * with a path under the program folder, while the trimmed search answers with an empty string.
 */
#include "expr/globals.h"
#include "expr/locator.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

class Locator : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(root.Path());
        // The same file name is written again under elsewhere, so the returned path tells which of
        // the two places was searched first.
        root.Write("MAPS/grass.bmp", "b");
        root.Write("MAPS/sky.Bmp", "b");
        root.Write("MODELS/trainer.3dm", "m");
        root.Write("MODELS/own.x", "x");
        root.Write("MESHES/shared.x", "x");
        root.Write("SOUNDS/engine.wav", "w");
        root.Write("SCENES/field.sce", "s");
        root.Write("readme", "r");
        root.Write("elsewhere/glider.3dm", "g");
        root.Write("elsewhere/grass.bmp", "local copy");
        reference = root.File("elsewhere/glider.3dm");
    }
    void TearDown() override { SetProgramFolder("."); }

    std::string In(const std::string& relative) { return root.Path() + "/" + relative; }

    TempFolder root;
    std::string reference;
};

TEST_F(Locator, SearchOrderAndExtensionTable) {
    struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"grass.bmp", "elsewhere/grass.bmp"},  // beside the referring file first
        {"MAPS\\grass.bmp", "MAPS/grass.bmp"}, // found through the program folder
        {"trainer.3dm", "MODELS/trainer.3dm"},
        {"shared.x", "MESHES/shared.x"},       // models, then meshes
        {"own.x", "MODELS/own.x"},
        {"engine.wav", "SOUNDS/engine.wav"},
        {"field.sce", "SCENES/field.sce"},
        {"sky.Bmp", "sky.Bmp"},                // mixed-case extension: no data folder
        {"readme", "readme"},                  // no extension
        {"missing.wav", "missing.wav"},        // program folder, even when missing
        {"TRAINER.3DM", "MODELS/trainer.3dm"}, // case-insensitive file names on disk
    };
    for (auto& c : cases) EXPECT_EQ(LocateDataFile(c.name, reference), In(c.expected)) << c.name;
}

TEST_F(Locator, AbsoluteNames) {
    EXPECT_EQ(LocateDataFile(In("MODELS/trainer.3dm"), reference), In("MODELS/trainer.3dm"));
    // An absolute name that does not exist goes through the search as a whole.
    EXPECT_EQ(LocateDataFile("C:\\Sim\\x.3dm", reference), In("C:/Sim/x.3dm"));
}

TEST_F(Locator, EmptyReferenceSkipsTheBesideStep) {
    EXPECT_EQ(LocateDataFile("grass.bmp", ""), In("MAPS/grass.bmp"));
    EXPECT_EQ(LocateDataFile("tmp", ""), In("tmp"));  // never the file-system root
}

TEST_F(Locator, TrimmedSearchDropsLeadingFolders) {
    EXPECT_EQ(LocateDataFileTrimmed("A\\B\\grass.bmp", ""), In("MAPS/grass.bmp"));
    // No c.bmp exists anywhere, so dropping A and then B does not help and the result is empty.
    EXPECT_EQ(LocateDataFileTrimmed("A\\B\\c.bmp", reference), "");
}

TEST_F(Locator, RelativePathsAreTheShortestThatResolve) {
    // The .sce extension alone leads back to SCENES, so that folder can be dropped. No extension
    // leads to elsewhere, so the glider keeps its folder, joined with a backslash.
    EXPECT_EQ(MakeDataPathRelative(In("SCENES/field.sce"), ""), "field.sce");
    EXPECT_EQ(MakeDataPathRelative(In("elsewhere/glider.3dm"), ""), "elsewhere\\glider.3dm");
    EXPECT_EQ(MakeDataPathRelative("/nowhere/x.3dm", ""), "/nowhere/x.3dm");
    EXPECT_EQ(MakeDataPathRelative("\\nowhere", ""), "\\nowhere");
    EXPECT_EQ(MakeDataPathRelative("plain", ""), "plain");
}

}  // namespace

namespace {

TEST_F(Locator, HostileNamesGiveAPathNotACrash) {
    std::string longName(10000, 'n');
    EXPECT_EQ(LocateDataFile(longName + ".bmp", reference), In(longName + ".bmp"));
    EXPECT_EQ(LocateDataFileTrimmed(longName + "\\x.bmp", reference), "");
    // Parent references resolve like any other folder; they find nothing here.
    EXPECT_EQ(LocateDataFile("..\\..\\grass.wav", reference), In("../../grass.wav"));
    // The name is joined to the referring file's folder as it stands: the ".." stays in the result
    // instead of being folded away.
    EXPECT_EQ(LocateDataFile("..\\MAPS\\grass.bmp", In("MODELS/trainer.3dm")), In("MODELS/../MAPS/grass.bmp"));
    root.MakeFolder("MAPS/folder.bmp");
    EXPECT_EQ(LocateDataFile("folder.bmp", reference), In("folder.bmp"));  // a folder never opens
}

}  // namespace
