/*
 * Takes a whole TestApp through creation, frames, resets, device changes and shutdown on a fake
 * clock, and counts what happens to its device objects. The fixture creates the application before
 * a test and closes it afterwards, where each creation must be matched by a release. Tests inject
 * keys and window events or post commands, and these take effect when frames are run. Dialogs take
 * their answers from app.script, so an answer has to be added before its dialog opens. The failure
 * test makes its own application, because there Create itself must fail.
 */
#include "app/framework/command_ids.h"
#include "app/framework/select_device_dialog.h"
#include "platform/system/clock.h"
#include "platform/window/event_injection.h"
#include "platform/window/key_map.h"
#include "tests/app/framework/test_app.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FrameworkTest : public ::testing::Test {
protected:
    // The clock is replaced before Create, so the application sees fake time from its start. A
    // failed assertion here makes the test framework skip the test body.
    void SetUp() override {
        UseFakeClock();
        ASSERT_EQ(app.Create(), 0);
    }
    // Close may come after the application has already shut itself down, as in the exit test, and
    // must then release nothing twice. The checks compare pairs of counts rather than fixed
    // numbers, so they hold however often a test reset the device.
    void TearDown() override {
        app.Close();
        // Every device object made was released again.
        EXPECT_EQ(app.hooks.init, app.hooks.remove);
        EXPECT_EQ(app.hooks.restore, app.hooks.invalidate);
        EXPECT_EQ(app.device.created, app.device.released);
        EXPECT_EQ(app.device.live, 0);
        // A dialog that no answer was written for is recorded here, so an unforeseen message fails
        // the test.
        EXPECT_TRUE(app.script.Unexpected().empty());
        RestoreClock();
    }
    // Queues a press and its release together; nothing happens until the caller runs frames.
    static void Key(TestApp& a, int virtualKey, uint32_t modifiers = ModifierNone) {
        InjectKey(a.MainWindow(), virtualKey, true, modifiers);
        InjectKey(a.MainWindow(), virtualKey, false, modifiers);
    }
    TestApp app;
};

TEST_F(FrameworkTest, CreatesTheDeviceOnceAndRunsFrames) {
    EXPECT_EQ(app.hooks.oneTime, 1);
    EXPECT_EQ(app.hooks.init, 1);
    EXPECT_EQ(app.hooks.restore, 1);
    EXPECT_EQ(app.device.created, 1);
    // The back buffer is the scene's area: the window below the menu bar.
    const int bar = app.Ui().MenuBarRows();
    // The range just rules out a senseless height; the lines below build on the measured value.
    // With a bar of 20 rows the back buffer would be 640 x 460 and start at row 20.
    EXPECT_GT(bar, 10);
    EXPECT_LT(bar, 40);
    EXPECT_EQ(app.device.last.width, 640);
    EXPECT_EQ(app.device.last.height, 480 - bar);
    EXPECT_EQ(app.device.last.top, bar);
    EXPECT_TRUE(app.device.last.windowed);
    EXPECT_TRUE(app.Active);
    EXPECT_TRUE(app.Ready);
    EXPECT_TRUE(app.Windowed);
    EXPECT_TRUE(app.MainWindow().IsVisible());
    app.RunFrames(5);
    EXPECT_EQ(app.hooks.frameMove, 5);
    EXPECT_EQ(app.hooks.render, 5);
    // The menu bar as drawn is as high as the rows kept for it.
    EXPECT_EQ(app.Ui().MenuBarHeight(), static_cast<float>(bar));
    EXPECT_EQ(app.device.resets, 0);
    // Without time passing no frame is moved or drawn.
    app.PumpMessages(false);
    // Status 0 means success here even though the frame was skipped.
    EXPECT_EQ(app.DoFrame(), 0);
    EXPECT_EQ(app.hooks.render, 5);
}

TEST_F(FrameworkTest, ExitClosesTheWindowAndReleasesEverything) {
    // Alt+X is the accelerator of cmd::Exit. The counts below are exactly 1, so the whole shutdown
    // has run once, before the fixture calls Close.
    Key(app, 'X', ModifierAlt);
    app.RunFrames(2);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_FALSE(app.MainWindow().IsOpen());
    EXPECT_EQ(app.hooks.invalidate, 1);
    EXPECT_EQ(app.hooks.remove, 1);
    EXPECT_EQ(app.hooks.finalCleanup, 1);
    EXPECT_EQ(app.hooks.destroyed, 1);
    EXPECT_EQ(app.device.released, 1);
    // After a quit, PumpMessages returns false, which tells a main loop to end.
    EXPECT_FALSE(app.PumpMessages(false));
}

