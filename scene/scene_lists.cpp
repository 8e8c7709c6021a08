// The scene's component lists: each line of a list section names an entry section of the
// scene file, read into one element, in file order.

#include "scene/scene.h"

const std::vector<std::string>& Scene::ReadListLines(const char* section) {
    ReadSectionLines(section);
    return sectionLines;
}

void Scene::LoadLights() {
    const std::vector<std::string> lines = ReadListLines("Lights");
    lights.reserve(lights.size() + lines.size());
    for (const std::string& line : lines) lights.emplace_back(line, dataFilePath);
}

void Scene::LoadWinds() {
    const std::vector<std::string> lines = ReadListLines("Winds");
    winds.reserve(winds.size() + lines.size());
    for (const std::string& line : lines) winds.push_back(SceneWind{Wind(line, dataFilePath), WindPlacement{}});
}

void Scene::LoadColliders() {
    const std::vector<std::string> lines = ReadListLines("Colliders");
    colliders.reserve(colliders.size() + lines.size());
    for (const std::string& line : lines) colliders.emplace_back(line, dataFilePath);
}
