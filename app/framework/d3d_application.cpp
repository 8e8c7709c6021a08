/*
 * Ties a window, its user interface and a drawing device into one life cycle driven by a message
 * loop. Each pass handles window events, then the menu pause, then queued commands, and after that
 * draws either a scene frame or a frame of the user interface alone. Active and Ready together
 * decide which: window events and device creation drive the first, pauses and device changes the
 * second. Device objects are built by Init then Restore and taken down by Invalidate then Delete,
 * while a reset runs only Invalidate and Restore. The presentation is held twice, in Windowed and
 * in the current adapter's windowed flag, and both must agree before the device is set up.
 */
#include "app/framework/d3d_application.h"

#include "app/framework/command_ids.h"
#include "app/framework/select_device_dialog.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"
#include "platform/window/video.h"

CD3DApplication::CD3DApplication() { InitialWindow.title.clear(); }

// After Close the window part is skipped, as the window is gone by then. Video is released last,
// once no window depends on it.
CD3DApplication::~CD3DApplication() {
    if (window_.IsOpen()) {
        ui_.Detach();
        window_.Destroy();
    }
    RestoreMessageSink();
    if (videoAcquired_) VideoSystem::Release();
}

// The flag lets Close and the destructor both call this. The old sink has to be back before the
// queue is emptied, or the messages would return to the same queue.
void CD3DApplication::RestoreMessageSink() {
    if (!sinkInstalled_) return;
    SetMessageSink(previousSink_);
    sinkInstalled_ = false;
    // Messages that came too late for a box still reach the sink that follows.
    GuiMessageSink::Message message;
    while (ui_.MessageQueue().TakeNext(message)) ShowMessageBox(message.text, message.title);
}

// Reads Windowed, so it runs after that flag changes. It also comes before the scene area is
// measured, because the menu bar's rows are taken off the top of the drawable.
FrameworkStatus CD3DApplication::ApplyWindowStyle() {
    // In full screen there is no menu bar, no popup menu and (unless asked for) no cursor.
    ui_.SetMenuBarVisible(Windowed);
    ui_.SetPopupAllowed(Windowed);
    ui_.SetCursorHidden(!Windowed && !ShowCursorWhenFullscreen);
    return 0;
}

FrameworkStatus CD3DApplication::ConfirmDevice(const DeviceCapabilities&, uint32_t, int) { return 0; }

void CD3DApplication::SetAccelerators(AcceleratorTable table) { ui_.SetAccelerators(std::move(table)); }

FrameworkStatus CD3DApplication::CreateMainWindow() {
    if (window_.IsOpen()) return 0;
    std::string error;
    if (!videoAcquired_) {
        if (!VideoSystem::Acquire(error)) {
            DebugOutput("No video: " + error);
            return kNoDirect3D;
        }
        videoAcquired_ = true;
    }
    WindowSettings settings = InitialWindow;
    // The window stays hidden until InitDevice has a device for it.
    settings.visible = false;
    settings.depthBits = UseDepthBuffer ? MinDepthBits : 0;
    settings.stencilBits = MinStencilBits;
    // Before the devices are listed the first window is made without multisampling: the
    // count devices start with depends on the renderer, which only a context tells. Where it
    // is not the count of none (a graphics card), the window is made again with it at once,
    // before anything lives on the context, so the device's own count needs no other window.
    settings.multisampleSamples =
        adapters_.adapters.empty() ? 0 : adapters_.adapters[adapters_.current].multisampleType;
    bool made = window_.Create(settings, error);
    if (made && adapters_.adapters.empty()) {
        const int samples = DefaultMultisampleType(window_.MaxSamples(), IsSoftwareRenderer(window_.Renderer()));
        if (samples > 0) made = window_.Recreate(samples, error);
    }
    // A failed Create, Recreate or Attach ends here. Video stays acquired, so a later call can try
    // again without acquiring it twice.
    if (!made || !ui_.Attach(window_, error)) {
        DebugOutput("No window: " + error);
        window_.Destroy();
        return kNoDirect3D;
    }
    ui_.SetMainMenu(&MainMenu);
    ui_.SetPopupMenu(PopupMenu.SubmenuAt(0));
    ui_.SetSceneRedraw([this] { return deviceCreated_ && device_ && RedrawScene(); });
    if (!sinkInstalled_) {
        previousSink_ = SetMessageSink(&ui_.MessageQueue());
        sinkInstalled_ = true;
    }
    window_.GetSize(savedWidth_, savedHeight_);
    return 0;
}

