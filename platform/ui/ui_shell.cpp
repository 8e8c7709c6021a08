#include "platform/ui/ui_shell.h"

#include "platform/system/messages.h"
#include "platform/ui/ui_font.h"
#include "platform/ui/ui_gl.h"
#include "platform/ui/ui_shell_state.h"
#include "platform/ui/ui_text.h"
#include "platform/window/video.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using ui_detail::ModalLevel;
using ui_detail::WindowDrawer;

namespace {

constexpr const char* kPopupMenuId = "##popupmenu";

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
    InstallEventLoopWakeUp(commands_, messages_);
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
    // The size asked for (the atlas lets go of its font data once the texture is made).
    s.fontSize = io.Fonts->ConfigData.empty() ? 13.0f : io.Fonts->ConfigData[0].SizePixels;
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
    DeleteUiTexture(s.heldTexture);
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

int UiShell::MenuBarRows() const {
    const State& s = *state_;
    if (!s.attached || !s.menuBarVisible || !s.mainMenu) return 0;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(s.context);
    // The main menu bar is one frame high: the font's size and the frame padding above and
    // below (ImGui::GetFrameHeight), in window units; the back buffer may have more pixels.
    // The font's size is the one asked for when it was added (the atlas may not be built yet).
    const float height = s.fontSize + ImGui::GetStyle().FramePadding.y * 2.0f;
    ImGui::SetCurrentContext(previous);
    int windowWidth = 0, windowHeight = 0;
    s.window->GetSize(windowWidth, windowHeight);
    const int drawableHeight = s.window->DrawableHeight();
    const float scale = windowHeight > 0 && drawableHeight > 0 ? static_cast<float>(drawableHeight) / windowHeight : 1.0f;
    const float rows = std::ceil(height * scale);
    if (!(rows > 0.0f)) return 0;
    return rows >= static_cast<float>(drawableHeight) ? std::max(drawableHeight - 1, 0) : static_cast<int>(rows);
}
bool UiShell::MenuOpen() const { return state_->menuOpen; }
void UiShell::OpenMenu(size_t submenuIndex) { state_->openMenuRequest = static_cast<int>(submenuIndex); }

void UiShell::OpenPopupMenu(int x, int y) {
    state_->popupRequest = true;
    state_->popupPosition = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

void UiShell::CloseMenus() { state_->closeMenusRequest = true; }

void UiShell::SceneDrawn() {
    // The scene stays alone in the back buffer until the user interface is drawn over it:
    // RenderFrame keeps it then if the frame may end held. A copy in every frame cost the
    // software renderer several milliseconds a frame.
    State& s = *state_;
    s.sceneInBackBuffer = true;
    s.heldCurrent = false;
}

void UiShell::SetSceneRedraw(std::function<bool()> redraw) { state_->redrawScene = std::move(redraw); }

bool UiShell::SceneAboutToBeHeld() const {
    const State& s = *state_;
    return s.menuOpen || !s.modals.empty() || commands_.Size() > 0 || messages_.Pending() > 0;
}

void UiShell::CaptureScene() {
    State& s = *state_;
    if (!s.attached) return;
    int width = s.window->DrawableWidth();
    int height = s.window->DrawableHeight();
    if (width <= 0 || height <= 0) return;
    CopyBackBufferToTexture(s.heldTexture, s.heldWidth, s.heldHeight, width, height);
    s.held = true;
    s.heldCurrent = true;
    ++s.heldCaptures;
}

void UiShell::HoldPresentedFrame() {
    State& s = *state_;
    if (!s.attached) return;
    int width = s.window->DrawableWidth();
    int height = s.window->DrawableHeight();
    if (width <= 0 || height <= 0) return;
    CopyPresentedFrameToTexture(s.heldTexture, s.heldWidth, s.heldHeight, width, height);
    s.held = true;
    s.heldCurrent = true;
    ++s.heldCaptures;
}

bool UiShell::HasHeldScene() const { return state_->held; }
void UiShell::DropHeldScene() { state_->held = false; }
long UiShell::HeldSceneCaptures() const { return state_->heldCaptures; }

void UiShell::ClearForUiOnlyFrame() {
    State& s = *state_;
    if (!s.attached) return;
    // The first frame without the scene after scene frames that kept no image of it (a dialog
    // opened between frames): the scene drawn again, else the presented frame (which an X
    // server gives as black).
    if (!s.heldCurrent) {
        if (s.redrawScene && s.redrawScene())
            CaptureScene();
        else
            HoldPresentedFrame();
    }
    s.window->Clear(0, 0, 0);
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
    ++modal.framesDrawn;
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
    SlimUiFontAtlas();
    ImGui_ImplSDL2_NewFrame();
    // Headless drivers give no window the mouse focus; their events still say where it is.
    if (VideoSystem::IsHeadless() && s.haveMouse && io.MousePos.x == -FLT_MAX) io.MousePos = s.mouse;
    ImGui::NewFrame();
    s.inFrame = true;
    // This frame has read the input it was given: what was held for it may come next.
    s.input.FrameDone();
    s.pumpsWithoutFrame = 0;

    if (showHeldScene && s.held && s.heldTexture) {
        ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(s.heldTexture)),
                                                 ImVec2(0, 0), io.DisplaySize, ImVec2(0, 1), ImVec2(1, 0));
    }
    DrawMenus();
    // The drawers of the frame as it begins: one that removes itself (a window's Close) does
    // not make the next one miss the frame, one that another removed is not drawn, and one
    // added now draws from the next frame.
    const std::vector<ui_detail::WindowDrawer> drawers = s.drawers;
    for (const ui_detail::WindowDrawer& drawer : drawers) {
        const bool present = std::any_of(s.drawers.begin(), s.drawers.end(),
                                         [&](const ui_detail::WindowDrawer& d) { return d.handle == drawer.handle; });
        if (present && drawer.draw) drawer.draw();
    }
    if (!s.modals.empty()) DrawModalLevel(0);

    // The scene is still alone in the back buffer: keep it if the frame may end held.
    if (s.sceneInBackBuffer && SceneAboutToBeHeld()) CaptureScene();
    s.sceneInBackBuffer = false;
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
    // A dialog that has just opened is not in the picture yet (an auto-sized window shows
    // from its second frame): a capture waits for the frame that shows it.
    const bool dialogShowing = s.modals.empty() || s.modals.back().framesDrawn >= 2 || s.modals.back().result != DialogOpen;
    if (!s.captures.empty() && dialogShowing) {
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
