/*
 * Checks the shell around the scene: key states, accelerators, menus, dialogs, message boxes, text
 * fields and captured pictures. Input is injected at the window and, as frames run, ends as a
 * command in app.commands, a value in KeyStates or input to an ImGui window. Scripted answers
 * stand in for a user at the dialogs and must be queued before the dialog opens. CaptureNextFrame
 * hands a coming frame to a callback, and colours at chosen points then tell the scene from what
 * lies over it.
 */
#include "app/framework/command_ids.h"
#include "expr/globals.h"
#include "platform/system/messages.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/ui_text.h"
#include "platform/window/event_injection.h"
#include "platform/window/key_map.h"
#include "platform/window/screenshot.h"
#include "tests/app/framework/test_app.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Colour of a pixel within +-2 per channel.
bool Near(uint32_t pixel, uint8_t r, uint8_t g, uint8_t b) {
    // Red is in the highest byte, then green, then blue; the lowest byte is not compared. For
    // example 0x204060FF matches red 0x20, green 0x40 and blue 0x60.
    auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    return close(pixel >> 24, r) && close((pixel >> 16) & 0xFF, g) && close((pixel >> 8) & 0xFF, b);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseFakeClock();
        // KeyStates is global and outlives the application. AcceleratorsDispatchTheirCommands ends
        // with F4 held, which the next test would otherwise still see.
        std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
        ASSERT_EQ(app.Create(), 0);
        // One frame is run in advance, so a scene has been drawn and the menu bar laid out before
        // a test clicks anywhere.
        app.RunFrames(1);
    }
    // Unexpected dialogs are not checked here, as DialogsNeverWaitInTests raises one on purpose.
    void TearDown() override {
        app.Close();
        EXPECT_EQ(app.device.live, 0);
        RestoreClock();
    }
    // Parses one line of the script language and queues it. A failed assertion leaves just this
    // helper, so after a bad line the test goes on without the answer.
    void Answer(const std::string& line) {
        ScriptedAnswer answer;
        std::string error;
        ASSERT_TRUE(ParseScriptedAnswer(line, answer, error)) << error;
        app.script.Add(answer);
    }
    // Queues press and release together; the frame that sees the press still sees the key down.
    void Key(int virtualKey, uint32_t modifiers = ModifierNone) {
        InjectKey(app.MainWindow(), virtualKey, true, modifiers);
        InjectKey(app.MainWindow(), virtualKey, false, modifiers);
    }
    // Runs frames between the steps, because ImGui must see the pointer over an item before the
    // press, and the press before the release. The last two frames leave time for the result, such
    // as a menu opening or a command being handled.
    void Click(float x, float y, int button = 1) {
        int ix = static_cast<int>(x), iy = static_cast<int>(y);
        InjectMouseMove(app.MainWindow(), ix, iy);
        app.RunFrames(1);
        InjectMouseButton(app.MainWindow(), ix, iy, button, true);
        app.RunFrames(1);
        InjectMouseButton(app.MainWindow(), ix, iy, button, false);
        app.RunFrames(2);
    }
    // The centre of the n-th item of an open menu window.
    static ImVec2 MenuItemCentre(const char* windowName, int item) {
        // ImGui finds a window by name once it has been drawn, so the menu must already be open.
        ImGuiWindow* window = ImGui::FindWindowByName(windowName);
        // An expectation does not end the function, so the null case still has to be handled
        // below.
        EXPECT_NE(window, nullptr) << windowName;
        if (!window) return ImVec2(0, 0);
        // The frame height less its padding is the height of the font, and the item spacing
        // completes one row. With a font of 13 and a spacing of 4 a row is 17, so item 0 is
        // centred 8.5 below the window's padding and item 2 at 42.5. Separators have another
        // height, so this holds for items with none above them.
        float line = ImGui::GetFrameHeight() - ImGui::GetStyle().FramePadding.y * 2 + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(window->Pos.x + window->Size.x * 0.5f,
                      window->Pos.y + ImGui::GetStyle().WindowPadding.y + line * (item + 0.5f));
    }
    std::vector<int> CommandIds() const {
        std::vector<int> ids;
        for (const auto& [id, source] : app.commands) ids.push_back(id);
        return ids;
    }
    TestApp app;
};

TEST_F(ShellTest, AcceleratorsDispatchTheirCommands) {
    Key(vk::F(12));
    Key(vk::F(4), ModifierControl);
    Key(vk::F(2), ModifierAlt);
    Key(vk::F(7), ModifierControl | ModifierShift);
    Key(vk::F(4));  // a camera key, no accelerator
    // Each tap's release waits for the frame after its press.
    app.RunFrames(6);
    // The five taps were queued before a single frame and still give their commands in the order
    // of pressing; plain F4 adds none.
    EXPECT_EQ(CommandIds(), (std::vector<int> {cmd::Reset, cmd::QuickEdit, cmd::ShowControls, cmd::ParticipantModel}));
    for (const auto& [id, source] : app.commands) EXPECT_EQ(source, CommandSource::Accelerator);
    // The accelerator keys do not reach the keyboard state; F4 does.
    EXPECT_EQ(KeyStates[vk::F(12)], 0);
    EXPECT_EQ(KeyStates[vk::F(4)], 0);  // pressed and released again
    // A press without a release, so the state can be seen while the key is down.
    InjectKey(app.MainWindow(), vk::F(4), true);
    app.RunFrames(1);
    EXPECT_EQ(KeyStates[vk::F(4)], 1);
}

