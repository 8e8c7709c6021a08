#pragma once
// A user-interface context of its own for a test that draws a window's content without a
// window or graphics: a 640 x 480 display, no settings file, the font atlas built. It is
// the current context while it lives.

#include <imgui.h>
#include <imgui_internal.h>

class HeadlessImGui {
public:
    HeadlessImGui() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(640, 480);
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context_); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;
    ImGuiContext& Context() { return *context_; }

private:
    ImGuiContext* context_;
};