// The order matters: the window's context supplies the capabilities, these shape the adapter list,
// and InitDevice needs that list. OneTimeSceneInit runs before any device exists, so it must not
// use one.
FrameworkStatus CD3DApplication::Create() {
    FrameworkStatus status = CreateMainWindow();
    if (Failed(status)) return ShowError(status, ErrorMustExit);

    DeviceCapabilities capabilities;
    capabilities.maxSamples = window_.MaxSamples();
    capabilities.softwareRenderer = IsSoftwareRenderer(window_.Renderer());
    status = EnumerateDevices(
        EnumerateDisplays(), capabilities,
        [this](const DeviceCapabilities& caps, uint32_t behavior, int format) { return ConfirmDevice(caps, behavior, format); },
        adapters_);
    if (Failed(status)) return ShowError(status, ErrorMustExit);
    Windowed = true;
    window_.GetSize(savedWidth_, savedHeight_);

    status = OneTimeSceneInit();
    if (Failed(status)) return ShowError(status, ErrorMustExit);
    status = InitDevice();
    if (Failed(status)) return ShowError(status, ErrorMustExit);

    // Ready goes up last, so no scene frame is drawn before the set-up is complete.
    FrameClock(TimerCommand::Start);
    Ready = true;
    return 0;
}

bool CD3DApplication::EnsureWindow(int samples, std::string& error) {
    if (!window_.IsOpen()) {
        if (Failed(CreateMainWindow())) {
            error = "the window cannot be made";
            return false;
        }
    }
    if (window_.RequestedSamples() == samples) return true;
    // Another multisample count needs a new window and context.
    ui_.Detach();
    bool made = window_.Recreate(samples, error);
    if (made) made = ui_.Attach(window_, error);
    return made;
}

// Follows the adapter's windowed flag, not Windowed, so callers must have set the flag first. In
// full screen the mode index is checked against the list, which also covers an adapter without
// modes.
bool CD3DApplication::ApplyPresentation(std::string& error) {
    const Adapter& adapter = adapters_.adapters[adapters_.current];
    if (adapter.windowed) {
        if (!window_.LeaveFullscreen(error)) return false;
        window_.MoveToDisplay(adapter.displayIndex);
        return true;
    }
    if (adapter.currentMode >= adapter.modes.size()) {
        error = "no full-screen mode";
        return false;
    }
    return window_.EnterFullscreen(adapter.displayIndex, adapter.modes[adapter.currentMode].platformMode, error);
}

// With a drawable 600 rows high and a menu bar of 20, top is 20 and height 580. If the drawable is
// only 15 rows high, top becomes 0 and height 15, so the bar never makes the height zero or
// negative.
void CD3DApplication::SceneArea(int& width, int& height, int& top) const {
    width = window_.DrawableWidth();
    const int drawableHeight = window_.DrawableHeight();
    top = ui_.MenuBarRows();
    if (top >= drawableHeight) top = 0;
    height = drawableHeight - top;
}

// Records the values that SceneAreaChanged later compares with. It must run after the presentation
// is applied and before the device is created or reset, since both take this record.
void CD3DApplication::ReadBackBuffer() {
    SceneArea(backBuffer_.width, backBuffer_.height, backBuffer_.top);
    backBuffer_.samples = window_.Samples();
    backBuffer_.windowed = Windowed;
}