// SetEnabled works by command id, so graying a menu item also turns off its key.
TEST_F(ShellTest, AGrayedItemsAcceleratorDoesNothing) {
    app.MainMenu.SetEnabled(cmd::Reset, false);
    app.MainMenu.SetEnabled(cmd::QuickEdit, false);
    Key(vk::F(12));
    Key(vk::F(4), ModifierControl);
    app.RunFrames(3);
    EXPECT_TRUE(app.commands.empty());
    EXPECT_EQ(KeyStates[vk::F(12)], 0);
    app.MainMenu.SetEnabled(cmd::QuickEdit, true);
    Key(vk::F(4), ModifierControl);
    app.RunFrames(1);
    // One command and not two: the press made while the item was grayed is not made up for later.
    EXPECT_EQ(CommandIds(), (std::vector<int> {cmd::QuickEdit}));
}

TEST_F(ShellTest, LettersGiveJustPressedHeldAndUp) {
    for (int code = 'A'; code <= 'Z'; ++code) {
        InjectKey(app.MainWindow(), code, true);
        app.RunFrames(1);
        EXPECT_EQ(KeyStates[code], 1) << char(code);
        // The last argument marks an automatic repeat. The first repeat takes the state from 1,
        // just pressed, to 2, held, and the second leaves it at 2.
        InjectKey(app.MainWindow(), code, true, ModifierNone, true);
        InjectKey(app.MainWindow(), code, true, ModifierNone, true);
        app.RunFrames(1);
        EXPECT_EQ(KeyStates[code], 2) << char(code);
        InjectKey(app.MainWindow(), code, false);
        app.RunFrames(1);
        EXPECT_EQ(KeyStates[code], 0) << char(code);
    }
    // With Alt held a key is a system key and leaves the state alone.
    InjectKey(app.MainWindow(), 'Q', true, ModifierAlt);
    app.RunFrames(1);
    EXPECT_EQ(KeyStates['Q'], 0);
    EXPECT_TRUE(app.commands.empty());
}

TEST_F(ShellTest, ATextFieldTakesTheKeysWhileItIsActive) {
    std::string line;
    bool focus = true;
    // The returned number is what RemoveWindowDrawer needs later to take the window away again.
    int drawer = app.Ui().AddWindowDrawer([&] {
        ImGui::Begin("Chat");
        if (focus) ImGui::SetKeyboardFocusHere();
        // Focus is asked for once; asking in each frame would pull it back to the field again and
        // again.
        focus = false;
        InputProgramText("##line", line, 80);
        ImGui::End();
    });
    // ImGui grants the focus after the frame that asked for it, so a few frames pass before the
    // field takes text.
    app.RunFrames(3);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    // One plain letter and one accelerator: while the field is active, neither the key state nor
    // the command list may show them.
    InjectKey(app.MainWindow(), 'A', true);
    Key(vk::F(12));
    app.RunFrames(2);
    EXPECT_EQ(KeyStates['A'], 0);
    EXPECT_TRUE(app.commands.empty());
    // With the field gone, the same two keys must reach their usual places again.
    app.Ui().RemoveWindowDrawer(drawer);
    app.RunFrames(2);
    InjectKey(app.MainWindow(), 'A', true);
    Key(vk::F(12));
    app.RunFrames(2);
    EXPECT_EQ(KeyStates['A'], 1);
    EXPECT_EQ(CommandIds(), (std::vector<int> {cmd::Reset}));
}

TEST_F(ShellTest, AWindowThatClosesItselfLeavesTheOthersDrawnInThatFrame) {
    std::vector<std::string> drawn;
    // Captured by reference, because each drawer needs its own number, which is known once
    // AddWindowDrawer has returned.
    int first = -1, third = -1;
    bool closeFirst = false, closeThird = false;
    first = app.Ui().AddWindowDrawer([&] {
        drawn.push_back("first");
        // Removes the entry while the list of drawers is being walked. If the list closed up at
        // once, the next drawer would be skipped in this frame.
        if (closeFirst) app.Ui().RemoveWindowDrawer(first);
    });
    app.Ui().AddWindowDrawer([&] {
        drawn.push_back("second");
        if (closeThird) app.Ui().RemoveWindowDrawer(third);
    });
    third = app.Ui().AddWindowDrawer([&] { drawn.push_back("third"); });
    app.RunFrames(1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"first", "second", "third"}));

    drawn.clear();
    closeFirst = true;  // its Close, clicked while it draws
    app.RunFrames(1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"first", "second", "third"}));
    drawn.clear();
    closeThird = true;  // closed by another window before its turn
    app.RunFrames(1);
    // "first" went in the frame before, and "third" is removed by "second" ahead of its turn, so a
    // removed drawer is not called even within the same frame.
    EXPECT_EQ(drawn, (std::vector<std::string>{"second"}));
}

