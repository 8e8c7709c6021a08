#include "scene/render_entry.h"

// Placeholder until grid drawing lands.
void RenderEntry::Render(Device&) const {}
