#include "platform/ui/ui_shell.h"

#include "platform/system/messages.h"
#include "platform/ui/ui_font.h"
#include "platform/ui/ui_text.h"
#include "platform/window/key_map.h"
#include "platform/window/video.h"
#include "platform/window/window.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

#ifndef GL_CLIP_ORIGIN
#define GL_CLIP_ORIGIN 0x935C
#define GL_CLIP_DEPTH_MODE 0x935D
#define GL_LOWER_LEFT 0x8CA1
#define GL_NEGATIVE_ONE_TO_ONE 0x935E
#endif

namespace {

constexpr const char* kPopupMenuId = "##popupmenu";

struct ModalLevel {
    Dialog* dialog = nullptr;
    std::string popupId;
    int result = DialogOpen;        // set once the dialog has ended
    int forcedResult = DialogOpen;  // ends the dialog with this on its next frame
    int holdFrames = 0;             // scripted: frames the dialog stays up first
    bool opened = false;
};

struct WindowDrawer {
    int handle = 0;
    std::function<void()> draw;
};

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

}  // namespace

struct UiShell::State {
    ImGuiContext* context = nullptr;
    Window* window = nullptr;
    bool attached = false;
    bool inFrame = false;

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

    std::vector<WindowDrawer> drawers;
    int nextDrawer = 1;
    std::vector<ModalLevel> modals;
    std::vector<WindowEvent> deferred;
    std::vector<std::function<void(const RgbaImage&)>> captures;
    DialogScript* script = nullptr;
    long frames = 0;
    long modalFrames = 0;
};

namespace {

// Everything the drawing device may have left set that would spoil the user interface's
// drawing is set aside around it and restored afterwards.
void RenderUiDrawData() {
    GLint arrayBuffer = 0, elementBuffer = 0, program = 0, clientTexture = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_MULTISAMPLE);
    glDisableClientState(GL_NORMAL_ARRAY);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // A device that maps depth 0..1 or flips the origin through clip control.
    GLint clipOrigin = GL_LOWER_LEFT, clipDepth = GL_NEGATIVE_ONE_TO_ONE;
    glGetIntegerv(GL_CLIP_ORIGIN, &clipOrigin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &clipDepth);
    glGetError();  // contexts without clip control
    bool clipChanged = clipOrigin != GL_LOWER_LEFT || clipDepth != GL_NEGATIVE_ONE_TO_ONE;
    if (clipChanged) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);

    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());

    if (clipChanged) glClipControl(static_cast<GLenum>(clipOrigin), static_cast<GLenum>(clipDepth));
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glClientActiveTexture(static_cast<GLenum>(clientTexture));
    glUseProgram(static_cast<GLuint>(program));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

void DrawMenuItems(const Menu& menu, CommandQueue& commands) {
    const std::vector<MenuItem>& items = menu.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        ImGui::PushID(static_cast<int>(i));
        switch (item.type) {
            case MenuItem::Type::Separator:
                ImGui::Separator();
                break;
            case MenuItem::Type::Command: {
                std::string label = UiLabel(item.text.label);
                std::string shortcut = UiLabel(item.text.shortcut);
                if (ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), item.checked,
                                    item.enabled))
                    commands.Post(item.id, CommandSource::Menu);
                break;
            }
            case MenuItem::Type::Submenu: {
                std::string label = UiLabel(item.text.label);
                if (ImGui::BeginMenu(label.c_str(), item.enabled)) {
                    DrawMenuItems(*item.submenu, commands);
                    ImGui::EndMenu();
                }
                break;
            }
        }
        ImGui::PopID();
    }
}

}  // namespace

UiShell::UiShell() : state_(std::make_unique<State>()) {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    state_->context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Keys stay with the keyboard state and the accelerators, not the UI's navigation.
    io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    ImGui::StyleColorsLight();
    // The scene under a dialog stays as it was, not dimmed.
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
    ImGui::GetStyle().FrameBorderSize = 1.0f;
    if (previous) ImGui::SetCurrentContext(previous);
    // Commands and messages from other threads wake a loop that waits while minimised.
    commands_.SetWakeUp(&WakeEventLoop);
    messages_.SetWakeUp(&WakeEventLoop);
}

UiShell::~UiShell() {
    Detach();
    ImGui::DestroyContext(state_->context);
}