TEST_F(ShellTest, TypedTextArrivesInTheProgramsCodePage) {
    std::string line;
    bool focus = true;
    app.Ui().AddWindowDrawer([&] {
        ImGui::Begin("Chat");
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        InputProgramText("##line", line, 8);
        ImGui::End();
    });
    app.RunFrames(3);
    // "Café €" and a Greek omega, which the code page does not hold; at most 8 characters.
    InjectText(app.MainWindow(), "Caf\xc3\xa9 \xe2\x82\xac\xce\xa9!");
    app.RunFrames(2);
    // The string holds one byte per character: the accented e is 0xE9 and the euro sign 0x80, as
    // in Windows-1252. The omega is dropped without a substitute.
    EXPECT_EQ(line, "Caf\xe9 \x80!");
    InjectText(app.MainWindow(), "123456");
    app.RunFrames(2);
    // The limit of 8 counts converted characters and not the bytes of the UTF-8 input. The field
    // held 7, so just the "1" still fits.
    EXPECT_EQ(line, "Caf\xe9 \x80!1");
}

// A press and its release that arrive before one frame: that frame sees the key held and
// the next one sees it released, however many taps come at once; a key held across frames
// is not delayed.
TEST_F(ShellTest, KeysTappedWithinOneFrameAreHeldForThatFrame) {
    std::vector<int> seen;
    // Runs within each drawn frame, so the list gets one entry a frame with the state that the
    // scene would see.
    app.renderAction = [&] { seen.push_back(KeyStates['Q']); };
    Key('Q');
    app.RunFrames(2);
    Key('Q');
    Key('Q');
    app.RunFrames(5);
    // The single tap gives 1, 0. The two taps queued together take four frames, 1, 0, 1, 0, and
    // the fifth frame adds the last 0.
    EXPECT_EQ(seen, (std::vector<int> {1, 0, 1, 0, 1, 0, 0}));
    seen.clear();
    InjectKey(app.MainWindow(), 'Q', true);
    app.RunFrames(1);
    InjectKey(app.MainWindow(), 'Q', false);
    app.RunFrames(1);
    EXPECT_EQ(seen, (std::vector<int> {1, 0}));
}

// A release held for the next frame still arrives when the loop stops drawing frames: no
// key stays held.
TEST_F(ShellTest, AHeldReleaseArrivesWhenNoFrameIsDrawn) {
    Key('Q');
    // Pumps messages without drawing: the press arrives and its release is held back, so the key
    // reads as down.
    ASSERT_TRUE(app.PumpMessages(false));
    EXPECT_EQ(KeyStates['Q'], 1);
    // No frame is drawn here either, so a release that waited for one would leave the state at 1.
    for (int pump = 0; pump < 4; ++pump) ASSERT_TRUE(app.PumpMessages(false));
    EXPECT_EQ(KeyStates['Q'], 0);
}

// Lines typed and sent with quick Enters before one frame each go out on their own and in
// order, as in the chat window's field.
TEST_F(ShellTest, QuickEntersInATextFieldSendEachLineInOrder) {
    char input[64] = "";
    std::vector<std::string> sent;
    bool focus = true;
    app.Ui().AddWindowDrawer([&] {
        ImGui::Begin("Chat");
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        // With this flag the field reports true on Enter and not on each change of the text.
        if (ImGui::InputText("##input", input, sizeof input, ImGuiInputTextFlags_EnterReturnsTrue)) {
            sent.push_back(input);
            // Emptied and focused again for the next line, as Enter takes the focus away. The -1
            // means the item just drawn, which is the field.
            input[0] = '\0';
            ImGui::SetKeyboardFocusHere(-1);
        }
        ImGui::End();
    });
    app.RunFrames(3);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    for (const char* line : {"r1", "r2", "r3", "r4"}) {
        // The whole loop runs without a frame. Taken together in one frame, the texts would run
        // into one line, so each Enter has to be handled before the text that follows it.
        InjectText(app.MainWindow(), line);
        Key(vk::Return);
    }
    // Three frames for each of the four lines.
    app.RunFrames(12);
    EXPECT_EQ(sent, (std::vector<std::string> {"r1", "r2", "r3", "r4"}));
    EXPECT_STREQ(input, "");
}

