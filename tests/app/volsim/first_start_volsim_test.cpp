// A first start on a fresh program folder as a pilot meets it: after the join dialog (and
// the port dialog of a first start) the control panel that opens at start lists the
// program folder's aircraft with the trainer chosen, and Start puts it on the runway. The
// next start lists them again, the last choice first.

#include "tests/app/volsim/trace_rows.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* kJoin = "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n";

class VolsimFirstStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
    }
    // One run of a fixed number of frames; its trace rows.
    std::vector<TraceRow> Run(const std::string& script, int frames) {
        ProcessResult run = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", folder.Write("script.txt", script),
                                                     "--frames", std::to_string(frames), "--fixed-step-ms", "16", "--trace"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("script: dialog \"Control Panel\""), std::string::npos) << run.err;
        std::vector<TraceRow> rows = ParseTrace(run.out);
        EXPECT_EQ(rows.size(), static_cast<size_t>(frames)) << run.err;
        return rows;
    }

    TempFolder folder;
};

TEST_F(VolsimFirstStartTest, TheControlPanelAtStartPutsTheTrainerOnTheRunwayInTwoActions) {
    ASSERT_FALSE(std::filesystem::exists(folder.File("VL.INI")));
    ASSERT_FALSE(std::filesystem::exists(folder.File("modelmp.lst")));
    // A first start: the join dialog, the port dialog, then the panel: the first aircraft
    // (already chosen) and Start.
    std::vector<TraceRow> rows = Run(std::string(kJoin) +
                                         "answer dialog \"Select Interface Port\" ok port=none\n"
                                         "answer dialog \"Control Panel\" ok aircraft=0\n",
                                     40);
    ASSERT_EQ(rows.size(), 40u);
    // The trainer sits on the runway and is stepped: on its wheels, near the ground.
    const TraceRow& last = rows.back();
    ASSERT_TRUE(last.hasModel);
    EXPECT_GT(last.subSteps, 0);
    EXPECT_LT(last.position[1], 1.0);
    EXPECT_GE(last.contact, 0);
    const std::string trainer = folder.File("MODELS/trainer.3dm");
    const std::string glider = folder.File("MODELS/glider.3dm");
    EXPECT_EQ(folder.Read("modelmp.lst"), trainer + "\n" + glider + "\n");

    // The next start lists them again; the glider chosen there flies, 40 m up as released
    // from a tow, and is listed first afterwards.
    rows = Run(std::string(kJoin) + "answer dialog \"Control Panel\" ok aircraft=1\n", 10);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(rows.back().hasModel);
    EXPECT_GT(rows.back().position[1], 30.0);
    EXPECT_EQ(folder.Read("modelmp.lst"), glider + "\n" + trainer + "\n");
}

}  // namespace
