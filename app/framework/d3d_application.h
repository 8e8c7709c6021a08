#pragma once
// The application framework: owns the main window with its GL context, the user interface
// and the drawing device; lists the displays and modes, creates the device and resets it
// after size changes, switches between windowed and full-screen presentation, lets the user
// choose display, mode and multisampling ("Select Device"), runs one frame on request (time
// step, drawing, presentation), pauses and resumes its clock, and shows its errors. The
// application derives from it and fills in the hooks.

#include "app/framework/device_table.h"
#include "app/framework/drawing_device.h"
#include "app/framework/framework_errors.h"
#include "platform/ui/ui_shell.h"
#include "platform/window/window.h"
#include "platform/window/window_event.h"

#include <string>

class CD3DApplication {
public:
    CD3DApplication();
    virtual ~CD3DApplication();
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // Hooks, in the order the framework knows them; each default does nothing and
    // returns 0.
    virtual FrameworkStatus ApplyWindowStyle();
    virtual FrameworkStatus ConfirmDevice(const DeviceCapabilities& capabilities, uint32_t behavior, int format);
    virtual FrameworkStatus OneTimeSceneInit() { return 0; }
    virtual FrameworkStatus InitDeviceObjects() { return 0; }
    virtual FrameworkStatus RestoreDeviceObjects() { return 0; }
    virtual FrameworkStatus FrameMove() { return 0; }
    virtual FrameworkStatus Render() { return 0; }
    // Draws the scene again as Render last drew it, with nothing else changing (no step, no
    // count, no recording), for a dialog that opens between frames; false when it cannot.
    virtual bool RedrawScene() { return false; }
    virtual FrameworkStatus InvalidateDeviceObjects() { return 0; }
    virtual FrameworkStatus DeleteDeviceObjects() { return 0; }
    virtual FrameworkStatus FinalCleanup() { return 0; }

    // Makes the main window (hidden) and puts the user interface on it, so that dialogs
    // can run before the device exists. Create makes it when it was not made before.
    FrameworkStatus CreateMainWindow();
    // Lists the displays, runs the one-time set-up, creates the device and starts the
    // clock. Every failure is shown (the program must end) and returned.
    virtual FrameworkStatus Create();
    // The message loop: events, commands, frames, until the window is closed.
    virtual int Run();
    // The default handling of the main window's events and of commands 40002-40006; the
    // application's handlers end by calling these for what they do not consume.
    virtual void HandleMessage(const WindowEvent& event);
    virtual void HandleCommand(int command, CommandSource source);
    // Pause nesting: Ready only while nothing pauses; the clock stops on the first pause.
    virtual void Pause(bool pause);

    FrameworkStatus DoFrame();
    FrameworkStatus ResetDevice();
    FrameworkStatus SwitchFullscreen();
    FrameworkStatus ChooseDevice();
    void ShutdownDevice();
    FrameworkStatus ShowError(FrameworkStatus code, int mode);
    // Closes the main window: releases the device, sends the Destroyed event, destroys the
    // window and ends the loop.
    void Close();

    // One pass of the loop's message part: events to HandleMessage, the menu pause, the
    // queued commands to HandleCommand, then pending message boxes. With wait set and the
    // window inactive, waits for the next event. False once the window is closed.
    bool PumpMessages(bool waitWhenInactive);
    // The loop's frame part: DoFrame while Active and Ready, otherwise (while the window is
    // visible and not minimised) a frame of the user interface over the held scene image.
    FrameworkStatus IdleFrame();
    bool QuitRequested() const { return quit_; }

    // Settings the application may change before Create.
    std::string ApplicationTitle = "D3D8 Application";
    bool UseDepthBuffer = false;
    int MinDepthBits = 16;
    int MinStencilBits = 0;
    bool ShowCursorWhenFullscreen = false;
    WindowSettings InitialWindow;  // place and size of the main window
    void SetDeviceFactory(DrawingDeviceFactory factory) { factory_ = std::move(factory); }

    // State the application reads.
    bool Windowed = false;
    bool Active = false;
    bool Ready = false;
    bool FrameMoving = true;
    bool SingleStep = false;
    int PauseCount = 0;

    Device* GetDevice() const { return device_; }
    Window& MainWindow() { return window_; }
    UiShell& Ui() { return ui_; }
    AdapterTable& Adapters() { return adapters_; }
    const BackBufferInfo& BackBuffer() const { return backBuffer_; }

    // The application's main menu, popup menu and accelerators; installed in the UI.
    Menu MainMenu;
    Menu PopupMenu;
    void SetAccelerators(AcceleratorTable table);

protected:
    FrameworkStatus InitDevice();
    FrameworkStatus FallBackToWindowed();
    // Releases the drawing device; the references still held elsewhere.
    int ReleaseDevice();

private:
    bool EnsureWindow(int samples, std::string& error);
    bool ApplyPresentation(std::string& error);
    // The scene's area of the drawable: below the menu bar.
    void SceneArea(int& width, int& height, int& top) const;
    void ReadBackBuffer();
    bool SceneAreaChanged() const;
    // Resets the device when the scene's area no longer matches the back buffer.
    void FollowSceneArea();
    void UpdateMenuPause();
    void UiOnlyFrame();
    void RestoreMessageSink();

    Window window_;
    UiShell ui_;
    AdapterTable adapters_;
    DrawingDeviceFactory factory_;
    Device* device_ = nullptr;
    BackBufferInfo backBuffer_;
    bool deviceCreated_ = false;
    bool videoAcquired_ = false;
    bool quit_ = false;
    bool closing_ = false;
    bool menuPaused_ = false;
    int savedWidth_ = 0, savedHeight_ = 0;  // client size of the windowed presentation
    MessageSink* previousSink_ = nullptr;
    bool sinkInstalled_ = false;
};