// A click whose press and release arrive before one frame presses the button under it: a
// dialog's Cancel closes the dialog, and a double click before one frame is two clicks.
TEST_F(ShellTest, ClicksWithinOneFramePressTheButton) {
    bool open = true, shown = false;
    int clicks = 0;
    ImVec2 cancel, button;
    // The item rectangle is that of the last item drawn, so this has to be called straight after
    // the button it is meant for.
    auto centre = [] {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    };
    app.Ui().AddWindowDrawer([&] {
        // Both windows get fixed places, so the modal does not cover the button that is clicked
        // after it closes.
        ImGui::SetNextWindowPos(ImVec2(40, 300));
        ImGui::Begin("Buttons", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        if (ImGui::Button("Press", ImVec2(80, 25))) ++clicks;
        button = centre();
        ImGui::End();
        // Asks for the popup until it is open. Cancel clears the flag, so the popup is not opened
        // again in the next frame.
        if (open && !ImGui::IsPopupOpen("Question")) ImGui::OpenPopup("Question");
        ImGui::SetNextWindowPos(ImVec2(300, 100));
        shown = ImGui::BeginPopupModal("Question", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        if (shown) {
            ImGui::TextUnformatted("Sure?");
            if (ImGui::Button("Cancel", ImVec2(80, 25))) {
                open = false;
                ImGui::CloseCurrentPopup();
            }
            cancel = centre();
            ImGui::EndPopup();
        }
    });
    // ImGui measures a new window that sizes itself before it shows it, so the button positions
    // are not final in the first frame.
    app.RunFrames(3);
    ASSERT_TRUE(shown);
    // The popup's left edge is at 300, so a larger value shows that the centre was taken inside
    // it.
    ASSERT_GT(cancel.x, 300.0f);
    auto quickClicks = [&](ImVec2 at, int count) {
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        InjectMouseMove(app.MainWindow(), x, y);
        for (int i = 0; i < count; ++i) {
            InjectMouseButton(app.MainWindow(), x, y, 1, true);
            InjectMouseButton(app.MainWindow(), x, y, 1, false);
        }
        // Room for each press and each release to take a frame of its own, and two more for the
        // result: 4 frames for one click, 6 for two.
        app.RunFrames(2 * count + 2);
    };
    quickClicks(cancel, 1);
    EXPECT_FALSE(open);
    EXPECT_FALSE(shown);
    quickClicks(button, 1);
    EXPECT_EQ(clicks, 1);
    quickClicks(button, 2);
    // One click from before and two from the quick pair; a pair merged into one would give 2.
    EXPECT_EQ(clicks, 3);
}

TEST_F(ShellTest, APostFromAnotherThreadWakesTheWaitingLoop) {
    // A minimised application draws no frames, so the pump below has nothing to do but wait.
    WindowEvent minimized;
    minimized.kind = WindowEvent::Kind::Minimized;
    InjectWindowEvent(app.MainWindow(), minimized);
    app.RunFrames(1);
    ASSERT_FALSE(app.Active);
    // The short sleep gives the main thread time to start waiting, so the post has to wake it. It
    // is real time; the fake clock plays no part here.
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        app.Ui().Commands().Post(cmd::Hints);
    });
    // A watchdog ends a loop that was never woken, so a fault fails instead of hanging.
    std::atomic<bool> done {false};
    // Allows 500 waits of 10 milliseconds, about five seconds, before it ends the loop with a
    // quit.
    std::thread watchdog([&done] {
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) InjectQuit();
    });
    app.PumpMessages(true);
    // Set before the joins, or the watchdog would run out its time and inject a quit that the last
    // check would find.
    done = true;
    poster.join();
    watchdog.join();
    EXPECT_EQ(CommandIds(), (std::vector<int> {cmd::Hints}));
    // A quit here would mean that the watchdog ended the wait and not the post.
    EXPECT_FALSE(app.QuitRequested());
}

TEST_F(ShellTest, AnOpenMenuHoldsTheSceneAndAClickedItemPostsItsCommand) {
    float bar = app.Ui().MenuBarHeight();
    ASSERT_GT(bar, 0.0f);
    Click(12, bar * 0.5f);  // "File"
    ASSERT_TRUE(app.Ui().MenuOpen());
    EXPECT_FALSE(app.Ready);
    // Counts taken with the menu open; the five frames below draw the interface but must neither
    // move nor draw the scene.
    int moves = app.hooks.frameMove, draws = app.hooks.render;
    RgbaImage held;
    app.Ui().CaptureNextFrame([&held](const RgbaImage& image) { held = image; });
    app.RunFrames(5);
    EXPECT_EQ(app.hooks.frameMove, moves);
    EXPECT_EQ(app.hooks.render, draws);
    // The last scene image stays on screen under the menu.
    EXPECT_TRUE(Near(held.At(600, 450), app.sceneRed, app.sceneGreen, app.sceneBlue));

    // The name is the one ImGui gives to the first level of open menus, and item 0 of File is
    // "Open Scene...".
    ImVec2 openScene = MenuItemCentre("##Menu_00", 0);
    Click(openScene.x, openScene.y);
    EXPECT_FALSE(app.Ui().MenuOpen());
    EXPECT_EQ(CommandIds(), (std::vector<int> {cmd::OpenScene}));
    EXPECT_EQ(app.commands[0].second, CommandSource::Menu);
    EXPECT_TRUE(app.Ready);
    int after = app.hooks.render;
    // The scene goes on within the frames that Click runs itself, so here it is enough that the
    // count grew. After that each frame must add exactly one.
    EXPECT_GT(after, draws);
    app.RunFrames(2);
    EXPECT_EQ(app.hooks.render, after + 2);
}

