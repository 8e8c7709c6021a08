// Drawing speed of the shipped default field with the trainer in view, at 640 x 480 on the
// OpenGL device, with the status line: frames drawn and presented per second, in the
// auto-zoom view and in the zoom-window view with its inset; then the field with a crowd
// of N more trainers, half of them behind the pilot (V of them stand in view).
//   scene_draw: auto zoom, pilot 12 m away    X frames/s (Y ms a frame)
//   scene_draw: zoom window, pilot 60 m away  X frames/s (Y ms a frame)
//   scene_draw: N trainers (in view V) X ms a frame   (N = 1, 64, 256, 1024)
// Without a display it runs on the offscreen video driver (Mesa's software renderer).
//   scene_draw [frames per measurement]   (default 300)
//   scene_draw --check   a few frames of each; every picture is compared with the same
//                        frame drawn without view culling, and a message fails it
// With VL_DRAW_COUNTS set in the environment, each measurement is followed by what the
// device gave OpenGL in a frame (draws, uploads, state changes); with VL_DRAW_PICTURES set
// to a folder, a frame of each case is written there (raw BGRA, 640 x 480, top row first)
// so that pictures of two builds can be compared.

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
#include "scene/view_culling.h"

#include "bench/scene_draw/trainer_crowd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// The device states the application sets after each device creation and reset.
void PrepareDevice(Scene& scene, Device& device) {
    scene.SetLights(device);
    SetFrameDeviceStates(device, scene.fov, scene.fogStart, scene.fogEnd);
}

// Processor time of the calling thread, in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What the device gave OpenGL in a frame, on one line, with the processor time the
// drawing thread spent (the driver's own threads not counted).
void PrintCounts(const GlDevice& device, int frames, double cpuSeconds) {
    const GlDeviceCounts& c = device.Counts();
    const double n = frames;
    std::printf("  a frame: %.2f ms processor time on the drawing thread, %.0f draws (%.0f from memory, %.0f vertices), %.1f buffer uploads (%.1f KiB), "
                "%.1f texture uploads (%.1f KiB), state sets: %.1f render, %.1f stage, %.1f material, %.1f lights\n",
                cpuSeconds * 1000.0 / n, c.draws / n, c.drawsFromMemory / n, c.vertices / n, c.bufferUploads / n, c.bufferUploadBytes / n / 1024.0,
                c.textureUploads / n, c.textureUploadBytes / n / 1024.0, c.renderStateSets / n, c.stageSets / n,
                c.materialSets / n, c.lightSets / n);
}

// Milliseconds a frame, drawn and presented.
double Measure(Scene& scene, GlDevice& device, Window& window, int frames) {
    for (int i = 0; i < std::min(frames, 10); ++i) {  // warm up: textures and buffers reach the driver
        scene.Render(device);
        window.SwapBuffers();
    }
    device.ReadBackBuffer();  // waits for the drawing to finish
    device.ClearCounts();
    const double cpuStart = ThreadCpuSeconds();
    const double start = ProgramClockSeconds();
    for (int i = 0; i < frames; ++i) {
        scene.Render(device);
        window.SwapBuffers();
    }
    device.ReadBackBuffer();
    const double ms = (ProgramClockSeconds() - start) * 1000.0 / frames;
    if (std::getenv("VL_DRAW_COUNTS")) PrintCounts(device, frames, ThreadCpuSeconds() - cpuStart);
    return ms;
}

void Report(const char* what, double ms) {
    std::printf("scene_draw: %-30s %.1f frames/s (%.2f ms a frame)\n", what, 1000.0 / ms, ms);
    std::fflush(stdout);
}

// Pixels whose red, green or blue differ by more than 2.
uint32_t DifferingPixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    uint32_t count = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const Argb p = a.Pixel(x, y), q = b.Pixel(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (d > 2 || d < -2) {
                    ++count;
                    break;
                }
            }
        }
    return count;
}

