// Drawing speed of the shipped default field with the trainer in view, at 640 x 480 on the
// OpenGL device, with the status line: frames drawn and presented per second, in the
// auto-zoom view and in the zoom-window view with its inset.
//   scene_draw: auto zoom, pilot 12 m away    X frames/s (Y ms a frame)
//   scene_draw: zoom window, pilot 60 m away  X frames/s (Y ms a frame)
// Without a display it runs on the offscreen video driver (Mesa's software renderer).
//   scene_draw [--check] [frames per measurement]   (default 300; --check: 3, fails on a message)

#include "bench/bench_support.h"
#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "platform/render/gl_device.h"
#include "platform/render/glyph_font.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"
#include "platform/window/video.h"
#include "platform/window/window.h"
#include "scene/frame_device_states.h"
#include "scene/globals.h"
#include "scene/object3d_maker.h"
#include "scene/scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

class CountingSink final : public MessageSink {
public:
    void Show(std::string_view text, std::string_view title) override {
        if (count++ == 0) std::fprintf(stderr, "scene_draw: %.*s: %.*s\n", static_cast<int>(title.size()),
                                       title.data(), static_cast<int>(text.size()), text.data());
    }
    size_t count = 0;
};

// The device states the application sets after each device creation and reset.
void PrepareDevice(Scene& scene, Device& device) {
    scene.SetLights(device);
    SetFrameDeviceStates(device, scene.fov, scene.fogStart, scene.fogEnd);
}

void Measure(const char* what, Scene& scene, GlDevice& device, Window& window, int frames) {
    for (int i = 0; i < 10; ++i) {  // warm up: textures and buffers reach the driver
        scene.Render(device);
        window.SwapBuffers();
    }
    device.ReadBackBuffer();  // waits for the drawing to finish
    const double start = ProgramClockSeconds();
    for (int i = 0; i < frames; ++i) {
        scene.Render(device);
        window.SwapBuffers();
    }
    device.ReadBackBuffer();
    const double seconds = ProgramClockSeconds() - start;
    std::printf("scene_draw: %-30s %.1f frames/s (%.2f ms a frame)\n", what, frames / seconds, seconds * 1000.0 / frames);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const double asked = check ? 3.0 : argc > 1 ? ParseDouble(argv[1]) : 300.0;
    const int frames = std::isfinite(asked) && asked >= 1.0 && asked <= 1e6 ? static_cast<int>(asked) : 300;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    static CountingSink messages;
    SetMessageSink(&messages);
    SetProgramFolder(VL_DATA_FOLDER);
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    InstallObject3DMaker();

    std::string error;
    if (!VideoSystem::Acquire(error)) {
        std::fprintf(stderr, "scene_draw: no video: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        Window window;
        WindowSettings settings;
        settings.width = static_cast<int>(kWidth);
        settings.height = static_cast<int>(kHeight);
        settings.depthBits = 24;
        if (!window.Create(settings, error)) {
            std::fprintf(stderr, "scene_draw: no window: %s\n", error.c_str());
            VideoSystem::Release();
            return 1;
        }
        window.MakeCurrent();
        GlDevice device(kWidth, kHeight);

        auto scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
        scene->Load();
        scene->LoadMainModel("trainer.3dm");
        for (int i = 0; i < 60; ++i) scene->FrameMove(1.0 / 60.0);  // the trainer settles, the camera turns to it
        scene->CreateDeviceObjects(device);
        PrepareDevice(*scene, device);
        CD3DGlyphFont font("Arial", 12, GlyphFontFlags::Bold);
        font.CreateGlyphTexture(&device);
        font.RestoreBuffers();
        ScreenFont = &font;
        TextAreaHeight = static_cast<int32_t>(kHeight);
        ConnectionStatus = 3;

        ViewMode = 1;
        Measure("auto zoom, pilot 12 m away", *scene, device, window, frames);
        ViewMode = 2;
        scene->eye = scene->target + Vec3Normalize(scene->eye - scene->target) * 60.0f;  // far enough for the inset
        Measure("zoom window, pilot 60 m away", *scene, device, window, frames);

        ScreenFont = nullptr;
        font.ReleaseBuffers();
        font.DestroyGlyphTexture();
        scene->ReleaseDeviceObjects();
        scene.reset();
        status = messages.count == 0 ? 0 : 1;
    }
    VideoSystem::Release();
    CurrentModelInstance = nullptr;
    MakeObject3D = nullptr;
    SystemCalcTable.Clear();
    return status;
}