TEST_F(ShellTest, OnlyAFrameThatMayEndHeldKeepsItsSceneImage) {
    // A scene frame with nothing waiting keeps no image of its scene (a copy a frame cost the
    // software renderer several milliseconds).
    app.RunFrames(2);
    // The counter goes up with each copy made of a scene, so equal values mean that no frame was
    // copied.
    const long before = app.Ui().HeldSceneCaptures();
    app.RunFrames(10);
    EXPECT_EQ(app.Ui().HeldSceneCaptures(), before);

    // The frame that opens a menu keeps its scene; the held frames keep nothing more, nor do
    // the scene frames after the menu closes.
    const long opening = app.Ui().HeldSceneCaptures();
    // Click runs four frames, yet just the one that opens the menu may add a copy.
    Click(12, app.Ui().MenuBarHeight() * 0.5f);
    ASSERT_TRUE(app.Ui().MenuOpen());
    const long opened = app.Ui().HeldSceneCaptures();
    EXPECT_EQ(opened, opening + 1);
    app.RunFrames(5);
    EXPECT_EQ(app.Ui().HeldSceneCaptures(), opened);
    EXPECT_TRUE(app.Ui().HasHeldScene());
    app.Ui().CloseMenus();
    app.RunFrames(5);
    EXPECT_TRUE(app.Ready);
    EXPECT_EQ(app.Ui().HeldSceneCaptures(), opened);
    // The kept image served the whole time, so the application was not asked to draw its scene
    // again.
    EXPECT_EQ(app.redraws, 0);
}

TEST_F(ShellTest, AMessageRaisedInsideAFrameShowsThatFramesSceneBehindIt) {
    // With after=4 the box stays open for some frames before its OK, long enough to be captured.
    Answer("answer message \"Playback Finished\" ok after=4");
    app.RunFrames(2);
    RgbaImage shown;
    bool raised = false;
    // Runs while the scene is being drawn. The flag lets the first call alone raise the box, since
    // the action is called for the later frames too.
    app.renderAction = [&] {
        if (raised) return;
        raised = true;
        // This frame's picture first, then the box's.
        app.Ui().CaptureNextFrame([&](const RgbaImage&) {
            app.Ui().CaptureNextFrame([&shown](const RgbaImage& image) { shown = image; });
        });
        ShowMessageBox("The end of the recording.", "Playback Finished");
    };
    const long before = app.Ui().HeldSceneCaptures();
    app.RunFrames(2);
    ASSERT_TRUE(raised);
    EXPECT_EQ(app.Ui().HeldSceneCaptures(), before + 1) << "the frame that raised it, and no other";
    EXPECT_EQ(app.redraws, 0);
    ASSERT_EQ(shown.width, 640);
    // The first point is near the lower left corner, clear of the box; the second is the middle of
    // the 640 x 480 window, where the box is.
    EXPECT_TRUE(Near(shown.At(5, 470), app.sceneRed, app.sceneGreen, app.sceneBlue));
    EXPECT_FALSE(Near(shown.At(320, 240), app.sceneRed, app.sceneGreen, app.sceneBlue)) << "the box in the middle";
}

TEST_F(ShellTest, ADialogOpenedBetweenFramesShowsTheLastScene) {
    // Drawn again for it where the application can (an X server gives the presented frame as
    // black), else the presented frame, which this driver keeps.
    for (const bool redrawable : {true, false}) {
        SCOPED_TRACE(redrawable ? "drawn again" : "presented frame");
        app.redrawable = redrawable;
        // Both rounds use the same application, so the count starts again for each.
        app.redraws = 0;
        Answer("answer question \"Re-Initialize Scene SpeedList\" no after=4");
        RgbaImage shown;
        // No real count is -1, so a command that did not run shows up as a difference below.
        int drawsDuring = -1;
        // The action refers to variables of this round of the loop. It runs inside the RunFrames
        // below, and the next round replaces it before posting the command again.
        app.commandActions[cmd::ResetSceneList] = [&] {
            app.Pause(true);
            app.Ui().CaptureNextFrame([&shown](const RgbaImage& image) { shown = image; });
            drawsDuring = app.hooks.render;
            app.Ui().ShowMessage("Sure?", "Re-Initialize Scene SpeedList", MessageBoxButtons::YesNo);
            app.Pause(false);
        };
        app.RunFrames(2);
        // Taken after two plain frames, so the copy counted below can come from the dialog alone.
        const long beforeDialog = app.Ui().HeldSceneCaptures();
        const int draws = app.hooks.render;
        app.Ui().Commands().Post(cmd::ResetSceneList);
        app.RunFrames(1);
        EXPECT_EQ(drawsDuring, draws) << "no frame drawn before the dialog";
        // One redraw for the whole dialog and not one for each of its frames.
        EXPECT_EQ(app.redraws, redrawable ? 1 : 0);
        EXPECT_EQ(app.Ui().HeldSceneCaptures(), beforeDialog + 1) << "one image, kept as the dialog opened";
        ASSERT_EQ(shown.width, 640);
        EXPECT_TRUE(Near(shown.At(5, 470), app.sceneRed, app.sceneGreen, app.sceneBlue));
        EXPECT_FALSE(Near(shown.At(320, 240), app.sceneRed, app.sceneGreen, app.sceneBlue)) << "the box in the middle";
    }
}

