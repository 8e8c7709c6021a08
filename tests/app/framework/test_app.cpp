/*
 * Runs the application framework in tests without real graphics hardware or real time. The
 * constructor sets up the window, menus, accelerators and a fake device factory, whose functions
 * record their calls in the counters of the application. Framework hooks count themselves and,
 * apart from a settable init result, report 0. RunFrames drives the message pump and the frames,
 * moving a file-wide fake time that takes effect once UseFakeClock has installed it.
 */
#include "tests/app/framework/test_app.h"

#include "expr/globals.h"
#include "platform/system/clock.h"
#include "platform/window/key_map.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<int64_t> fakeNow {1};

int64_t FakeSource() { return fakeNow.load(); }

// Each fake device is a token that only its factory reads.
struct FakeDeviceToken {
    int serial = 0;
};

}  // namespace

void UseFakeClock() {
    // The time is shared by the whole process, so it goes back to 1 here and no test inherits the
    // time of an earlier one.
    fakeNow = 1;
    SetFrameClockSource(&FakeSource);
}

// Seconds become whole billionths, the fraction cut off: 0.5 adds 500,000,000.
void AdvanceFakeClock(double seconds) { fakeNow += static_cast<int64_t>(seconds * 1e9); }

void RestoreClock() { SetFrameClockSource(nullptr); }

DrawingDeviceFactory MakeFakeDeviceFactory(FakeDeviceCounts& counts) {
    DrawingDeviceFactory factory;
    // The counters are captured by reference and must outlive every use of the factory's
    // functions.
    factory.create = [&counts](const BackBufferInfo& info) {
        ++counts.created;
        ++counts.live;
        counts.last = info;
        // The pointer is a Device in type only and must not be used as one; release casts it back
        // before deleting.
        return reinterpret_cast<Device*>(new FakeDeviceToken {counts.created});
    };
    factory.reset = [&counts](Device*, const BackBufferInfo& info) {
        ++counts.resets;
        counts.last = info;
        return true;
    };
    factory.release = [&counts](Device* device) {
        ++counts.released;
        --counts.live;
        delete reinterpret_cast<FakeDeviceToken*>(device);
        return 0;
    };
    return factory;
}

TestApp::TestApp() {
    ApplicationTitle = "Volantis";
    UseDepthBuffer = true;
    InitialWindow.width = 640;
    InitialWindow.height = 480;
    MainMenu = BuildMainMenu();
    PopupMenu = BuildPopupMenu();
    SetAccelerators(BuildAcceleratorTable());
    SetDeviceFactory(MakeFakeDeviceFactory(device));
    Ui().SetScript(&script);
}

FrameworkStatus TestApp::OneTimeSceneInit() {
    ++hooks.oneTime;
    return 0;
}

FrameworkStatus TestApp::InitDeviceObjects() {
    ++hooks.init;
    EXPECT_NE(GetDevice(), nullptr);
    // The call is counted even when a test sets failInit to make it fail.
    return failInit;
}

FrameworkStatus TestApp::RestoreDeviceObjects() {
    ++hooks.restore;
    return 0;
}

FrameworkStatus TestApp::FrameMove() {
    ++hooks.frameMove;
    return 0;
}

FrameworkStatus TestApp::Render() {
    ++hooks.render;
    MainWindow().Clear(sceneRed, sceneGreen, sceneBlue);
    if (renderAction) renderAction();
    return 0;
}

bool TestApp::RedrawScene() {
    if (!redrawable) return false;
    ++redraws;
    // Unlike Render, this does not run renderAction, so an action that opens a dialog is not
    // started again by the redraw.
    MainWindow().Clear(sceneRed, sceneGreen, sceneBlue);
    return true;
}

FrameworkStatus TestApp::InvalidateDeviceObjects() {
    ++hooks.invalidate;
    return 0;
}

FrameworkStatus TestApp::DeleteDeviceObjects() {
    ++hooks.remove;
    return 0;
}

FrameworkStatus TestApp::FinalCleanup() {
    ++hooks.finalCleanup;
    return 0;
}

void TestApp::HandleMessage(const WindowEvent& event) {
    // The main window keeps the keyboard state from plain (not system) keys.
    if (event.kind == WindowEvent::Kind::KeyDown && !event.systemKey) ApplyKeyDown(KeyStates, event.virtualKey);
    if (event.kind == WindowEvent::Kind::KeyUp && !event.systemKey) ApplyKeyUp(KeyStates, event.virtualKey);
    if (event.kind == WindowEvent::Kind::Destroyed) ++hooks.destroyed;
    CD3DApplication::HandleMessage(event);
}

void TestApp::HandleCommand(int command, CommandSource source) {
    commands.emplace_back(command, source);
    auto action = commandActions.find(command);
    // The action runs before the framework's own handling, and a command without one is still
    // recorded.
    if (action != commandActions.end()) action->second();
    CD3DApplication::HandleCommand(command, source);
}

void TestApp::RunFrames(int frames) {
    for (int i = 0; i < frames && !QuitRequested(); ++i) {
        // A pump that returns false ends the run before the clock moves: stopping in the third
        // pass leaves 32 ms added.
        if (!PumpMessages(false)) break;
        AdvanceFakeClock(0.016);
        IdleFrame();
    }
}