TEST_F(FrameworkTest, AQuitRequestClosesLikeTheCloseBox) {
    InjectQuit();
    app.RunFrames(1);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(app.hooks.destroyed, 1);
}

TEST_F(FrameworkTest, PausesNestAndHoldTheClock) {
    app.RunFrames(1);
    float before = FrameClock(TimerCommand::ApplicationTime);
    // Two pauses need two resumes: after the first resume Ready is still false and the frames run
    // there draw nothing.
    app.Pause(true);
    app.Pause(true);
    AdvanceFakeClock(1.0);
    app.Pause(false);
    EXPECT_FALSE(app.Ready);
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::ApplicationTime), before);
    int frames = app.hooks.render;
    app.RunFrames(3);
    EXPECT_EQ(app.hooks.render, frames);
    app.Pause(false);
    EXPECT_TRUE(app.Ready);
    AdvanceFakeClock(0.5);
    // The gain is 0.5 seconds and not 1.5 or more, since the time that passed during the pause
    // does not count.
    EXPECT_NEAR(FrameClock(TimerCommand::ApplicationTime), before + 0.5f, 1e-4);
}

TEST_F(FrameworkTest, SingleStepStopsARunningClockAndAdvancesAStoppedOne) {
    app.RunFrames(2);
    int moves = app.hooks.frameMove;
    // On a running clock the command stops it after one more moved frame. All four frames are
    // still drawn, which with the two before makes 6.
    app.Ui().Commands().Post(cmd::SingleStep);
    app.RunFrames(4);
    EXPECT_FALSE(app.FrameMoving);
    EXPECT_EQ(app.hooks.frameMove, moves + 1);
    EXPECT_EQ(app.hooks.render, 6);
    float stopped = FrameClock(TimerCommand::ApplicationTime);
    AdvanceFakeClock(2.0);
    EXPECT_FLOAT_EQ(FrameClock(TimerCommand::ApplicationTime), stopped);

    // With the clock already stopped, the command moves one of the three frames and adds 0.1
    // seconds, although two seconds of fake time have gone by.
    app.Ui().Commands().Post(cmd::SingleStep);
    app.RunFrames(3);
    EXPECT_EQ(app.hooks.frameMove, moves + 2);
    EXPECT_NEAR(FrameClock(TimerCommand::ApplicationTime), stopped + 0.1f, 1e-4);

    app.Ui().Commands().Post(cmd::ToggleFrameMoving);
    app.RunFrames(3);
    EXPECT_TRUE(app.FrameMoving);
    // The two single steps and then three running frames: 1 + 1 + 3 = 5.
    EXPECT_EQ(app.hooks.frameMove, moves + 5);
}

TEST_F(FrameworkTest, AResetWhileStoppedDrawsOneSteppedFrame) {
    app.Ui().Commands().Post(cmd::ToggleFrameMoving);
    app.RunFrames(2);
    int moves = app.hooks.frameMove;
    // After the reset one of the three frames is moved although the clock is stopped, and the
    // clock is not started by it.
    EXPECT_EQ(app.ResetDevice(), 0);
    EXPECT_EQ(app.device.resets, 1);
    app.RunFrames(3);
    EXPECT_EQ(app.hooks.frameMove, moves + 1);
}

