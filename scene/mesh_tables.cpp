/*
 * Frees each record and leaves its slot null for reuse.
 */
#include "scene/mesh_tables.h"

#include "scene/globals.h"

void ClearMaterialAndMapTables() {
    for (auto& entry : MaterialTable) entry.reset();
    for (auto& entry : MapTable) entry.reset();
}