FrameworkStatus CD3DApplication::InitDevice() {
    if (adapters_.adapters.empty()) return kNoCompatibleDevices;
    ApplyWindowStyle();
    const Adapter& adapter = adapters_.adapters[adapters_.current];
    std::string error;
    if (!EnsureWindow(adapter.multisampleType, error) || !ApplyPresentation(error)) {
        DebugOutput("The display cannot be set up: " + error);
        return kFail;
    }
    window_.MakeCurrent();
    ReadBackBuffer();
    // Without a factory the device stays null, yet deviceCreated_ is set and the hooks and frames
    // still run. Code that uses the device therefore tests the pointer as well as the flag.
    if (factory_.create) {
        device_ = factory_.create(backBuffer_);
        if (!device_) return kFail;
    }
    deviceCreated_ = true;
    if (adapter.windowed) window_.Show();
    ui_.SetMainMenu(&MainMenu);
    ui_.SetPopupMenu(PopupMenu.SubmenuAt(0));

    FrameworkStatus status = InitDeviceObjects();
    if (!Failed(status)) status = RestoreDeviceObjects();
    if (!Failed(status)) {
        Active = true;
        return 0;
    }
    // This also runs when InitDeviceObjects itself failed, so the Invalidate and Delete hooks must
    // cope with objects that were never made.
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    ReleaseDevice();
    return status;
}

// The pointer and flag are cleared even when references remain. The device choice and the windowed
// fallback treat a count above zero as fatal; the other callers ignore it.
int CD3DApplication::ReleaseDevice() {
    int references = 0;
    if (deviceCreated_ && device_ && factory_.release) references = factory_.release(device_);
    device_ = nullptr;
    deviceCreated_ = false;
    return references;
}

// Keeps the device and its Init objects. Objects are invalidated before the display changes and
// restored only after the back buffer has been measured again and the device reset to it.
FrameworkStatus CD3DApplication::ResetDevice() {
    FrameworkStatus status = InvalidateDeviceObjects();
    if (Failed(status)) return status;
    std::string error;
    if (!ApplyPresentation(error)) {
        DebugOutput("The display cannot be reset: " + error);
        return kFail;
    }
    ReadBackBuffer();
    if (deviceCreated_ && device_ && factory_.reset && !factory_.reset(device_, backBuffer_)) return kFail;
    status = RestoreDeviceObjects();
    if (Failed(status)) return status;
    if (!FrameMoving) {
        // One frame is drawn while the clock stands.
        SingleStep = true;
        FrameClock(TimerCommand::Start);
        FrameClock(TimerCommand::Stop);
    }
    return 0;
}

FrameworkStatus CD3DApplication::SwitchFullscreen() {
    Adapter& adapter = adapters_.adapters[adapters_.current];
    // An adapter that cannot draw in a window cannot simply be toggled, so another one is looked
    // for.
    if (!Windowed && !adapter.canRenderWindowed) return FallBackToWindowed();
    Ready = false;
    Windowed = !Windowed;
    adapter.windowed = Windowed;
    ApplyWindowStyle();
    FrameworkStatus status = ResetDevice();
    // Windowed already names the target here. A failed move to a window is retried with a rebuilt
    // device, while a failed move to full screen leaves Ready false and is reported by the caller.
    if (Failed(status)) return Windowed ? FallBackToWindowed() : kFail;
    if (Windowed) window_.Show();
    Ready = true;
    return 0;
}

// Keeps the current adapter if it can draw in a window, otherwise takes the first in the list that
// can. A target equal to the list's size means none was found. Unlike a reset, this releases the
// device and creates it anew, as the adapter may have changed.
FrameworkStatus CD3DApplication::FallBackToWindowed() {
    size_t target = adapters_.current;
    if (!adapters_.adapters[target].canRenderWindowed) {
        target = adapters_.adapters.size();
        for (size_t i = 0; i < adapters_.adapters.size(); ++i)
            if (adapters_.adapters[i].canRenderWindowed) {
                target = i;
                break;
            }
        if (target == adapters_.adapters.size()) return kFail;
    }
    adapters_.current = target;
    adapters_.adapters[target].windowed = true;
    Windowed = true;
    Ready = false;
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    if (ReleaseDevice() > 0) return ShowError(kNonZeroRefCount, ErrorMustExit);
    FrameworkStatus status = InitDevice();
    if (Failed(status)) return ShowError(status, ErrorMustExit);
    Ready = true;
    return 0;
}

