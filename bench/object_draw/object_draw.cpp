// Drawing speed of 3D objects:
//   instances: 200 instances x 10 objects, both passes, on DEVICE: N object renders/s
//   render list: 10000 billboards sorted and drawn on DEVICE: X ms per frame (N entries/s)
// DEVICE is the recording device (every call logged as text, the log emptied after each
// frame) and a counting device that keeps the state but logs nothing, so the figures show
// the objects' own cost apart from the logging.
//   object_draw [--check] [frames]   (default 50)
// --check: 2 frames; fails unless every frame draws the same, and something.

#include "bench/bench_support.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "platform/render/device_base.h"
#include "platform/render/recording_device.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"
#include "scene/globals.h"
#include "scene/object3d.h"
#include "scene/scene.h"
#include "scene/view_culling.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the device state, counts draws, logs nothing.
class CountingDevice final : public DeviceBase {
public:
    CountingDevice() : DeviceBase(640, 480, DeviceCaps{}) {}
    size_t draws = 0;

protected:
    int OnClear(uint32_t, Argb, float, uint32_t) override { return 0; }
    int OnDraw(const DrawRequest&) override {
        ++draws;
        return 0;
    }
};

double Seconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::unique_ptr<MathLine> Key(const char* text) { return std::make_unique<MathLine>(text); }

// A mesh part of a 4 x 4 grid of quads (32 triangles).
Object3DMesh QuadPatch(bool colorBlend) {
    Object3DMesh part;
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            part.Vertices.push_back({{x * 0.25f, y * 0.25f, 0.0f}, {0.0f, 0.0f, -1.0f}, x * 0.25f, y * 0.25f});
    for (uint16_t y = 0; y < 4; ++y)
        for (uint16_t x = 0; x < 4; ++x) {
            const uint16_t a = static_cast<uint16_t>(y * 5 + x);
            part.Indices.insert(part.Indices.end(), {a, static_cast<uint16_t>(a + 5), static_cast<uint16_t>(a + 6),
                                                     static_cast<uint16_t>(a + 6), static_cast<uint16_t>(a + 1), a});
        }
    part.ColorBlend = colorBlend ? 1 : 0;
    part.Reflective = colorBlend ? 0 : 1;  // reflective parts rewrite their coordinates each draw
    return part;
}

void GiveKeys(Object3D& object, int index) {
    object.IndexInModel = index;
    object.Condition = Key("1");
    object.Shadow = Key("1");
    object.LightingFactor = Key("0.8");
    object.PositionX = Key("0.5*2");
    object.PositionY = Key("0.25");
    object.PositionZ = Key("0");
    object.RotationX = Key("0");
    object.RotationY = Key("15");
    object.RotationZ = Key("0");
    object.ScaleX = Key("1");
    object.ScaleY = Key("1");
    object.ScaleZ = Key("1");
    object.ColorR = Key("1");
    object.ColorG = Key("0.5");
    object.ColorB = Key("0.25");
}

// Ten objects: six meshes of two parts, a box, a sphere, an opaque background and a
// blended billboard.
std::unique_ptr<Model> TenObjectModel(Device& device) {
    auto model = std::make_unique<Model>("bench.3dm", "Model");
    for (int i = 0; i < 10; ++i) {
        auto object = std::make_unique<Object3D>();
        if (i < 6) {
            object->Kind = Object3DKind::Mesh3D;
            object->Parts.push_back(QuadPatch(false));
            object->Parts.push_back(QuadPatch(true));
        } else if (i == 6) {
            object->Kind = Object3DKind::Box;
        } else if (i == 7) {
            object->Kind = Object3DKind::Sphere;
        } else {
            object->Kind = i == 8 ? Object3DKind::BackGround : Object3DKind::Billboard;
            object->TransparencyMode = i == 8 ? GridTransparency::None : GridTransparency::Black;
            object->MeshXRes = object->MeshYRes = 4;
            object->BuildGrid();
        }
        GiveKeys(*object, i);
        object->CreateDeviceObjects(device);  // grids: no picture, drawn untextured
        model->Objects3D.push_back(std::move(object));
    }
    return model;
}