TEST_F(ShellTest, ARightClickOpensThePopupMenuInAWindow) {
    Click(300, 300, 3);
    ASSERT_TRUE(app.Ui().MenuOpen());
    // ImGui makes the name of a popup's window itself, so it is read from the stack of open
    // popups. Item 0 is "Go/stop".
    ImVec2 go = MenuItemCentre(ImGui::GetCurrentContext()->OpenPopupStack.empty()
                                   ? "##popupmenu"
                                   : ImGui::GetCurrentContext()->OpenPopupStack[0].Window->Name,
                               0);
    Click(go.x, go.y);
    EXPECT_EQ(CommandIds(), (std::vector<int> {cmd::ToggleFrameMoving}));
    EXPECT_FALSE(app.FrameMoving);
    EXPECT_FALSE(app.Ui().MenuOpen());
}

TEST_F(ShellTest, AScriptedModalHoldsTheSceneWhileItIsOpen) {
    Answer("answer question \"Re-Initialize Scene SpeedList\" yes after=6");
    int result = 0;
    int movesDuring = -1, drawsDuring = -1;
    RgbaImage shown;
    app.commandActions[cmd::ResetSceneList] = [&] {
        app.Pause(true);
        // The third frame of the dialog: a new window shows from its second frame on.
        int framesLeft = 3;
        // A std::function and not auto, because the lambda passes itself on for the next frame.
        // Counting down from 3, the first two calls ask again and the third keeps its image.
        std::function<void(const RgbaImage&)> capture = [&](const RgbaImage& image) {
            if (--framesLeft > 0)
                app.Ui().CaptureNextFrame(capture);
            else
                shown = image;
        };
        app.Ui().CaptureNextFrame(capture);
        // Returns once the dialog has closed, so the variables that the capture refers to are
        // still alive for all of its frames.
        result = app.Ui().ShowMessage("Pressing 'YES' will cause the Scene SpeedList\nto revert back to it's default "
                                      "contents when you\nnext run Volantis.",
                                      "Re-Initialize Scene SpeedList", MessageBoxButtons::YesNo);
        // Read straight after the dialog, before the scene can go on; both must equal the counts
        // from before it.
        movesDuring = app.hooks.frameMove;
        drawsDuring = app.hooks.render;
        app.Pause(false);
    };
    int moves = app.hooks.frameMove, draws = app.hooks.render;
    long modalFrames = app.Ui().ModalFrameCount();
    app.Ui().Commands().Post(cmd::ResetSceneList);
    app.RunFrames(1);
    EXPECT_EQ(result, DialogYes);
    EXPECT_EQ(movesDuring, moves);
    EXPECT_EQ(drawsDuring, draws);
    // The answer waits with after=6, so the dialog must have had at least six frames of its own.
    EXPECT_GE(app.Ui().ModalFrameCount() - modalFrames, 6);
    // The held scene around the dialog, the dialog in the middle.
    ASSERT_EQ(shown.width, 640);
    EXPECT_TRUE(Near(shown.At(5, 470), app.sceneRed, app.sceneGreen, app.sceneBlue));
    EXPECT_FALSE(Near(shown.At(320, 240), app.sceneRed, app.sceneGreen, app.sceneBlue));
    // Frames go on after the dialog: the command's own pass and two more.
    app.RunFrames(2);
    EXPECT_EQ(app.hooks.render, draws + 3);
}

TEST_F(ShellTest, DialogsNeverWaitInTests) {
    // Under a script, a dialog without an answer ends at once and is recorded.
    MessageBoxDialog question("Sure?", "Question", MessageBoxButtons::YesNo);
    EXPECT_EQ(app.Ui().RunModal(question), DialogCancel);
    ASSERT_EQ(app.script.Unexpected().size(), 1u);
    EXPECT_EQ(app.script.Unexpected()[0].title, "Question");
    // Without a script nobody can answer on the headless driver.
    app.Ui().SetScript(nullptr);
    EXPECT_EQ(app.Ui().RunModal(question), DialogCancel);
    // RunModal reports the bare cancel, while ShowMessage turns it into an answer that fits the
    // buttons: No for a Yes/No question and OK for a plain note.
    EXPECT_EQ(app.Ui().ShowMessage("Sure?", "Question", MessageBoxButtons::YesNo), DialogNo);
    EXPECT_EQ(app.Ui().ShowMessage("Just so you know", "Note"), DialogOk);
    EXPECT_FALSE(ShowFileDialog(app.Ui(), FileDialogOptions {}));
    // Puts the script back, so that the fixture closes the application with it in place.
    app.Ui().SetScript(&app.script);
}