// Full screen is left first, so the dialog runs over a window. Cancelling returns success and
// keeps the device, but the presentation stays windowed.
FrameworkStatus CD3DApplication::ChooseDevice() {
    if (!Windowed) {
        if (Failed(SwitchFullscreen())) {
            ShowError(kResizeFailed, ErrorMustExit);
            return kFail;
        }
    }
    SelectDeviceDialog dialog(adapters_, window_.MaxSamples());
    if (ui_.RunModal(dialog) != DialogOk) return 0;

    // Copied before InitDevice, whose ApplyWindowStyle call reads Windowed.
    Windowed = adapters_.adapters[adapters_.current].windowed;
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    if (ReleaseDevice() > 0) return ShowError(kNonZeroRefCount, ErrorMustExit);
    FrameworkStatus status = InitDevice();
    if (Failed(status)) return ShowError(status, ErrorMustExit);
    if (!FrameMoving) {
        // While motion is held DoFrame skips FrameMove unless SingleStep is set, so this gives the
        // new device one step to draw from.
        SingleStep = true;
        FrameClock(TimerCommand::Start);
        FrameClock(TimerCommand::Stop);
    }
    return 0;
}

FrameworkStatus CD3DApplication::DoFrame() {
    if (!deviceCreated_) return 0;
    // A size the window system applied late (a full-screen switch, a menu bar shown or
    // hidden) reaches the back buffer before the frame is drawn.
    FollowSceneArea();
    // Checked again because a failed reset inside FollowSceneArea closes the window and releases
    // the device.
    if (quit_ || !deviceCreated_) return 0;
    FrameClock(TimerCommand::ApplicationTime);
    float elapsed = FrameClock(TimerCommand::ElapsedTime);
    // While moving, a frame with no elapsed time is neither stepped nor drawn. With motion held
    // the scene is still drawn.
    if (elapsed == 0.0f && FrameMoving) return 0;

    if (FrameMoving || SingleStep) {
        FrameworkStatus status = FrameMove();
        if (Failed(status)) return status;
        SingleStep = false;
    }
    FrameworkStatus status = Render();
    if (Failed(status)) return status;

    ui_.SceneDrawn();
    ui_.RenderFrame(false);
    ui_.Present();
    return 0;
}

// Calls must come in pairs. A menu raises the count to 1 and stops the clock, and a dialog over it
// raises it to 2 without touching the clock. Ending the dialog gives 1, still not Ready; ending
// the menu gives 0 and restarts the clock, unless motion is held.
void CD3DApplication::Pause(bool pause) {
    PauseCount += pause ? 1 : -1;
    Ready = PauseCount == 0;
    if (pause && PauseCount == 1 && FrameMoving) FrameClock(TimerCommand::Stop);
    if (PauseCount == 0 && FrameMoving) FrameClock(TimerCommand::Start);
}

void CD3DApplication::ShutdownDevice() {
    Active = false;
    Ready = false;
    if (deviceCreated_) {
        InvalidateDeviceObjects();
        DeleteDeviceObjects();
        ReleaseDevice();
    }
    // Runs even if no device was ever created.
    FinalCleanup();
}

// With ErrorMustExit the window and device are gone when this returns, so callers must not go on
// using them. The code is handed back so that a caller can report and return in one statement.
FrameworkStatus CD3DApplication::ShowError(FrameworkStatus code, int mode) {
    ShowMessageBox(FrameworkErrorMessage(code, mode), ApplicationTitle);
    if (mode == ErrorMustExit && window_.IsOpen()) Close();
    return code;
}

void CD3DApplication::Close() {
    // While closing, a hook or handler may report a fatal error and so call Close again; closing_
    // stops that, as quit_ is set only at the end.
    if (closing_ || quit_) return;
    closing_ = true;
    // Whatever was said before the window goes is still shown.
    ui_.ShowPendingMessages();
    // The device goes while the window and its context still exist, and the Destroyed event
    // follows while the window is still there.
    ShutdownDevice();
    WindowEvent destroyed;
    destroyed.kind = WindowEvent::Kind::Destroyed;
    HandleMessage(destroyed);
    ui_.ShowPendingMessages();
    ui_.Detach();
    window_.Destroy();
    RestoreMessageSink();
    quit_ = true;
    closing_ = false;
}

void CD3DApplication::HandleMessage(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEvent::Kind::Minimized:
            Active = false;
            break;
        case WindowEvent::Kind::Maximized:
        case WindowEvent::Kind::Restored:
            Active = true;
            break;
        case WindowEvent::Kind::Resized: {
            // The end of a size change: a new client size resets the device. In full screen
            // the window system may apply the mode's size only after the switch: the back
            // buffer follows it then.
            Active = true;
            if (!deviceCreated_) break;
            if (Windowed) window_.GetSize(savedWidth_, savedHeight_);
            FollowSceneArea();
            break;
        }
        case WindowEvent::Kind::CloseRequested:
            Close();
            break;
        default:
            break;
    }
}

