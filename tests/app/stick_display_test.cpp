// The control stick display: its settings, the positions an update computes from the
// channels (modes, reverse flags, "_Aux1" for "_Throttle", followed players), and the window
// with its mode pages answered by a script.

#include "app/framework/command_ids.h"
#include "app/stick_display/stick_display_window.h"
#include "expr/globals.h"
#include "model/globals.h"
#include "platform/system/ini.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include "tests/app/headless_imgui.h"
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>

namespace {

using Values = std::map<int, double>;

// Stands in for the control channels: an index without an entry reads 0.0. The index is logged
// before the lookup, so unmapped reads are recorded too. The log belongs to the caller and must
// outlive the returned function.
std::function<double(int)> Channels(Values values, std::vector<int>* reads = nullptr) {
    // The map is moved into the closure, so callers may pass a temporary.
    return [values = std::move(values), reads](int index) {
        if (reads) reads->push_back(index);
        auto found = values.find(index);
        return found == values.end() ? 0.0 : found->second;
    };
}

// Plays the network side: the test chooses whether a player is followed and what that player's
// sticks show, and each set of positions sent out is kept for counting and comparing.
class FakePeers final : public StickDisplayPeers {
public:
    bool Following() const override { return following; }
    void FollowedSticks(StickPositions& positions) override { positions = followed; }
    void SendInputState(const StickPositions& positions) override { sent.push_back(positions); }

