/*
 * Keeps a shared table of object pointers indexed by recording number, together with the running
 * count that supplies the numbers. The table does not own its objects, so one that goes away has
 * to be forgotten before a lookup could return it.
 */
#include "scene/object3d_registry.h"

#include "expr/globals.h"
#include "scene/globals.h"
#include "scene/object3d.h"

#include <algorithm>
#include <limits>

void NumberObject3D(Object3D& object) {
    int32_t number = Object3DRegistry.Count;
    if (RecordingState == 2) {
        if (number >= 0 && number < kObject3DRegistrySize) Object3DRegistry.Objects[static_cast<size_t>(number)] = &object;
    } else {
        object.RecordNumber = number;
    }
    // The count stops at the largest int32_t instead of overflowing.
    if (number < std::numeric_limits<int32_t>::max()) Object3DRegistry.Count = number + 1;
}

Object3D* RecordedObject3D(int32_t number) {
    if (number < 0 || number >= kObject3DRegistrySize || number >= Object3DRegistry.Count) return nullptr;
    return Object3DRegistry.Objects[static_cast<size_t>(number)];
}

void ForgetObject3D(const Object3D& object) {
    const int32_t entered = std::min(Object3DRegistry.Count, kObject3DRegistrySize);
    for (int32_t i = 0; i < entered; ++i) {
        Object3D*& entry = Object3DRegistry.Objects[static_cast<size_t>(i)];
        // Count stays, so the other objects keep their numbers.
        if (entry == &object) entry = nullptr;
    }
}

void ResetObject3DRegistry() {
    Object3DRegistry.Objects.fill(nullptr);
    Object3DRegistry.Count = 0;
}
