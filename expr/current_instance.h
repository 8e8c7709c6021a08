#pragma once
// The model instance whose expressions are being evaluated. The model and scene code set
// CurrentModelInstance before they evaluate an instance's expressions; user variables read
// its value slots and "spawn" places new instances relative to it. Null while no instance
// is current (for instance while a model file is read). Main thread only.

#include <cstdint>

constexpr int32_t kUserValueSlotCount = 128;

// Where an instance stands: a body point b is at (b - pivot) x rotation + position in the
// world (row vectors; rotation turns body axes into world axes).
struct InstancePlacement {
    float rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float pivot[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};
};

// What expressions need of a model instance; the model instance implements it.
class ExpressionInstance {
public:
    virtual ~ExpressionInstance() = default;
    // The instance's kUserValueSlotCount user-value slots, 0.0 when the instance is made
    // (user_variable_list.h sets the initial values).
    virtual double* UserValues() = 0;
    virtual InstancePlacement Placement() const = 0;
};

extern ExpressionInstance* CurrentModelInstance;