TEST_F(FrameworkTest, FullScreenSwitchResetsTheDeviceObjects) {
    app.RunFrames(1);
    Key(app, vk::Return, ModifierAlt);
    app.RunFrames(2);
    EXPECT_FALSE(app.Windowed);
    EXPECT_TRUE(app.MainWindow().IsFullscreen());
    EXPECT_FALSE(app.device.last.windowed);
    EXPECT_EQ(app.Ui().MenuBarHeight(), 0.0f);
    // The back buffer is the whole screen: no menu bar, the mode's size.
    int screenWidth = 0, screenHeight = 0;
    app.MainWindow().GetSize(screenWidth, screenHeight);
    // The size of the screen is not fixed here; it just has to differ from the window's 640
    // columns, so that the checks below cannot pass by accident.
    EXPECT_GT(screenWidth, 640);
    EXPECT_EQ(app.BackBuffer().width, screenWidth);
    EXPECT_EQ(app.BackBuffer().height, screenHeight);
    EXPECT_EQ(app.BackBuffer().top, 0);
    EXPECT_EQ(app.device.last.width, screenWidth);
    EXPECT_EQ(app.device.last.height, screenHeight);
    // A switch is a reset and not a new device: the objects are invalidated and restored once
    // more, while the number of created devices stays at 1.
    EXPECT_EQ(app.hooks.invalidate, 1);
    EXPECT_EQ(app.hooks.restore, 2);
    EXPECT_EQ(app.device.created, 1);
    EXPECT_EQ(app.device.resets, 1);
    // No popup menu in full screen.
    InjectMouseButton(app.MainWindow(), 300, 300, 3, true);
    InjectMouseButton(app.MainWindow(), 300, 300, 3, false);
    app.RunFrames(2);
    EXPECT_FALSE(app.Ui().MenuOpen());

    Key(app, vk::Return, ModifierAlt);
    app.RunFrames(2);
    EXPECT_TRUE(app.Windowed);
    EXPECT_FALSE(app.MainWindow().IsFullscreen());
    EXPECT_GT(app.Ui().MenuBarHeight(), 0.0f);
    EXPECT_EQ(app.hooks.invalidate, 2);
    EXPECT_EQ(app.hooks.restore, 3);
    EXPECT_EQ(app.device.created, 1);
    EXPECT_TRUE(app.Ready);
    // Frames run so far are 1 + 2 + 2 + 2, so both switches happened without losing a drawn frame.
    EXPECT_EQ(app.hooks.render, 7);
}

TEST_F(FrameworkTest, MultisampleChangeMakesANewContextAndDevice) {
    std::string error;
    int samples = app.MainWindow().MaxSamples();
    ASSERT_GE(samples, 2);
    // The device starts with its renderer's default count: ask for another count than that.
    ASSERT_EQ(app.Adapters().adapters[0].multisampleType,
              DefaultMultisampleType(samples, IsSoftwareRenderer(app.MainWindow().Renderer())));
    EXPECT_EQ(app.MainWindow().Samples() > 0, app.Adapters().adapters[0].multisampleType > 0);
    // The answer must bring a real change, because OK without one counts as a cancel. If 4 is both
    // the largest count and the default, 2 is asked for; if 2 is both, 0 is.
    if (samples == app.Adapters().adapters[0].multisampleType) samples = samples > 2 ? 2 : 0;
    ScriptedAnswer answer;
    ASSERT_TRUE(ParseScriptedAnswer("answer dialog \"Select Device\" ok multisample=" + std::to_string(samples), answer,
                                    error));
    app.script.Add(answer);
    void* context = app.MainWindow().GlContext();
    Key(app, vk::F(2));
    app.RunFrames(2);
    EXPECT_EQ(app.device.created, 2);
    EXPECT_EQ(app.device.released, 1);
    // The sample count belongs to the window's context, so here the full cycle runs: the old
    // objects are invalidated and removed, then new ones are made and restored on another context.
    EXPECT_EQ(app.hooks.init, 2);
    EXPECT_EQ(app.hooks.remove, 1);
    EXPECT_EQ(app.hooks.restore, 2);
    EXPECT_EQ(app.hooks.invalidate, 1);
    EXPECT_NE(app.MainWindow().GlContext(), context);
    // Just on or off is compared with the request, since a context may have another count than was
    // asked for. The device must follow the count that the window has.
    EXPECT_EQ(app.MainWindow().Samples() >= 2, samples >= 2);
    EXPECT_EQ(app.device.last.samples, app.MainWindow().Samples());
    EXPECT_EQ(app.Adapters().adapters[0].multisampleType, samples);
    EXPECT_TRUE(app.Ready);
    // A pause left over from the dialog would keep Ready false and stop the scene.
    EXPECT_EQ(app.PauseCount, 0);
    int frames = app.hooks.render;
    app.RunFrames(2);
    EXPECT_EQ(app.hooks.render, frames + 2);

    // The dialog again, into full screen in the listed mode.
    const Adapter& adapter = app.Adapters().adapters[0];
    // The answer names the mode by its label, copied here before the change touches the table.
    std::string mode = ModeLabel(adapter.modes.back());
    ASSERT_TRUE(ParseScriptedAnswer("answer dialog \"Select Device\" ok windowed=0 mode=\"" + mode + "\"", answer, error));
    app.script.Add(answer);
    app.Ui().Commands().Post(cmd::ChangeDevice);
    app.RunFrames(2);
    EXPECT_FALSE(app.Windowed);
    EXPECT_TRUE(app.MainWindow().IsFullscreen());
    // Going to full screen through the dialog makes a new device, where Alt+Return in the test
    // above just resets the old one.
    EXPECT_EQ(app.device.created, 3);

    // OK without a change is a cancel: nothing is made again. From full screen the
    // dialog first returns to a window.
    ASSERT_TRUE(ParseScriptedAnswer("answer dialog \"Select Device\" ok", answer, error));
    app.script.Add(answer);
    app.Ui().Commands().Post(cmd::ChangeDevice);
    app.RunFrames(2);
    EXPECT_TRUE(app.Windowed);
    EXPECT_EQ(app.device.created, 3);
    // Three answers were added and none is left, so the dialog opened each time, also for the OK
    // that changed nothing.
    EXPECT_EQ(app.script.Remaining(), 0u);
}

