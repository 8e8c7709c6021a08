#pragma once
// A framework application for tests: counts every hook, draws a plain colour as its scene,
// keeps the keyboard state like the main window does, and uses a fake drawing device that
// counts creations, resets and releases. The frame clock runs on a fake time source.

#include "app/framework/d3d_application.h"
#include "app/framework/main_menu.h"
#include "platform/ui/dialog_script.h"

#include <functional>
#include <map>
#include <vector>

struct FakeDeviceCounts {
    int created = 0;
    int released = 0;
    int resets = 0;
    int live = 0;
    BackBufferInfo last;
};

DrawingDeviceFactory MakeFakeDeviceFactory(FakeDeviceCounts& counts);

// The fake frame clock: advanced by hand, 16 ms a frame by RunFrames.
void UseFakeClock();
void AdvanceFakeClock(double seconds);
void RestoreClock();

struct HookCounts {
    int oneTime = 0, init = 0, restore = 0, invalidate = 0, remove = 0, frameMove = 0, render = 0, finalCleanup = 0,
        destroyed = 0;
};

class TestApp : public CD3DApplication {
public:
    TestApp();

    FrameworkStatus OneTimeSceneInit() override;
    FrameworkStatus InitDeviceObjects() override;
    FrameworkStatus RestoreDeviceObjects() override;
    FrameworkStatus FrameMove() override;
    FrameworkStatus Render() override;
    bool RedrawScene() override;
    FrameworkStatus InvalidateDeviceObjects() override;
    FrameworkStatus DeleteDeviceObjects() override;
    FrameworkStatus FinalCleanup() override;
    void HandleMessage(const WindowEvent& event) override;
    void HandleCommand(int command, CommandSource source) override;

    // Pumps messages and runs frames; the fake clock moves 16 ms before each frame.
    void RunFrames(int frames);
    // Commands of the application: what a command id does besides the framework's own.
    std::map<int, std::function<void()>> commandActions;

    HookCounts hooks;
    FakeDeviceCounts device;
    DialogScript script;
    std::vector<std::pair<int, CommandSource>> commands;
    uint8_t sceneRed = 40, sceneGreen = 120, sceneBlue = 200;
    FrameworkStatus failInit = 0;
    // Runs inside Render (after the scene is drawn), when set.
    std::function<void()> renderAction;
    // Whether the scene can be drawn again for a dialog that opens between frames, and how
    // often it was.
    bool redrawable = false;
    int redraws = 0;
};