bool UiShell::Attach(Window& window, std::string& error) {
    Detach();
    if (!window.IsOpen()) {
        error = "no window";
        return false;
    }
    State& s = *state_;
    ImGui::SetCurrentContext(s.context);
    window.MakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    LoadUiFont(*io.Fonts, 15.0f);
    if (!ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window.NativeWindow()), window.GlContext())) {
        error = "the user interface cannot use the window";
        return false;
    }
    if (!ImGui_ImplOpenGL2_Init()) {
        ImGui_ImplSDL2_Shutdown();
        error = "the user interface cannot use the GL context";
        return false;
    }
    s.window = &window;
    s.attached = true;
    s.minimized = window.IsMinimized();
    // Text input only while a text field has the keyboard.
    SDL_StopTextInput();
    s.textInput = false;
    return true;
}

void UiShell::Detach() {
    State& s = *state_;
    if (!s.attached) return;
    ImGui::SetCurrentContext(s.context);
    s.window->MakeCurrent();
    if (s.heldTexture) {
        GLuint texture = s.heldTexture;
        glDeleteTextures(1, &texture);
    }
    s.heldTexture = 0;
    s.held = false;
    s.heldWidth = s.heldHeight = 0;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    s.window = nullptr;
    s.attached = false;
}

bool UiShell::IsAttached() const { return state_->attached; }
Window* UiShell::AttachedWindow() const { return state_->window; }

void UiShell::SetMainMenu(Menu* menu) { state_->mainMenu = menu; }
void UiShell::SetPopupMenu(Menu* menu) { state_->popupMenu = menu; }
void UiShell::SetMenuBarVisible(bool visible) { state_->menuBarVisible = visible; }
void UiShell::SetPopupAllowed(bool allowed) { state_->popupAllowed = allowed; }
void UiShell::SetAccelerators(AcceleratorTable table) { state_->accelerators = std::move(table); }
void UiShell::SetCursorHidden(bool hidden) { state_->cursorHidden = hidden; }
float UiShell::MenuBarHeight() const { return state_->menuBarHeight; }
bool UiShell::MenuOpen() const { return state_->menuOpen; }
void UiShell::OpenMenu(size_t submenuIndex) { state_->openMenuRequest = static_cast<int>(submenuIndex); }