TEST_F(FrameworkTest, ANewClientSizeResetsTheDeviceOnce) {
    app.RunFrames(1);
    app.MainWindow().SetSize(800, 600);
    WindowEvent resized;
    resized.kind = WindowEvent::Kind::Resized;
    resized.width = 800;
    resized.height = 600;
    InjectWindowEvent(app.MainWindow(), resized);
    app.RunFrames(2);
    // Two frames but one reset: once the back buffer fits the window, a further frame leaves the
    // device alone.
    EXPECT_EQ(app.device.resets, 1);
    EXPECT_EQ(app.device.last.width, 800);
    EXPECT_EQ(app.device.last.height, 600 - app.Ui().MenuBarRows());
    EXPECT_EQ(app.BackBuffer().width, 800);
    EXPECT_EQ(app.hooks.invalidate, 1);
    EXPECT_EQ(app.hooks.restore, 2);
    // The same size again changes nothing.
    InjectWindowEvent(app.MainWindow(), resized);
    app.RunFrames(1);
    EXPECT_EQ(app.device.resets, 1);
    // A size the window system applies without telling (or later than the switch that
    // asked for it) reaches the back buffer before the next frame is drawn.
    app.MainWindow().SetSize(700, 500);
    app.RunFrames(1);
    EXPECT_EQ(app.device.resets, 2);
    EXPECT_EQ(app.BackBuffer().width, 700);
    EXPECT_EQ(app.BackBuffer().height, 500 - app.Ui().MenuBarRows());
}

TEST_F(FrameworkTest, NothingRunsWhileMinimised) {
    app.RunFrames(1);
    WindowEvent event;
    event.kind = WindowEvent::Kind::Minimized;
    InjectWindowEvent(app.MainWindow(), event);
    app.RunFrames(1);
    EXPECT_FALSE(app.Active);
    // This tap is lost and not kept for later: after the window is restored, one Reset arrives,
    // from the second tap.
    Key(app, vk::F(12));
    app.RunFrames(3);
    // Still the single frame from before the window was minimised.
    EXPECT_EQ(app.hooks.render, 1);
    EXPECT_TRUE(app.commands.empty());

    event.kind = WindowEvent::Kind::Restored;
    InjectWindowEvent(app.MainWindow(), event);
    app.RunFrames(1);
    EXPECT_TRUE(app.Active);
    Key(app, vk::F(12));
    app.RunFrames(1);
    ASSERT_EQ(app.commands.size(), 1u);
    EXPECT_EQ(app.commands[0].first, cmd::Reset);
}

TEST(FrameworkFailure, AFailedDeviceSetUpIsShownAndEndsTheProgram) {
    UseFakeClock();
    {
        // The inner block destroys the application while the fake clock is still in place.
        TestApp app;
        ScriptedAnswer answer;
        std::string error;
        // The answer finds the error box by its title, which is the program's name.
        ASSERT_TRUE(ParseScriptedAnswer("answer message Volantis ok", answer, error));
        app.script.Add(answer);
        // Makes the device set-up fail with this status, which Create shows in a box and then
        // returns.
        app.failInit = kMediaNotFound;
        EXPECT_EQ(app.Create(), kMediaNotFound);
        EXPECT_TRUE(app.QuitRequested());
        EXPECT_FALSE(app.MainWindow().IsOpen());
        auto log = app.script.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, "message");
        EXPECT_EQ(log[0].text, "Could not load required media.\n\nThis sample will now exit.");
        EXPECT_EQ(app.hooks.init, 1);
        // The release hooks run once each although the set-up failed, so they have to cope with
        // objects that were not made.
        EXPECT_EQ(app.hooks.remove, 1);
        EXPECT_EQ(app.hooks.invalidate, 1);
        EXPECT_EQ(app.hooks.finalCleanup, 1);
        EXPECT_EQ(app.device.created, 1);
        EXPECT_EQ(app.device.released, 1);
    }
    RestoreClock();
}

}  // namespace
