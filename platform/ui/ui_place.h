#pragma once
// Placing the program's tool windows and what they draw, in window pixels.

#include <imgui.h>

// The point x pixels right of and y pixels below origin.
inline ImVec2 At(ImVec2 origin, int x, int y) {
    return ImVec2(origin.x + static_cast<float>(x), origin.y + static_cast<float>(y));
}

// On a window's first frame after it opens (placed still false): the next window is centred
// on the main window; afterwards it stays where the pilot moves it.
inline void CentreNextWindowOnce(bool& placed) {
    if (placed) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    placed = true;
}