void UiShell::OpenPopupMenu(int x, int y) {
    state_->popupRequest = true;
    state_->popupPosition = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

void UiShell::CloseMenus() { state_->closeMenusRequest = true; }

void UiShell::PumpEvents(std::vector<WindowEvent>& out, bool wait) {
    State& s = *state_;
    out.insert(out.end(), s.deferred.begin(), s.deferred.end());
    s.deferred.clear();
    SDL_Event event;
    bool any = SDL_PollEvent(&event) == 1;
    if (!any && wait && out.empty()) any = SDL_WaitEvent(&event) == 1;
    while (any) {
        HandleEvent(&event, out, false);
        any = SDL_PollEvent(&event) == 1;
    }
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
    SDL_Event event;
    bool any = SDL_PollEvent(&event) == 1;
    if (!any && wait) any = SDL_WaitEventTimeout(&event, 100) == 1;
    while (any) {
        HandleEvent(&event, events, true);
        any = SDL_PollEvent(&event) == 1;
    }
    // The application sees these after the dialog; a close request ends the dialog first.
    for (const WindowEvent& e : events) {
        if (e.kind == WindowEvent::Kind::CloseRequested && !s.modals.empty())
            s.modals.back().forcedResult = DialogCancel;
        s.deferred.push_back(e);
    }
}

void UiShell::CaptureScene() {
    State& s = *state_;
    if (!s.attached) return;
    int width = s.window->DrawableWidth();
    int height = s.window->DrawableHeight();
    if (width <= 0 || height <= 0) return;
    glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
    glActiveTexture(GL_TEXTURE0);
    GLuint texture = s.heldTexture;
    if (!texture || width != s.heldWidth || height != s.heldHeight) {
        if (!texture) glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        s.heldTexture = texture;
        s.heldWidth = width;
        s.heldHeight = height;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glPopAttrib();
    s.held = true;
}

bool UiShell::HasHeldScene() const { return state_->held; }
void UiShell::DropHeldScene() { state_->held = false; }

void UiShell::ClearForUiOnlyFrame() {
    if (state_->attached) state_->window->Clear(0, 0, 0);
}

void UiShell::DrawMenus() {
    State& s = *state_;
    bool open = false;
    if (s.closeMenusRequest && s.modals.empty()) ImGui::ClosePopupsExceptModals();
    s.closeMenusRequest = false;

    s.menuBarHeight = 0.0f;
    if (s.menuBarVisible && s.mainMenu && ImGui::BeginMainMenuBar()) {
        s.menuBarHeight = ImGui::GetWindowSize().y;
        // A modal dialog keeps the menu bar from being used.
        ImGui::BeginDisabled(!s.modals.empty());
        const std::vector<MenuItem>& items = s.mainMenu->Items();
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            ImGui::PushID(static_cast<int>(i));
            std::string label = UiLabel(item.text.label);
            if (item.type == MenuItem::Type::Submenu) {
                if (s.openMenuRequest == static_cast<int>(i) && s.modals.empty()) ImGui::OpenPopup(label.c_str());
                if (ImGui::BeginMenu(label.c_str(), item.enabled)) {
                    open = true;
                    DrawMenuItems(*item.submenu, commands_);
                    ImGui::EndMenu();
                }
            } else if (item.type == MenuItem::Type::Command) {
                if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, item.enabled))
                    commands_.Post(item.id, CommandSource::Menu);
            }
            ImGui::PopID();
        }
        ImGui::EndDisabled();
        ImGui::EndMainMenuBar();
    }
    s.openMenuRequest = -1;

    if (s.popupRequest && s.popupMenu && s.modals.empty()) {
        ImGui::SetNextWindowPos(s.popupPosition);
        ImGui::OpenPopup(kPopupMenuId);
    }
    s.popupRequest = false;
    if (s.popupMenu && ImGui::BeginPopup(kPopupMenuId)) {
        open = true;
        DrawMenuItems(*s.popupMenu, commands_);
        ImGui::EndPopup();
    }
    // A chosen item closes its menu at once, so the menu counts as closed already.
    s.menuOpen = open && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void UiShell::DrawModalLevel(size_t level) {
    State& s = *state_;
    ModalLevel& modal = s.modals[level];
    bool top = level + 1 == s.modals.size();
    if (!ImGui::IsPopupOpen(modal.popupId.c_str())) {
        if (modal.opened && top) {
            // Closed from outside: counts as cancelled.
            modal.result = modal.forcedResult != DialogOpen ? modal.forcedResult : DialogCancel;
            return;
        }
        ImGui::OpenPopup(modal.popupId.c_str());
    }
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(modal.popupId.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
        return;
    modal.opened = true;
    int result = modal.dialog->Draw();
    if (top) {
        if (modal.holdFrames > 0) result = DialogOpen;
        if (modal.forcedResult != DialogOpen) result = modal.forcedResult;
        if (result != DialogOpen) {
            modal.result = result;
            ImGui::CloseCurrentPopup();
        }
    } else {
        DrawModalLevel(level + 1);
    }
    ImGui::EndPopup();
}

void UiShell::RenderFrame(bool showHeldScene) {
    State& s = *state_;
    if (!s.attached || s.inFrame) return;
    ImGui::SetCurrentContext(s.context);
    s.window->MakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    if (s.cursorHidden && s.modals.empty()) {
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    }
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Headless drivers give no window the mouse focus; their events still say where it is.
    if (VideoSystem::IsHeadless() && s.haveMouse && io.MousePos.x == -FLT_MAX) io.MousePos = s.mouse;
    ImGui::NewFrame();
    s.inFrame = true;

    if (showHeldScene && s.held && s.heldTexture) {
        ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(s.heldTexture)),
                                                 ImVec2(0, 0), io.DisplaySize, ImVec2(0, 1), ImVec2(1, 0));
    }
    DrawMenus();
    for (size_t i = 0; i < s.drawers.size(); ++i) {
        std::function<void()> draw = s.drawers[i].draw;  // a drawer may remove itself
        if (draw) draw();
    }
    if (!s.modals.empty()) DrawModalLevel(0);

    ImGui::Render();
    RenderUiDrawData();
    s.inFrame = false;
    ++s.frames;
    if (!s.modals.empty()) ++s.modalFrames;

    if (io.WantTextInput != s.textInput) {
        s.textInput = io.WantTextInput;
        if (s.textInput)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

void UiShell::Present() {
    State& s = *state_;
    if (!s.attached) return;
    if (!s.captures.empty()) {
        RgbaImage image = ReadBackBuffer(s.window->DrawableWidth(), s.window->DrawableHeight());
        std::vector<std::function<void(const RgbaImage&)>> captures;
        captures.swap(s.captures);
        for (auto& capture : captures) capture(image);
    }
    s.window->SwapBuffers();
}

void UiShell::CaptureNextFrame(std::function<void(const RgbaImage&)> callback) {
    state_->captures.push_back(std::move(callback));
}

int UiShell::AddWindowDrawer(std::function<void()> draw) {
    int handle = state_->nextDrawer++;
    state_->drawers.push_back({handle, std::move(draw)});
    return handle;
}

void UiShell::RemoveWindowDrawer(int handle) {
    std::erase_if(state_->drawers, [handle](const WindowDrawer& drawer) { return drawer.handle == handle; });
}

void UiShell::ModalFrame() {
    ClearForUiOnlyFrame();
    RenderFrame(true);
    Present();
}

int UiShell::RunModal(Dialog& dialog) {
    State& s = *state_;
    std::string title = dialog.Title();
    std::string_view kind = dialog.Kind();
    if (s.inFrame) {
        DebugOutput("A dialog was asked for inside a UI frame and is refused: \"" + title + "\"");
        return DialogCancel;
    }
    ModalLevel level;
    level.dialog = &dialog;
    level.popupId = UiLabel(title) + "###modal" + std::to_string(s.modals.size());

    if (s.script) {
        std::optional<ScriptedAnswer> answer = s.script->Take(kind, title, dialog.Text());
        if (!answer) {
            DebugOutput("Unexpected " + std::string(kind) + " in a scripted run: \"" + title + "\"" +
                        (dialog.Text().empty() ? "" : " " + dialog.Text()));
            return DialogCancel;
        }
        if (answer->showFrames > 0 && s.attached) {
            level.holdFrames = answer->showFrames;
            s.modals.push_back(level);
            while (s.modals.back().holdFrames > 0 && s.modals.back().forcedResult == DialogOpen) {
                PumpModalEvents(false);
                ModalFrame();
                --s.modals.back().holdFrames;
            }
            // A close request of the window cancels the dialog before its answer.
            bool closed = s.modals.back().forcedResult != DialogOpen;
            s.modals.back().holdFrames = 0;
            if (!closed) s.modals.back().forcedResult = answer->result != DialogOpen ? answer->result : DialogCancel;
            // One more frame takes the dialog down.
            for (int guard = 0; guard < 3 && s.modals.back().result == DialogOpen; ++guard) ModalFrame();
            s.modals.pop_back();
            if (closed) return DialogCancel;
        }
        return dialog.Answer(*answer);
    }
    if (!s.attached || VideoSystem::IsHeadless()) {
        DebugOutput("Nobody can answer the " + std::string(kind) + " \"" + title + "\"; it is cancelled.");
        return DialogCancel;
    }
    if (!s.window->IsVisible()) s.window->Show();
    s.modals.push_back(level);
    while (s.attached && s.modals.back().result == DialogOpen) {
        PumpModalEvents(s.window->IsMinimized());
        ModalFrame();
    }
    int result = s.modals.back().result;
    s.modals.pop_back();
    return result == DialogOpen ? DialogCancel : result;
}

bool UiShell::ModalOpen() const { return !state_->modals.empty(); }

int UiShell::ShowMessage(std::string text, std::string title, MessageBoxButtons buttons, MessageBoxIcon icon) {
    State& s = *state_;
    MessageBoxDialog box(std::move(text), std::move(title), buttons, icon);
    if (!s.script && (!s.attached || VideoSystem::IsHeadless())) {
        if (buttons == MessageBoxButtons::Ok) {
            StderrMessageSink().Show(box.Text(), box.Title());
            return DialogOk;
        }
        DebugOutput("Nobody can answer the question \"" + box.Title() + "\": " + box.Text());
        return DialogNo;
    }
    int result = RunModal(box);
    if (buttons == MessageBoxButtons::Ok) return DialogOk;
    return result == DialogYes ? DialogYes : DialogNo;
}

void UiShell::ShowPendingMessages() {
    if (state_->inFrame) return;
    GuiMessageSink::Message message;
    while (messages_.TakeNext(message)) ShowMessage(std::move(message.text), std::move(message.title));
}

void UiShell::SetScript(DialogScript* script) { state_->script = script; }
DialogScript* UiShell::Script() const { return state_->script; }
long UiShell::FrameCount() const { return state_->frames; }
long UiShell::ModalFrameCount() const { return state_->modalFrames; }
