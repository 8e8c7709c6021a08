/*
 * Draws blended grids back to front so nearer ones blend over farther.
 */
#include "scene/render_list.h"

#include <algorithm>

void SortRenderList(std::vector<RenderEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const RenderEntry& a, const RenderEntry& b) { return a.SortsBefore(b); });
}

void DrawRenderList(Device& device, std::vector<RenderEntry>& list) {
    if (list.size() >= 2) SortRenderList(list);
    // Entries remain in the list after drawing.
    for (const RenderEntry& entry : list) entry.Render(device);
}
