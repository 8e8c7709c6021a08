#pragma once
// The deferred grids of one view: put in drawing order and drawn.

#include "scene/render_entry.h"

#include <vector>

// Farthest first; entries at equal distance keep the order in which they were queued.
void SortRenderList(std::vector<RenderEntry>& list);

// Sorts the list (when it holds two entries or more), then draws every entry in order.
void DrawRenderList(Device& device, std::vector<RenderEntry>& list);
