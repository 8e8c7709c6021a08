/*
 * Forwards a queued draw to its grid object, skipping null targets.
 */
#include "scene/render_entry.h"

#include "scene/object3d.h"

void RenderEntry::Render(Device& device) const {
    if (Target) Target->PlaceAndDrawGrid(device, InstanceMatrix, FogOff);
}
