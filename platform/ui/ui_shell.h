#pragma once
// The user interface over the main window (Dear ImGui): the main menu bar and the popup
// menu drawn from menu models, accelerators that post commands, modal dialogs in nested
// loops, message boxes, and tool windows. It also keeps the last scene image: while a menu
// or a modal dialog is open the scene is neither stepped nor drawn, and that image is
// shown under the user interface instead.
//
// Frame order on the main thread: PumpEvents (the UI takes its events, accelerators post
// commands, the rest is handed back), then the caller runs the queued commands (outside
// any UI frame), then either the scene is drawn followed by SceneDrawn and RenderFrame,
// or a UI-only frame (ClearForUiOnlyFrame, RenderFrame with the held image), then Present.

#include "platform/ui/accelerators.h"
#include "platform/ui/command_queue.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/gui_message_sink.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/message_box.h"
#include "platform/window/screenshot.h"
#include "platform/window/window_event.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Window;

class UiShell {
public:
    UiShell();
    ~UiShell();
    UiShell(const UiShell&) = delete;
    UiShell& operator=(const UiShell&) = delete;

    // Puts the user interface on the window's GL context (current on this thread). Detach
    // before the window or its context goes; Attach again on the new one.
    bool Attach(Window& window, std::string& error);
    void Detach();
    bool IsAttached() const;
    Window* AttachedWindow() const;

    // Menus (not owned; they must outlive their use here).
    void SetMainMenu(Menu* menu);          // drawn as the main menu bar
    void SetPopupMenu(Menu* menu);         // its items are shown on a right click
    void SetMenuBarVisible(bool visible);  // hidden in full screen
    void SetPopupAllowed(bool allowed);    // the popup only in a window
    void SetAccelerators(AcceleratorTable table);
    // Hides the mouse cursor except while a modal dialog is open (full screen).
    void SetCursorHidden(bool hidden);
    // Height of the menu bar in pixels (0 while hidden), as drawn in the last frame.
    float MenuBarHeight() const;
    // Rows of the back buffer that the menu bar covers at the top (0 while it is hidden or
    // there is no main menu), known before any frame is drawn: the scene is drawn below.
    int MenuBarRows() const;
    // A menu of the bar or the popup menu is open (as of the last frame).
    bool MenuOpen() const;
    // Opens a submenu of the bar as a click on its title would (for scripts and tests).
    void OpenMenu(size_t submenuIndex);
    void OpenPopupMenu(int x, int y);
    void CloseMenus();

    CommandQueue& Commands() { return commands_; }

    // Takes every pending platform event. The UI gets what it needs; keys go to the
    // application unless a text field has the keyboard or a menu is open; an accelerator
    // key posts its command instead (nothing when its menu item is grayed, nothing while
    // the window is minimised). The application's events are appended to out. With wait set
    // and nothing pending, waits for the next event first. A key or button released (or
    // pressed again) in the frame of its press, and whatever came after it, is taken at the
    // next pump after a UI frame (input_deferral.h), so that the frame sees the press.
    void PumpEvents(std::vector<WindowEvent>& out, bool wait);

    // The scene was drawn into the back buffer (before the user interface of the frame). Its
    // image is kept when the frame may end held: a menu or dialog is open, or a command or
    // message waits (raised inside the frame, or by a window's control). A dialog that opens
    // between frames (a key, another thread) has the scene drawn again for it (see
    // SetSceneRedraw), else the last presented frame.
    void SceneDrawn();
    // How to draw the scene again, as last drawn, into the back buffer for a dialog that opens
    // between frames; it returns false when it cannot (the presented frame is kept then).
    void SetSceneRedraw(std::function<bool()> redraw);
    // Keeps the back buffer's scene image now, to be shown while the scene is held.
    void CaptureScene();
    bool HasHeldScene() const;
    void DropHeldScene();
    // How many times a scene image was kept.
    long HeldSceneCaptures() const;
    // Clears the back buffer for a frame without a scene.
    void ClearForUiOnlyFrame();
    // Builds and draws one UI frame over the back buffer; with showHeldScene the kept scene
    // image is drawn first, under everything else.
    void RenderFrame(bool showHeldScene);
    // Swaps the buffers (after the frame's capture requests have read the back buffer).
    void Present();
    // The next presented frame's back buffer is handed to the callback before the swap.
    void CaptureNextFrame(std::function<void(const RgbaImage&)> callback);

    // Tool windows and other non-modal UI: drawn in every frame in the order added.
    int AddWindowDrawer(std::function<void()> draw);
    void RemoveWindowDrawer(int handle);

    // Shows a dialog modally: a nested loop of events, UI-only frames and presents until the
    // dialog ends, then its result. Must not be called inside a UI frame. Under a script the
    // dialog takes the script's answer (shown for the answer's frame count first); without
    // an answer, and whenever nobody could answer (a headless video driver, no window), it
    // ends as cancelled at once and the refusal is reported on the debug output. A close
    // request of the window cancels the dialog and reaches the application afterwards.
    int RunModal(Dialog& dialog);
    bool ModalOpen() const;
    // Message box on the main thread: modal, returns DialogOk or DialogYes/DialogNo. With
    // nobody to answer, an OK box goes to the debug output and returns DialogOk.
    int ShowMessage(std::string text, std::string title, MessageBoxButtons buttons = MessageBoxButtons::Ok,
                    MessageBoxIcon icon = MessageBoxIcon::None);
    // The sink that queues messages from any thread; ShowPendingMessages shows them.
    GuiMessageSink& MessageQueue() { return messages_; }
    void ShowPendingMessages();

    // Scripted answers (not owned); nullptr returns to asking the user.
    void SetScript(DialogScript* script);
    DialogScript* Script() const;

    // Counters for checks: UI frames drawn, and those drawn inside modal loops.
    long FrameCount() const;
    long ModalFrameCount() const;

    struct State;

private:
    void HandleEvent(const void* platformEvent, std::vector<WindowEvent>& out, bool inModal);
    void PumpModalEvents(bool wait);
    void DrawMenus();
    void DrawModalLevel(size_t level);
    void ModalFrame();
    // Keeps the last presented frame as the held image.
    void HoldPresentedFrame();
    // A menu or dialog is open, or a command or message waits to be handled.
    bool SceneAboutToBeHeld() const;

    std::unique_ptr<State> state_;
    CommandQueue commands_;
    GuiMessageSink messages_;
};
