#include "platform/ui/ui_shell.h"

#include "platform/ui/ui_shell_state.h"
#include "platform/system/shutdown_signals.h"
#include "platform/window/key_map.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

namespace {

// Wakes a loop that waits for events: posted from any thread (SDL_PushEvent is safe there,
// and refuses quietly while the event system is not running).
void WakeEventLoop() {
    SDL_Event event {};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

uint32_t ModifiersOf(Uint16 mod) {
    uint32_t result = ModifierNone;
    if (mod & KMOD_SHIFT) result |= ModifierShift;
    if (mod & KMOD_CTRL) result |= ModifierControl;
    if (mod & KMOD_ALT) result |= ModifierAlt;
    return result;
}

// A key that a text field acts on besides typed text: the editing and moving keys, and any
// key with Ctrl held (copy, paste, undo, select all).
bool EditingKey(const SDL_Keysym& key) {
    switch (key.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_TAB:
        case SDL_SCANCODE_BACKSPACE:
        case SDL_SCANCODE_DELETE:
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_INSERT:
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_END:
        case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_PAGEDOWN:
            return true;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
            return false;
        default:
            return (key.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    }
}

// An editing key on which a text field lets go of the keyboard.
bool LeavingKey(const SDL_Keysym& key) {
    return key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER ||
           key.scancode == SDL_SCANCODE_TAB || key.scancode == SDL_SCANCODE_ESCAPE;
}

// What a platform event does for the input deferral. Keys are told apart by scancode (as
// the user interface reads them), by keycode when there is none.
InputTouch TouchOf(const SDL_Event& e) {
    InputTouch touch;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool byScancode = e.key.keysym.scancode != SDL_SCANCODE_UNKNOWN;
            touch.kind = e.type == SDL_KEYDOWN ? InputTouch::Kind::Press : InputTouch::Kind::Release;
            touch.device = byScancode ? InputDevice::Keyboard : InputDevice::KeyboardByKeycode;
            touch.code = byScancode ? static_cast<int>(e.key.keysym.scancode) : e.key.keysym.sym;
            touch.editing = EditingKey(e.key.keysym);
            touch.leaving = LeavingKey(e.key.keysym);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            touch.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputTouch::Kind::Press : InputTouch::Kind::Release;
            touch.device = InputDevice::Mouse;
            touch.code = e.button.button;
            break;
        case SDL_TEXTINPUT:
            touch.kind = InputTouch::Kind::Text;
            break;
        default:
            break;
    }
    return touch;
}

// The platform's pending events, in order, as far as this frame may take them (see
// input_deferral.h). With waitMs not 0 and nothing pending or held, waits for an event
// first: up to waitMs milliseconds, for ever when it is negative. While no UI frame will
// read them (no user interface, a minimised window, a loop that stopped drawing) every held
// event goes through.
std::vector<SDL_Event> TakeFrameEvents(UiShell::State& s, int waitMs) {
    SDL_Event event;
    bool any = SDL_PollEvent(&event) == 1;
    if (!any && waitMs != 0 && !s.input.Waiting())
        any = (waitMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, waitMs)) == 1;
    while (any) {
        s.input.Add(event, TouchOf(event));
        any = SDL_PollEvent(&event) == 1;
    }
    const bool framesComing = s.attached && !s.minimized && s.pumpsWithoutFrame < kPumpsWithoutFrame;
    s.input.SetTextEntry(s.textInput);
    ++s.pumpsWithoutFrame;
    return framesComing ? s.input.TakeForFrame() : s.input.TakeAll();
}

}  // namespace

void InstallEventLoopWakeUp(CommandQueue& commands, GuiMessageSink& messages) {
    commands.SetWakeUp(&WakeEventLoop);
    messages.SetWakeUp(&WakeEventLoop);
}

void UiShell::PumpEvents(std::vector<WindowEvent>& out, bool wait) {
    State& s = *state_;
    out.insert(out.end(), s.deferred.begin(), s.deferred.end());
    s.deferred.clear();
    for (const SDL_Event& event : TakeFrameEvents(s, wait && out.empty() ? -1 : 0)) HandleEvent(&event, out, false);
}

