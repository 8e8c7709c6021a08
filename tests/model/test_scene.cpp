/*
 * Puts models into numbered slots, by the model's own ModelNumber or a running counter, logs each
 * placement, and hands back a pointer whose object the slot keeps owning.
 */
#include "model/model.h"
#include "tests/model/model_fixture.h"

Model* TestScene::SetModel(std::unique_ptr<Model> model) {
    const int32_t slot = model->ModelNumber;
    placements.push_back("set " + std::to_string(slot) + " " + model->sectionName);
    slots.at(static_cast<size_t>(slot)) = std::move(model);
    return slots[static_cast<size_t>(slot)].get();
}

Model* TestScene::AddModel(std::unique_ptr<Model> model) {
    const int32_t slot = nextFreeSlot++;
    placements.push_back("add " + std::to_string(slot) + " " + model->sectionName);
    slots.at(static_cast<size_t>(slot)) = std::move(model);
    return slots[static_cast<size_t>(slot)].get();
}
