#pragma once
// The inner state of UiShell, shared by its source files.

#include "platform/ui/input_deferral.h"
#include "platform/ui/ui_shell.h"

#include <SDL.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

struct ImGuiContext;

namespace ui_detail {

struct ModalLevel {
    Dialog* dialog = nullptr;
    std::string popupId;
    int result = DialogOpen;        // set once the dialog has ended
    int forcedResult = DialogOpen;  // ends the dialog with this on its next frame
    int holdFrames = 0;             // scripted: frames the dialog stays up first
    bool opened = false;
    int framesDrawn = 0;            // frames the dialog was drawn in (it shows from the second)
};

struct WindowDrawer {
    int handle = 0;
    std::function<void()> draw;
};

}  // namespace ui_detail

// Makes posts to the queue and the message sink wake a loop that waits for events.
void InstallEventLoopWakeUp(CommandQueue& commands, GuiMessageSink& messages);

// Event pumps in a row without a UI frame after which held input goes through all the same
// (a loop that stopped drawing must still see a key's release).
constexpr int kPumpsWithoutFrame = 3;

struct UiShell::State {
    ImGuiContext* context = nullptr;
    Window* window = nullptr;
    bool attached = false;
    bool inFrame = false;
    float fontSize = 13.0f;  // of the user interface's font, in window units

    Menu* mainMenu = nullptr;
    Menu* popupMenu = nullptr;
    bool menuBarVisible = true;
    bool popupAllowed = true;
    AcceleratorTable accelerators;
    float menuBarHeight = 0.0f;
    bool menuOpen = false;
    int openMenuRequest = -1;
    bool closeMenusRequest = false;
    bool popupRequest = false;
    ImVec2 popupPosition;

    bool minimized = false;
    bool cursorHidden = false;
    bool textInput = false;
    bool haveMouse = false;   // headless drivers: the mouse position comes from the events
    ImVec2 mouse;

    unsigned heldTexture = 0;
    int heldWidth = 0, heldHeight = 0;
    bool held = false;
    // The held image shows the latest scene (false once a newer scene was drawn).
    bool heldCurrent = true;
    // The back buffer holds a scene that no user interface was drawn over yet.
    bool sceneInBackBuffer = false;
    long heldCaptures = 0;
    // Draws the scene again into the back buffer, as last drawn; false when it cannot.
    std::function<bool()> redrawScene;

    std::vector<ui_detail::WindowDrawer> drawers;
    int nextDrawer = 1;
    std::vector<ui_detail::ModalLevel> modals;
    std::vector<WindowEvent> deferred;
    // Platform events waiting for the frame that may take them (input_deferral.h), and the
    // event pumps since the last UI frame.
    InputDeferral<SDL_Event> input;
    int pumpsWithoutFrame = 0;
    std::vector<std::function<void(const RgbaImage&)>> captures;
    DialogScript* script = nullptr;
    long frames = 0;
    long modalFrames = 0;
};