TEST_F(ShellTest, AWindowCloseCancelsTheDialogAndThenClosesTheProgram) {
    // The wait of 50 frames keeps the dialog open until the quit arrives, so this OK must not be
    // reached.
    Answer("answer dialog \"Select Device\" ok after=50 multisample=4");
    // F1 is handled ahead of F2, but the quit it injects joins the queue behind both keys, so it
    // meets the open dialog.
    app.commandActions[cmd::Help] = [] { InjectQuit(); };
    Key(vk::F(1));
    Key(vk::F(2));
    app.RunFrames(3);
    EXPECT_TRUE(app.QuitRequested());
    // Still the first device, so the multisample value of the cancelled dialog was not applied.
    EXPECT_EQ(app.device.created, 1);
    EXPECT_EQ(app.hooks.destroyed, 1);
}

TEST_F(ShellTest, MessagesFromAnyThreadAreShownOnTheMainThread) {
    // The star matches any title, and repeat keeps the answer for all 16 boxes.
    Answer("answer message * ok repeat");
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 5; ++i) ShowMessageBox("message " + std::to_string(t * 5 + i), "Sound Definition Error");
        });
    for (auto& thread : threads) thread.join();
    // The main thread is in join while the others call ShowMessageBox, so a call that waited for
    // an answer would hang. Off the main thread it just queues the text: 3 x 5 = 15.
    EXPECT_EQ(app.Ui().MessageQueue().Pending(), 15u);
    app.ShowError(kMediaNotFound, ErrorWarning);
    app.RunFrames(1);
    EXPECT_EQ(app.Ui().MessageQueue().Pending(), 0u);
    auto log = app.script.Log();
    ASSERT_EQ(log.size(), 16u);
    // Just the title is checked, as the order in which the three threads queue their messages is
    // not fixed. The main thread's own error comes after all of them.
    EXPECT_EQ(log[0].title, "Sound Definition Error");
    EXPECT_EQ(log[15].title, "Volantis");
    EXPECT_EQ(log[15].text, "Could not load required media.");
    // ErrorWarning shows the text without ending the program.
    EXPECT_FALSE(app.QuitRequested());
}

TEST_F(ShellTest, TheFileDialogTakesScriptedPathsWithItsChecks) {
    TempFolder folder;
    folder.Write("Default.INT", "[Main]\n");
    folder.Write("flight.rec", "x");
    FileDialogOptions open;
    open.title = "Open Interface";
    open.initialFolder = folder.Path();
    open.filters = {{"Interface Conf. Files", "*.int"}};
    open.fileMustExist = true;
    // Shown for a few frames, then a missing name, a message, and a name in other case.
    Answer("answer file \"Open Interface\" ok after=3 path=missing.int");
    Answer("answer message \"Open Interface\" ok");
    Answer("answer file \"Open Interface\" ok path=default.int");
    // The missing name brings up a message and the dialog asks again. The second name is found
    // without regard to case, and the result carries the name as it is on disk.
    EXPECT_EQ(ShowFileDialog(app.Ui(), open), folder.File("Default.INT"));
    Answer("answer file \"Open Interface\" cancel");
    EXPECT_FALSE(ShowFileDialog(app.Ui(), open));

    FileDialogOptions save;
    save.mode = FileDialogOptions::Mode::Save;
    save.initialFolder = folder.Path();
    save.overwritePrompt = true;
    save.defaultExtension = "rec";
    // The name gets the default extension and becomes flight.rec, which exists, so the overwrite
    // question follows. "No" leads back to the dialog, where the full path is given and confirmed.
    Answer("answer file \"Save As\" ok path=flight");
    Answer("answer question \"Confirm Save As\" no");
    Answer("answer file \"Save As\" ok path=" + folder.File("flight.rec"));
    Answer("answer question \"Confirm Save As\" yes");
    EXPECT_EQ(ShowFileDialog(app.Ui(), save), folder.File("flight.rec"));
    EXPECT_TRUE(app.script.Unexpected().empty());
    // No answer is left over, so each message and question in the two sequences was really shown.
    EXPECT_EQ(app.script.Remaining(), 0u);
}