    bool following = false;
    StickPositions followed{};
    std::vector<StickPositions> sent;
};

class StickDisplaySettingsTest : public ::testing::Test {
protected:
    // The profile cache outlives a test, so it is emptied on both sides to keep one test's file
    // content out of the next.
    void SetUp() override { FlushProfileCache(); }
    void TearDown() override { FlushProfileCache(); }
    TempFolder folder;
};

TEST_F(StickDisplaySettingsTest, MissingKeysTakeTheDefaults) {
    const ControlDisplaySettings settings = ReadControlDisplaySettings(folder.File("VL.INI"));
    EXPECT_EQ(settings.mode, 2);
    // The arrays run left X, left Y, right X, right Y and hold channel numbers. Channel 0, the
    // throttle, sits on right Y in mode 1 and on left Y in mode 2, and in both modes that axis is
    // the reversed one.
    EXPECT_EQ(settings.mode1.channel, (std::array<int32_t, 4>{3, 2, 1, 0}));
    EXPECT_EQ(settings.mode1.reversed, (std::array<int32_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(settings.mode2.channel, (std::array<int32_t, 4>{3, 0, 1, 2}));
    EXPECT_EQ(settings.mode2.reversed, (std::array<int32_t, 4>{0, 1, 0, 0}));
}

// With the shipped interface configuration a channel goes to 1 as its key moves it "up":
// Q full throttle, L right aileron, M elevator pulled back, F right rudder. The markers then
// move as a transmitter's sticks do, in both modes.
TEST(StickDisplayUpdate, TheMarkersMoveAsATransmittersSticksWithTheShippedInterface) {
    const std::string shipped = VOLANTIS_DATA "/default.int";
    FlushProfileCache();
    const struct {
        const char* section;
        const char* up;
    } keys[] = {{"_Throttle", "Q"}, {"_Aileron", "L"}, {"_Elevator", "M"}, {"_Rudder", "F"}};
    // The table of cases rests on these keys moving their channels toward 1, so the file is
    // checked first. The fallback 9 makes a missing Reversed key fail instead of passing as 0.
    for (const auto& key : keys) {
        EXPECT_EQ(ReadProfileString(shipped, key.section, "KeyUp", ""), key.up) << key.section;
        EXPECT_EQ(ReadProfileInt(shipped, key.section, "Reversed", 9), 0) << key.section;
    }
    // These are the channel numbers that the default assignments refer to.
    enum { Throttle = 0, Aileron = 1, Elevator = 2, Rudder = 3 };
    const struct {
        const char* name;
        int channel;  // moved to 1, the others centred (throttle closed)
        int mode;
        StickAxis axis;
        int32_t position;
    } cases[] = {
        {"full throttle up, mode 2", Throttle, 2, LeftY, 0},     {"full throttle up, mode 1", Throttle, 1, RightY, 0},
        {"closed throttle down, mode 2", -1, 2, LeftY, 72},      {"right roll right, mode 2", Aileron, 2, RightX, 72},
        {"right roll right, mode 1", Aileron, 1, RightX, 72},    {"pull back down, mode 2", Elevator, 2, RightY, 72},
        {"pull back down, mode 1", Elevator, 1, LeftY, 72},      {"right rudder right, mode 2", Rudder, 2, LeftX, 72},
        {"right rudder right, mode 1", Rudder, 1, LeftX, 72},
    };
    for (const auto& c : cases) {
        Values values{{Throttle, 0.0}, {Aileron, 0.5}, {Elevator, 0.5}, {Rudder, 0.5}};
        // A channel of -1 moves nothing, which leaves the closed throttle of the neutral values.
        if (c.channel >= 0) values[c.channel] = 1.0;
        StickDisplayForm form;
        form.SetMode(c.mode);
        // Positions on Y count downward from the top of the box. Full throttle is 1, reversed to
        // 0, so the marker is at the top; elevator 1 is not reversed and gives 72, the bottom.
        EXPECT_EQ(form.Update(Channels(values), false, false, nullptr)[c.axis], c.position) << c.name;
    }
}

// The replacement column is the width less 214: 640 gives 426 and 1024 gives 810. A bar height of
// 18.5 is rounded up to 19. At width 400 the same sum would give 186, still over the readouts, so
// the stored column stays and the row becomes 19 + 40 = 59.
TEST(StickDisplayPlacement, TheWindowOpensBelowTheMenuBarAndOffTheReadouts) {
    struct Case {
        StickPoint stored;
        float bar;
        int width;
        StickPoint expected;
    };
    const Case cases[] = {
        {{0, 0}, 19.0f, 640, {426, 19}},      // the default: top right, below the bar
        {{30, 18}, 18.5f, 640, {426, 19}},    // over the readouts
        {{0, 19}, 19.0f, 1024, {810, 19}},    // stored where it used to open
        {{30, 200}, 19.0f, 640, {30, 200}},   // below the readouts: where it was
        {{330, 0}, 19.0f, 640, {330, 19}},    // right of the readouts: only below the bar
        {{-5, 0}, 0.0f, 640, {426, 0}},       // no menu bar (full screen)
        {{10, 30}, 19.0f, 400, {10, 59}},     // too narrow for beside: below the readouts
        {{-300, 25}, 19.0f, 640, {-300, 25}}, // off the left edge: covers nothing
    };
    for (const Case& c : cases) EXPECT_EQ(StickDisplayPlacement(c.stored, c.bar, c.width), c.expected) << c.stored.x << "," << c.stored.y;
}

// Writing updates keys where they already stand and appends the absent ones in the table's order,
// leaving other sections and keys as they were. That is why M2RightYRev stays near the top of the
// section in the expected text.
TEST_F(StickDisplaySettingsTest, ReadAndWrittenInTheTablesOrder) {
    const std::string path = folder.Write("VL.INI", "[Main]\r\nX=1\r\n[ControlDisplay]\r\nPositionX=40\r\nMode=3\r\n"
                                                    "M1LeftX=7\r\nM2RightYRev=0\r\nM1LeftYRev=5\r\n");
    ControlDisplaySettings settings = ReadControlDisplaySettings(path);
    EXPECT_EQ(settings.mode, 3);
    EXPECT_EQ(settings.mode1.channel[LeftX], 7);
    // Reading keeps the 5 as found; it is turned into 1 when written.
    EXPECT_EQ(settings.mode1.reversed[LeftY], 5);
    EXPECT_EQ(settings.mode2.reversed[RightY], 0);
    // The mode number itself is kept as 3 and written back as 3; only the choice of assignments
    // treats it as mode 2.
    EXPECT_EQ(settings.Current().channel, settings.mode2.channel);  // mode 3 is mode 2

    ASSERT_TRUE(WriteControlDisplaySettings(path, settings));
    EXPECT_EQ(folder.Read("VL.INI"),
              "[Main]\r\nX=1\r\n[ControlDisplay]\r\nPositionX=40\r\nMode=3\r\nM1LeftX=7\r\nM2RightYRev=0\r\n"
              "M1LeftYRev=1\r\nM1LeftY=2\r\nM1RightX=1\r\nM1RightY=0\r\nM1LeftXRev=0\r\nM1RightXRev=0\r\n"
              "M1RightYRev=1\r\nM2LeftX=3\r\nM2LeftY=0\r\nM2RightX=1\r\nM2RightY=2\r\nM2LeftXRev=0\r\n"
              "M2LeftYRev=1\r\nM2RightXRev=0\r\n");
    // Makes the second read come from the file just written.
    FlushProfileCache();
    ControlDisplaySettings again = ReadControlDisplaySettings(path);
    EXPECT_EQ(again.mode, 3);
    EXPECT_EQ(again.mode1.reversed[LeftY], 1);

    // A new file: the keys in the table's order.
    const std::string fresh = folder.File("new.ini");
    ASSERT_TRUE(WriteControlDisplaySettings(fresh, ControlDisplaySettings{}));
    std::string text = folder.Read("new.ini");
    // The equals sign in the search text matters: without it, M1LeftYRev would match as well.
    EXPECT_EQ(text.substr(0, text.find("M1LeftY=")), "[ControlDisplay]\r\nMode=2\r\nM1LeftX=3\r\n");
    EXPECT_LT(text.find("M1RightY="), text.find("M1LeftXRev="));
    EXPECT_LT(text.find("M1RightYRev="), text.find("M2LeftX="));
}

// The value is scaled by 72, cut to a whole number and held within 0 to 72: 0.999 gives 71.9 and
// so 71, 0.0139 gives 1.0008 and so 1. A value that is not a number reads 0, and huge values must
// be limited before they are converted to an integer.
TEST(StickPosition, ValuesAndMarkers) {
    struct Case {
        double value;
        int32_t position;
    };
    const Case cases[] = {{0.0, 0}, {0.5, 36}, {1.0, 72}, {0.999, 71}, {0.0139, 1}, {-0.2, 0},
                          {1.7, 72}, {std::nan(""), 0}, {1e300, 72}, {-1e300, 0}};
    for (const Case& c : cases) EXPECT_EQ(StickPositionOf(c.value), c.position) << c.value;

    // Centre = box origin + radius + position.
    const std::array<StickPoint, 2> centres = MarkerCentres({36, 0, 72, 10});
    // The left box adds 22 to both coordinates: 36 + 22 = 58 and 0 + 22 = 22. The right box adds
    // 126 across and 22 down: 72 + 126 = 198 and 10 + 22 = 32.
    EXPECT_EQ(centres[0], (StickPoint{58, 22}));
    EXPECT_EQ(centres[1], (StickPoint{198, 32}));
}

// Follows a value from channel to position: channel 3 at 1.0 gives 72, channel 0 at 0.25 reversed
// is 0.75 and gives 54, channel 1 at 0.5 gives 36. Both default rows have equal results because
// channel 2 at 0.75 also gives 54.
TEST(StickDisplayUpdate, ModesAssignmentsAndReversal) {
    const Values channels{{0, 0.25}, {1, 0.5}, {2, 0.75}, {3, 1.0}, {5, 0.1}};
    struct Case {
        const char* name;
        int mode;
        StickModeSettings mode1;
        StickModeSettings mode2;
        StickPositions expected;
    };
    const StickModeSettings defaults1 = ControlDisplaySettings{}.mode1;
    const StickModeSettings defaults2 = ControlDisplaySettings{}.mode2;
    const Case cases[] = {
        // Mode 2: rudder, throttle reversed | aileron, elevator.
        {"mode 2 defaults", 2, defaults1, defaults2, {72, 54, 36, 54}},
        // Mode 1: rudder, elevator | aileron, throttle reversed.
        {"mode 1 defaults", 1, defaults1, defaults2, {72, 54, 36, 54}},
        {"mode 3 is mode 2", 3, {{0, 0, 0, 0}, {}}, {{1, 1, 1, 1}, {}}, {36, 36, 36, 36}},
        {"value 1 reversed is 0", 1, {{3, 3, 3, 3}, {1, 0, 1, 0}}, defaults2, {0, 72, 0, 72}},
        {"assignments outside the channels read 0", 2, defaults1, {{-1, 12, 99, 5}, {0, 1, 0, 0}}, {0, 72, 0, 7}},
    };
    for (const Case& c : cases) {
        StickDisplayForm form;
        form.Settings().mode = c.mode;
        form.Settings().mode1 = c.mode1;
        form.Settings().mode2 = c.mode2;
        // A fresh log per case, so the index check below names the right case.
        std::vector<int> reads;
        EXPECT_EQ(form.Update(Channels(channels, &reads), false, false, nullptr), c.expected) << c.name;
        EXPECT_EQ(form.Positions(), c.expected) << c.name;
        // Assignments such as -1, 12 or 99 must be answered with 0 before the reader is called.
        // Such a 0 still passes through reversal, which is why channel 12 on a reversed axis shows
        // 72.
        for (int index : reads) EXPECT_TRUE(index >= 0 && index < 12) << c.name;
    }
}

// Left Y shows channel 0 at 0.25 reversed, 54, or with the flag channel 5 at 0.5 reversed, 36.
// During playback the flag has no effect.
TEST(StickDisplayUpdate, Aux1ShownForThrottleExceptInPlayback) {
    const Values channels{{0, 0.25}, {5, 0.5}};
    struct Case {
        const char* name;
        bool flag;
        bool playback;
        int32_t shown;
    };
    const Case cases[] = {{"flag off", false, false, 54}, {"flag on", true, false, 36}, {"flag on in playback", true, true, 54}};
    for (const Case& c : cases) {
        StickDisplayForm form;  // mode 2: left Y is "_Throttle", reversed
        // Set in the mode that is not in use, to show that the exchange of channels reaches both
        // modes.
        form.Settings().mode1.channel[RightY] = 5;
        form.Update(Channels(channels), c.flag, c.playback, nullptr);
        EXPECT_EQ(form.Positions()[LeftY], c.shown) << c.name;
        // Throttle assignments are back afterwards; one read as 5 became 0 when the flag applied.
        EXPECT_EQ(form.Settings().mode2.channel[LeftY], 0) << c.name;
        // Putting the throttle back turns each 5 into 0, including one that was 5 before the
        // update. Without the exchange the assignment stays.
        EXPECT_EQ(form.Settings().mode1.channel[RightY], c.flag && !c.playback ? 0 : 5) << c.name;
    }
}

TEST(StickDisplayUpdate, FollowedPlayerReplacesTheOwnSticksWhichAreSentOtherwise) {
    StickDisplayForm form;
    FakePeers peers;
    form.Update(Channels({{3, 0.5}}), false, false, &peers);
    ASSERT_EQ(peers.sent.size(), 1u);
    // Channel 3 at 0.5 puts left X at 36. The throttle reads 0 and is reversed, so left Y is 72.
    EXPECT_EQ(peers.sent[0], (StickPositions{36, 72, 0, 0}));

    peers.following = true;
    peers.followed = {10, 20, 30, 40};
    EXPECT_EQ(form.Update(Channels({{3, 0.5}}), false, false, &peers), (StickPositions{10, 20, 30, 40}));
    EXPECT_EQ(peers.sent.size(), 1u);  // nothing sent while following
    // Positions from the network stay inside the boxes.
    peers.followed = {-5, 73, INT32_MAX, INT32_MIN};
    EXPECT_EQ(form.Update(Channels({}), false, false, &peers), (StickPositions{0, 72, 72, 0}));
}

TEST(StickDisplayUpdate, ReverseToggleTakesEffectAtTheNextUpdate) {
    StickDisplayForm form;
    form.SetMode(1);
    // Each call is one full update with channel 3 at 1.0, so left X moves between 72 and 0 as its
    // flag changes.
    const auto update = [&] { return form.Update(Channels({{3, 1.0}}), false, false, nullptr)[LeftX]; };
    EXPECT_EQ(update(), 72);
    form.ToggleReversed(1, LeftX);
    EXPECT_EQ(form.Settings().mode1.reversed[LeftX], 1);
    EXPECT_EQ(update(), 0);
    form.ToggleReversed(2, LeftX);  // the other mode's flag: not shown
    EXPECT_EQ(update(), 0);
    // A stored flag may be any non-zero number. Toggling treats it as on and gives 0, not another
    // odd value.
    form.Settings().mode1.reversed[LeftX] = 9;
    form.ToggleReversed(1, LeftX);
    EXPECT_EQ(form.Settings().mode1.reversed[LeftX], 0);
    // An axis outside 0 to 3 must leave the flags alone; the comparison of the whole array
    // afterwards would show a stray write inside it.
    form.ToggleReversed(1, 4);  // no such axis
    form.ToggleReversed(1, -1);
    EXPECT_EQ(form.Settings().mode1.reversed, (std::array<int32_t, 4>{0, 0, 0, 1}));
}

// Supplies what the window works with: a menu holding the command it disables, a shell whose
// dialogs are answered by a script, and peers that record what is sent.
class StickDisplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        menu.AppendSubmenu("&File").AppendCommand(cmd::ShowControls, "S&how Controls \tAlt+F2");
        ui.SetScript(&script);
    }
    // The two flags are globals that influence the display's updates, so they are cleared for
    // later tests.
    void TearDown() override {
        ShowAux1AsThrottleFlag = 0;
        RecordingState = 0;
        FlushProfileCache();
    }
    // The parser's error text is passed on, so a mistyped answer is reported as such and not as a
    // dialog left unanswered.
    void Answer(const std::string& line) {
        std::string error;
        ASSERT_TRUE(script.AddLines(line + "\n", error)) << error;
    }

    TempFolder folder;
    Menu menu;
    UiShell ui;
    DialogScript script;
    FakePeers peers;
};

// Walks one window through its life in order: a redraw while closed, opening, configuring, closing
// with a save, and opening again. Each step builds on the settings left by the one before.
TEST_F(StickDisplayWindowTest, OpenUpdateConfigureAndClose) {
    folder.Write("VL.INI", "[ControlDisplay]\nMode=1\nM1LeftX=2\n");
    StickDisplayWindow window(ui, menu, Channels({{2, 0.5}}), &peers);
    // A closed window must not compute positions, and so sends nothing to the peers.
    window.Redraw();  // closed: no update
    EXPECT_TRUE(peers.sent.empty());

    window.Open();
    EXPECT_TRUE(window.IsOpen());
    // The menu command is disabled while the window is open and enabled again by Close.
    EXPECT_FALSE(menu.IsEnabled(cmd::ShowControls));
    EXPECT_EQ(window.Form().Settings().mode1.channel[LeftX], 2);
    // Opening reads the settings but no channels, so the positions stay at zero until the first
    // Redraw.
    EXPECT_EQ(window.Form().Positions(), (StickPositions{0, 0, 0, 0}));
    window.Redraw();
    // Channel 2 at 0.5 lies at 36 whichever way an axis runs, and 22 + 36 = 58.
    EXPECT_EQ(window.Form().Markers()[0], (StickPoint{58, 58}));  // left Y: channel 2 too, reversed
    ASSERT_EQ(peers.sent.size(), 1u);

    // "Config.": the sheet runs with the next show command; a check box toggles at once.
    window.RequestConfiguration();
    Command posted;
    // The request only queues a command. The test takes it off the queue and calls Open itself, as
    // a command handler would.
    ASSERT_TRUE(ui.Commands().Take(posted));
    EXPECT_EQ(posted.id, cmd::ShowControls);
    // The answer must be in place before Open, which runs the sheet. It ends in cancel on purpose:
    // the check boxes act at once, so their changes remain.
    Answer("answer dialog \"Configure Mode Display\" cancel M1LeftXRev=1 M2RightXRev=1 M2LeftYRev=1");
    window.Open();
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_TRUE(script.Unexpected().empty());
    EXPECT_EQ(window.Form().Settings().mode1.reversed[LeftX], 1);
    EXPECT_EQ(window.Form().Settings().mode2.reversed[RightX], 1);
    // This flag is 1 by default and the answer asks for 1, so it stays; an answer sets a box to a
    // value and does not flip it.
    EXPECT_EQ(window.Form().Settings().mode2.reversed[LeftY], 1);
    window.Redraw();
    // Reversing 0.5 gives 0.5 again, so the position remains 36 although the flag changed.
    EXPECT_EQ(window.Form().Positions()[LeftX], 36);
    // The request was used up by the previous call. The log still holding one entry shows that the
    // sheet did not run again.
    window.Open();  // no request: nothing more
    EXPECT_TRUE(script.Log().size() == 1);

    window.Form().SetMode(2);
    // Close is what stores the settings; the reads below go to the file after a flush.
    window.Close();
    EXPECT_FALSE(window.IsOpen());
    EXPECT_TRUE(menu.IsEnabled(cmd::ShowControls));
    FlushProfileCache();
    const std::string path = folder.File("VL.INI");
    EXPECT_EQ(ReadProfileInt(path, "ControlDisplay", "Mode", 0), 2);
    EXPECT_EQ(ReadProfileInt(path, "ControlDisplay", "M1LeftXRev", 0), 1);
    EXPECT_EQ(ReadProfileInt(path, "ControlDisplay", "M2LeftYRev", 0), 1);

    // Read again at the next opening.
    folder.Write("VL.INI", "[ControlDisplay]\nM1LeftXRev=0\n");
    FlushProfileCache();
    window.Open();
    EXPECT_EQ(window.Form().Settings().mode1.reversed[LeftX], 0);
    EXPECT_EQ(window.Form().Settings().mode, 2);
    window.Close();
}

// The "Configure Mode Display" sheet as drawn: it opens on the page of the mode in use, and
// the lists start right of the widest axis label ("Right Stick, X-Axis"), so no label runs
// under a list.
TEST(ModeDisplaySheetDrawing, OpensOnTheModeInUseAndNoLabelRunsUnderItsList) {
    for (int mode : {1, 2}) {
        // A new context for each mode, so no tab selection or window size carries over from the
        // previous pass.
        HeadlessImGui ui;
        StickDisplayForm form;
        form.SetMode(mode);
        ModeDisplaySheet sheet(form);
        // An auto-sized window and its tab bar take their layout from the frame before, so the
        // sheet is drawn several times before it is measured.
        for (int frame = 0; frame < 3; ++frame) {
            ImGui::NewFrame();
            ImGui::Begin("Configure Mode Display", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
            EXPECT_EQ(sheet.Draw(), DialogOpen);
            ImGui::End();
            ImGui::Render();
        }
        ImGuiWindow* window = ImGui::FindWindowByName("Configure Mode Display");
        ASSERT_NE(window, nullptr);
        // The tab bar is found by the identifier that its label gives inside this window, so the
        // label here must match the one the sheet uses.
        ImGuiTabBar* bar = ui.Context().TabBars.GetByKey(window->GetID("##modes"));
        ASSERT_NE(bar, nullptr);
        ImGuiTabItem* selected = ImGui::TabBarFindTabByID(bar, bar->SelectedTabId);
        ASSERT_NE(selected, nullptr);
        EXPECT_STREQ(bar->GetTabName(selected), ("Mode " + std::to_string(mode)).c_str());

        // The leftmost list frame (the lists and boxes are the page's only frame fills).
        const ImU32 frameColour = ImGui::GetColorU32(ImGuiCol_FrameBg);
        // Starts far to the right of any vertex; if it is unchanged after the loop, no list frame
        // was drawn and the measurement would mean nothing.
        float frameLeft = 1e9f;
        const ImDrawList& list = *window->DrawList;
        // The vertices of the last rendered frame are still in the window's draw list because no
        // new frame has begun.
        for (const ImDrawVert& vertex : list.VtxBuffer)
            if (vertex.col == frameColour) frameLeft = std::min(frameLeft, vertex.pos.x);
        ASSERT_LT(frameLeft, 1e9f);
        // Labels start at the window's content origin, so that position plus the width of the
        // longest text is the furthest a label can reach.
        const float labelEnd = window->DC.CursorStartPos.x + ImGui::CalcTextSize("Right Stick, X-Axis").x;
        EXPECT_LE(labelEnd, frameLeft) << "mode " << mode;
    }
}

}  // namespace