// Writes a frame of the case to the folder VL_DRAW_PICTURES names, if it names one.
void SavePicture(const std::string& name, Scene& scene, GlDevice& device) {
    const char* folder = std::getenv("VL_DRAW_PICTURES");
    if (!folder || !*folder) return;
    scene.Render(device);
    const Image picture = device.ReadBackBuffer();
    const std::string path = std::string(folder) + "/" + name + ".bgra";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(picture.bgra.data(), 1, picture.bgra.size(), file);
        std::fclose(file);
    }
}

// In the check mode: the frame drawn with view culling must look like the frame drawn
// without it. False (with a line on stderr) when it does not.
bool PicturesAlike(const char* what, Scene& scene, GlDevice& device) {
    scene.Render(device);
    const Image culled = device.ReadBackBuffer();
    ViewCullingEnabled = false;
    scene.Render(device);
    const Image everything = device.ReadBackBuffer();
    ViewCullingEnabled = true;
    const uint32_t differing = DifferingPixels(culled, everything);
    if (differing != 0) std::fprintf(stderr, "scene_draw: %s: %u pixels differ with view culling\n", what, differing);
    return differing == 0;
}

std::unique_ptr<Scene> LoadField(GlDevice& device, int trainers, std::vector<const ModelSpawn*>* crowd = nullptr) {
    auto scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    scene->LoadMainModel("trainer.3dm");
    for (int i = 0; i < 60; ++i) scene->FrameMove(1.0 / 60.0);  // the trainer settles, the camera turns to it
    std::vector<const ModelSpawn*> added = AddTrainerCrowd(*scene, trainers);
    if (crowd) *crowd = std::move(added);
    scene->CreateDeviceObjects(device);
    PrepareDevice(*scene, device);
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const double asked = check ? 3.0 : argc > 1 ? ParseDouble(argv[1]) : 300.0;
    const int frames = std::isfinite(asked) && asked >= 1.0 && asked <= 1e6 ? static_cast<int>(asked) : 300;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    static BenchMessageSink messages("scene_draw");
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
        CD3DGlyphFont font("Arial", 12, GlyphFontFlags::Bold);
        font.CreateGlyphTexture(&device);
        font.RestoreBuffers();
        ScreenFont = &font;
        TextAreaHeight = static_cast<int32_t>(kHeight);
        ConnectionStatus = 3;
        bool alike = true;

        {
            auto scene = LoadField(device, 0);
            ViewMode = 1;
            Report("auto zoom, pilot 12 m away", Measure(*scene, device, window, frames));
            SavePicture("auto_zoom", *scene, device);
            if (check) alike = PicturesAlike("auto zoom", *scene, device) && alike;
            ViewMode = 2;
            scene->eye = scene->target + Vec3Normalize(scene->eye - scene->target) * 60.0f;  // far enough for the inset
            Report("zoom window, pilot 60 m away", Measure(*scene, device, window, frames));
            SavePicture("zoom_window", *scene, device);
            if (check) alike = PicturesAlike("zoom window", *scene, device) && alike;
            scene->ReleaseDeviceObjects();
        }

        ViewMode = 1;
        for (int trainers : {1, 64, 256, 1024}) {
            std::vector<const ModelSpawn*> crowd;
            auto scene = LoadField(device, trainers, &crowd);
            scene->Render(device);  // places the camera
            const int inView = InstancesInView(crowd, ViewMatrix, device.GetTransform(TransformState::Projection));
            const double ms = Measure(*scene, device, window, frames);
            std::printf("scene_draw: %d trainers (in view %d) %.2f ms a frame\n", trainers, inView, ms);
            std::fflush(stdout);
            SavePicture("trainers_" + std::to_string(trainers), *scene, device);
            if (check) alike = PicturesAlike("trainers", *scene, device) && alike;
            scene->ReleaseDeviceObjects();
        }

        ScreenFont = nullptr;
        font.ReleaseBuffers();
        font.DestroyGlyphTexture();
        status = messages.count == 0 && alike ? 0 : 1;
    }
    VideoSystem::Release();
    CurrentModelInstance = nullptr;
    MakeObject3D = nullptr;
    SystemCalcTable.Clear();
    return status;
}
