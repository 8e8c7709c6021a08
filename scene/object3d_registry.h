#pragma once
// Recording numbers of 3D objects: the objects of all models loaded since the last scene
// load are numbered in load order. While a flight is recorded each object carries its
// number (RecordNumber) into the recorded placements; while a recording is played back
// the registry maps a recorded number to its object. The registry holds
// kObject3DRegistrySize objects: later objects still count, but are never entered, and a
// recorded number outside the registry names no object.

#include <array>
#include <cstdint>

class Object3D;

constexpr int32_t kObject3DRegistrySize = 1000;

struct Object3DRegistryType {
    std::array<Object3D*, kObject3DRegistrySize> Objects{};
    int32_t Count = 0;  // objects numbered since the scene load
};

// Numbers the object: in playback (RecordingState 2) enters it at the current count,
// otherwise sets its RecordNumber to the count; then counts it.
void NumberObject3D(Object3D& object);

// The object recorded under number; nullptr outside 0..min(Count, size) - 1.
Object3D* RecordedObject3D(int32_t number);

// Clears the entries of an object that goes away (a model replaced in its slot), so that a
// played-back number never reaches a destroyed object.
void ForgetObject3D(const Object3D& object);

// Forgets every entry (a scene load).
void ResetObject3DRegistry();