TEST_F(ShellTest, ScreenshotWithTheMenuBarOpen) {
    // The check mark and the grayed item are for the pictures of the View and Skyfair menus
    // further down.
    app.MainMenu.SetChecked(cmd::AutoZoom, true);
    app.MainMenu.SetEnabled(cmd::Chat, false);
    app.Ui().OpenMenu(0);
    // Gives the opened menu time to be laid out before the picture is taken.
    app.RunFrames(3);
    ASSERT_TRUE(app.Ui().MenuOpen());
    RgbaImage image;
    app.Ui().CaptureNextFrame([&image](const RgbaImage& captured) { image = captured; });
    app.RunFrames(1);
    ASSERT_EQ(image.width, 640);
    std::string error;
    std::string path = std::string(VL_SCREENSHOT_FOLDER) + "/menu_bar_open.png";
    ASSERT_TRUE(WritePng(path, image, error)) << error;
    // The scene below, the menu bar and the open menu above it.
    EXPECT_TRUE(Near(image.At(600, 400), app.sceneRed, app.sceneGreen, app.sceneBlue));
    EXPECT_FALSE(Near(image.At(300, 5), app.sceneRed, app.sceneGreen, app.sceneBlue));
    // Twelve rows below the bar at column 40 lies within the open File menu.
    EXPECT_FALSE(Near(image.At(40, static_cast<int>(app.Ui().MenuBarHeight()) + 12), app.sceneRed, app.sceneGreen,
                      app.sceneBlue));
    app.Ui().CloseMenus();
    app.RunFrames(2);
    EXPECT_FALSE(app.Ui().MenuOpen());
    EXPECT_TRUE(app.Ready);

    // The View menu, with a check mark, and the Skyfair menu with a grayed item.
    for (size_t submenu : {size_t(6), size_t(1)}) {
        // Index 6 is View, which holds the checked item, and index 1 is Skyfair with the grayed
        // one. For these two pictures the test checks just that they can be written.
        app.Ui().OpenMenu(submenu);
        app.RunFrames(3);
        app.Ui().CaptureNextFrame([&image](const RgbaImage& captured) { image = captured; });
        app.RunFrames(1);
        std::string name = submenu == 6 ? "view" : "skyfair";
        ASSERT_TRUE(WritePng(std::string(VL_SCREENSHOT_FOLDER) + "/menu_bar_open_" + name + ".png", image, error));
        app.Ui().CloseMenus();
        app.RunFrames(2);
    }
}

// The font atlas keeps no memory copy once its texture is made, and a user interface attached
// again builds it anew: the menu bar shows the same letters before and after.
TEST_F(ShellTest, TheFontAtlasLetsGoOfItsCopiesAndIsBuiltAgainOnTheNextAttach) {
    auto capture = [this] {
        RgbaImage image;
        app.Ui().CaptureNextFrame([&image](const RgbaImage& captured) { image = captured; });
        // The callback writes to a local variable, so the frame that calls it has to run before
        // this function returns.
        app.RunFrames(1);
        return image;
    };
    auto checkAtlas = [] {
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        // The texture exists while both pixel arrays and the font sources are gone. The fonts
        // themselves must stay, because drawing still needs their glyphs and sizes.
        EXPECT_NE(atlas.TexID, ImTextureID{});
        EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
        EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
        EXPECT_TRUE(atlas.ConfigData.empty());
        // Asserted, because the next line reads the first font.
        ASSERT_FALSE(atlas.Fonts.empty());
        EXPECT_GT(atlas.Fonts[0]->FontSize, 0.0f);
    };
    const int rows = app.Ui().MenuBarRows();
    const RgbaImage before = capture();
    ASSERT_EQ(before.width, 640);
    checkAtlas();
    // Letters in the menu bar: dark pixels on its light grey.
    int dark = 0;
    // Looks at the red channel alone, which is enough to tell dark letters from the light bar.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 200; ++x)
            if ((before.At(x, y) >> 24) < 80) ++dark;
    EXPECT_GT(dark, 50);

    // Attaches to the same window again. The bar must come out equally high, as the scene's area
    // begins below it.
    app.Ui().Detach();
    std::string error;
    ASSERT_TRUE(app.Ui().Attach(app.MainWindow(), error)) << error;
    EXPECT_EQ(app.Ui().MenuBarRows(), rows);
    const RgbaImage after = capture();
    checkAtlas();
    // Equal sizes come first, since the loop reads both images at the same places.
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    int differing = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < before.width; ++x)
            if (before.At(x, y) != after.At(x, y)) ++differing;
    // Not a single pixel may differ, so no tolerance is used here.
    EXPECT_EQ(differing, 0);
}

TEST_F(ShellTest, ScreenshotOfTheSelectDeviceDialog) {
    Answer("answer dialog \"Select Device\" cancel after=4");
    RgbaImage image;
    // Keeps the third picture, as a new window is not yet visible in its first frame. The answer
    // waits with after=4, so the dialog is still open by then.
    int framesLeft = 3;
    std::function<void(const RgbaImage&)> capture = [&](const RgbaImage& captured) {
        if (--framesLeft > 0)
            app.Ui().CaptureNextFrame(capture);
        else
            image = captured;
    };
    // The capture starts when the command is handled, so the frames it counts are those of the
    // dialog.
    app.commandActions[cmd::ChangeDevice] = [&] { app.Ui().CaptureNextFrame(capture); };
    Key(vk::F(2));
    app.RunFrames(2);
    ASSERT_EQ(image.width, 640);
    std::string error;
    ASSERT_TRUE(WritePng(std::string(VL_SCREENSHOT_FOLDER) + "/select_device_dialog.png", image, error)) << error;
    // A cancelled dialog leaves the first device in use, and the scene is ready to go on.
    EXPECT_EQ(app.device.created, 1);
    EXPECT_TRUE(app.Ready);
}

}  // namespace
