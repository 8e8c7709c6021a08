/*
 * Reads a scene file's short title and renders a frame as nothing but a clear of colour and depth.
 */
#include "app/clear_scene.h"

#include "platform/render/device.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"

void ClearScene::Load() {
    shortTitle_ = ReadProfileString(ToInternalPath(path_), "Main", "ShortTitle", "0");
    if (shortTitle_ == "0") {
        // Either slash ends the folder part: "scenes/a.txt" gives "a.txt"; a path without one is
        // used whole.
        size_t separator = path_.find_last_of("/\\");
        shortTitle_ = separator == std::string::npos ? path_ : path_.substr(separator + 1);
    }
}

void ClearScene::Render(Device& device) {
    device.BeginScene();
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, kStandInBackground, 1.0f, 0);
    device.EndScene();
}

std::unique_ptr<SimScene> ClearSceneSubsystem::CreateScene(const std::string& path) {
    return std::make_unique<ClearScene>(path);
}