template <typename DeviceType, typename AfterFrame>
void InstancesOn(const char* name, DeviceType& device, int frames, AfterFrame afterFrame) {
    std::unique_ptr<Model> model = TenObjectModel(device);
    std::list<ModelSpawn> instances;
    for (int i = 0; i < 200; ++i) {
        ModelSpawn& instance = instances.emplace_back(model.get());
        instance.position = {static_cast<float>(i % 20) * 5.0f, 0.0f, static_cast<float>(i / 20) * 5.0f};
    }
    device.BeginScene();
    const double start = Seconds();
    for (int frame = 0; frame < frames; ++frame) {
        CurrentScene->renderList.clear();
        for (uint8_t pass = 0; pass < 2; ++pass)
            for (ModelSpawn& instance : instances) instance.Render(&device, pass, 0);
        afterFrame();
    }
    const double elapsed = Seconds() - start;
    device.EndScene();
    const double renders = 200.0 * 10.0 * 2.0 * frames;
    std::printf("instances: 200 instances x 10 objects, both passes, on %s: %.0f object renders/s (%.2f ms per frame)\n",
                name, renders / elapsed, elapsed * 1000.0 / frames);
    model->ReleaseDeviceObjects();
}

template <typename DeviceType, typename AfterFrame>
void RenderListOn(const char* name, DeviceType& device, int frames, AfterFrame afterFrame) {
    Object3D billboard;
    billboard.Kind = Object3DKind::Billboard;
    billboard.TransparencyMode = GridTransparency::White;
    billboard.BuildGrid();
    GiveKeys(billboard, 0);
    billboard.CreateDeviceObjects(device);
    std::vector<RenderEntry> entries;
    uint32_t seed = 12345;
    for (int i = 0; i < 10000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float x = static_cast<float>(seed % 1000) - 500.0f;
        const float z = static_cast<float>((seed / 1000) % 1000) - 500.0f;
        entries.emplace_back(&billboard, static_cast<double>(x * x + z * z), MatrixTranslation(x, 0.0f, z), 0);
    }
    CameraPosition = {0.0f, 2.0f, 0.0f};
    device.BeginScene();
    const double start = Seconds();
    for (int frame = 0; frame < frames; ++frame) {
        std::vector<RenderEntry> list = entries;
        std::stable_sort(list.begin(), list.end(),
                         [](const RenderEntry& a, const RenderEntry& b) { return a.SortsBefore(b); });
        for (const RenderEntry& entry : list) entry.Render(device);
        afterFrame();
    }
    const double elapsed = Seconds() - start;
    device.EndScene();
    std::printf("render list: 10000 billboards sorted and drawn on %s: %.2f ms per frame (%.0f entries/s)\n", name,
                elapsed * 1000.0 / frames, 10000.0 * frames / elapsed);
}

class QuietSink final : public MessageSink {
public:
    void Show(std::string_view, std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const int frames = check ? 2 : argc > 1 ? std::clamp(ParseInt(argv[1]), 1, 100000) : 50;
    const ScratchFolder programFolder;  // nothing is read from it: the same from any current folder
    SetProgramFolder(programFolder.Path());
    std::vector<size_t> drawsPerFrame;
    static QuietSink quiet;  // the grids have no picture: their message is not wanted here
    SetMessageSink(&quiet);
    SystemCalcTable.RegisterSystemObjects();
    Scene scene("bench.sce");
    scene.MakeCurrent();
    RecordingState = 0;
    // Every object is drawn, wherever it stands: the figures are the objects' own cost.
    ViewCullingEnabled = false;
    {
        RecordingDevice device;
        InstancesOn("the recording device", device, frames, [&] {
            drawsPerFrame.push_back(device.Draws().size());
            device.ClearLog();
        });
        RenderListOn("the recording device", device, frames, [&] {
            drawsPerFrame.push_back(device.Draws().size());
            device.ClearLog();
        });
    }
    {
        CountingDevice device;
        InstancesOn("a counting device", device, frames, [] {});
        RenderListOn("a counting device", device, frames, [] {});
    }
    // Each measurement's frames draw the same.
    bool same = drawsPerFrame.size() == static_cast<size_t>(2 * frames);
    for (size_t i = 0; same && i < drawsPerFrame.size(); ++i)
        same = drawsPerFrame[i] > 0 && drawsPerFrame[i] == drawsPerFrame[i - i % static_cast<size_t>(frames)];
    if (!same) std::fprintf(stderr, "object_draw: the frames drew different things\n");
    return check && !same ? 1 : 0;
}