void UiShell::HandleEvent(const void* platformEvent, std::vector<WindowEvent>& out, bool inModal) {
    State& s = *state_;
    const SDL_Event& e = *static_cast<const SDL_Event*>(platformEvent);
    uint32_t windowId = s.window ? s.window->Id() : 0;
    ImGui::SetCurrentContext(s.context);
    if (s.attached) ImGui_ImplSDL2_ProcessEvent(&e);
    ImGuiIO& io = ImGui::GetIO();
    auto emit = [&](const WindowEvent& windowEvent) { out.push_back(windowEvent); };

    switch (e.type) {
        case SDL_QUIT: {
            WindowEvent close;
            close.kind = WindowEvent::Kind::CloseRequested;
            emit(close);
            break;
        }
        case SDL_WINDOWEVENT: {
            if (e.window.windowID != windowId) break;
            WindowEvent w;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: w.kind = WindowEvent::Kind::CloseRequested; break;
                case SDL_WINDOWEVENT_MOVED:
                    w.kind = WindowEvent::Kind::Moved;
                    w.x = e.window.data1;
                    w.y = e.window.data2;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    w.kind = WindowEvent::Kind::Resized;
                    w.width = e.window.data1;
                    w.height = e.window.data2;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    s.minimized = true;
                    w.kind = WindowEvent::Kind::Minimized;
                    break;
                case SDL_WINDOWEVENT_MAXIMIZED:
                    s.minimized = false;
                    w.kind = WindowEvent::Kind::Maximized;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    s.minimized = false;
                    w.kind = WindowEvent::Kind::Restored;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    w.kind = WindowEvent::Kind::Activated;
                    w.active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    break;
                case SDL_WINDOWEVENT_EXPOSED: w.kind = WindowEvent::Kind::Exposed; break;
                default: return;
            }
            emit(w);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.windowID == windowId) {
                s.haveMouse = true;
                s.mouse = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.windowID != windowId) break;
            s.haveMouse = true;
            s.mouse = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // A right click on the scene opens the popup menu (in a window only).
            if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_RIGHT && !inModal && s.modals.empty() &&
                s.popupAllowed && s.popupMenu && !s.menuOpen && !io.WantCaptureMouse)
                OpenPopupMenu(e.button.x, e.button.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.windowID != windowId && e.key.windowID != 0) break;
            WindowEvent key;
            key.virtualKey = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
            key.modifiers = ModifiersOf(e.key.keysym.mod);
            if (e.type == SDL_KEYUP) {
                // Releases always reach the keyboard state, so that no key stays held.
                key.kind = WindowEvent::Kind::KeyUp;
                key.systemKey = key.virtualKey == vk::F(10) || key.virtualKey == vk::Menu;
                emit(key);
                break;
            }
            key.kind = WindowEvent::Kind::KeyDown;
            key.repeat = e.key.repeat != 0;
            key.systemKey = (key.modifiers & ModifierAlt) != 0 || key.virtualKey == vk::F(10) || key.virtualKey == vk::Menu;
            if (inModal || !s.modals.empty()) break;
            if (s.menuOpen) {
                if (key.virtualKey == vk::Escape) s.closeMenusRequest = true;
                break;
            }
            if (io.WantTextInput) break;
            if (s.minimized) break;
            if (std::optional<int> command = s.accelerators.Find(key.virtualKey, key.modifiers)) {
                if (!s.mainMenu || s.mainMenu->IsEnabled(*command)) commands_.Post(*command, CommandSource::Accelerator);
                break;
            }
            emit(key);
            break;
        }
        default:
            break;
    }
}

void UiShell::PumpModalEvents(bool wait) {
    State& s = *state_;
    std::vector<WindowEvent> events;
    for (const SDL_Event& event : TakeFrameEvents(s, wait ? 100 : 0)) HandleEvent(&event, events, true);
    // The application sees these after the dialog; a close request ends the dialog first.
    for (const WindowEvent& e : events) {
        if (e.kind == WindowEvent::Kind::CloseRequested && !s.modals.empty())
            s.modals.back().forcedResult = DialogCancel;
        s.deferred.push_back(e);
    }
    // A shutdown signal cancels every dialog that opens after it, not only the one its
    // wake-up reached: start-up may show several in a row before the main loop runs.
    if (ShutdownRequested() && !s.modals.empty()) s.modals.back().forcedResult = DialogCancel;
}