// The top is compared too, so a menu bar that appears or vanishes counts as a change even when the
// window keeps its size.
bool CD3DApplication::SceneAreaChanged() const {
    int width = 0, height = 0, top = 0;
    SceneArea(width, height, top);
    // A window without an area (minimised, or not yet mapped) keeps the back buffer it has.
    if (width <= 0 || height <= 0) return false;
    return width != backBuffer_.width || height != backBuffer_.height || top != backBuffer_.top;
}

void CD3DApplication::FollowSceneArea() {
    if (!deviceCreated_ || !SceneAreaChanged()) return;
    const bool wasReady = Ready;
    Ready = false;
    if (Failed(ResetDevice())) {
        // This closes the window, so Ready is deliberately not restored.
        ShowError(kResizeFailed, ErrorMustExit);
        return;
    }
    // Still held while a menu or dialog pauses the frames (or a switch is under way).
    Ready = wasReady && PauseCount == 0;
}

void CD3DApplication::HandleCommand(int command, CommandSource) {
    switch (command) {
        case cmd::ChangeDevice:
            if (Active && Ready) {
                Pause(true);
                // ChooseDevice has already closed the window whenever it fails. Ending the pause
                // then would raise Ready and restart the clock with no device.
                if (!Failed(ChooseDevice())) Pause(false);
            }
            break;
        case cmd::ToggleFullscreen:
            if (Active && Ready && Failed(SwitchFullscreen())) ShowError(kResizeFailed, ErrorMustExit);
            break;
        case cmd::ToggleFrameMoving:
            FrameMoving = !FrameMoving;
            FrameClock(FrameMoving ? TimerCommand::Start : TimerCommand::Stop);
            break;
        case cmd::SingleStep:
            // From running, the first command stops the clock; repeated ones advance it. Either
            // way the next frame makes exactly one step.
            FrameClock(FrameMoving ? TimerCommand::Stop : TimerCommand::Advance);
            FrameMoving = false;
            SingleStep = true;
            break;
        case cmd::Exit:
            Close();
            break;
        default:
            break;
    }
}

// Acts only when the menu's state changes. Calling Pause on each pass would keep raising the count
// while a menu stays open.
void CD3DApplication::UpdateMenuPause() {
    // An open menu holds the frames as a modal loop would.
    bool open = ui_.MenuOpen();
    if (open == menuPaused_) return;
    menuPaused_ = open;
    Pause(open);
}

bool CD3DApplication::PumpMessages(bool waitWhenInactive) {
    if (quit_) return false;
    ui_.SetMainMenu(&MainMenu);
    ui_.SetPopupMenu(PopupMenu.SubmenuAt(0));
    std::vector<WindowEvent> events;
    ui_.PumpEvents(events, waitWhenInactive && !Active);
    for (const WindowEvent& event : events) {
        HandleMessage(event);
        // An event may have closed the window, so the remaining ones are dropped.
        if (quit_) return false;
    }
    // Must come before the commands: changing the device or toggling full screen needs Ready, and
    // a menu that has just closed gives it back only here.
    UpdateMenuPause();
    Command command;
    while (!quit_ && ui_.Commands().Take(command)) HandleCommand(command.id, command.source);
    if (quit_) return false;
    ui_.ShowPendingMessages();
    return !quit_;
}

void CD3DApplication::UiOnlyFrame() {
    ui_.ClearForUiOnlyFrame();
    ui_.RenderFrame(true);
    ui_.Present();
}

FrameworkStatus CD3DApplication::IdleFrame() {
    if (quit_) return 0;
    if (Active && Ready) return DoFrame();
    if (window_.IsVisible() && !window_.IsMinimized()) UiOnlyFrame();
    return 0;
}

int CD3DApplication::Run() {
    while (PumpMessages(true)) {
        // A failed frame ends the program through Close, after which PumpMessages returns false
        // and the loop stops.
        if (Failed(IdleFrame())) Close();
    }
    return 0;
}
