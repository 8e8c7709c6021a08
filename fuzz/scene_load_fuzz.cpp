// A scene loaded from arbitrary file contents, with one model file beside it: the input is
// the scene file, then a NUL byte, then the model file ("m.3dm"; scene [Models] entries
// may name it, and it is also the flown model, a session's aircraft and a remote player's).
// After loading, the scene is stepped with every camera key held, in both cameras, and asked
// for wind and collisions; the camera and the listener must stay finite. Collisions are on
// for inputs of an even size, off for odd ones.

#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/published_values.h"
#include "expr/symbol_table.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/memory_program_folder.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model_spawn.h"
#include "platform/system/ini.h"
#include "platform/system/memory_files.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "scene/scene_hooks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class CheckingListener final : public Listener3D {
public:
    void SetOrientation(const Vector3& front, const Vector3& top) override { Check(front), Check(top); }
    void SetPosition(const Vector3& position) override { Check(position); }
    void SetVelocity(const Vector3& velocity) override { Check(velocity); }
    void CommitDeferredSettings() override {}
    static void Check(const Vector3& v) {
        if (!Finite(v)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view sceneText = input.substr(0, split);
    const std::string_view modelText = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    static CountingMessageSink messages;
    static CheckingListener listener;
    SetMessageSink(&messages);
    static const bool folderReady = (UseMemoryProgramFolder(), true);
    (void)folderReady;
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    PublishedModelVariables = {};
    ContactWarningPending = 1;
    ZoomActiveDistanceDefault = 15.0;
    CurrentModelInstance = nullptr;
    SoundListener = &listener;
    ListenerLastEyeSet = 0;
    CameraState = 0;
    AutoOrbitPending = 1;
    OrbitThrottleBaseline = -1001.0;
    ContactWarningPending = NoMassWarningPending = NoInertiaWarningPending = NonFiniteMotionWarningPending = 1;
    // Collisions are on for inputs of an even size and off (as the Physics menu turns them
    // off) for odd ones: a touch then freezes nothing, and the instances go on being tested.
    CollisionsEnabled = size % 2 == 0 ? 1 : 0;

    // The files are held in memory: nothing is written per run.
    const std::string path = FuzzFolder() + "/s.sce";
    SetMemoryFile(path, sceneText);
    SetMemoryFile(FuzzFolder() + "/m.3dm", modelText);
    {
        auto scene = std::make_unique<Scene>(path);
        scene->Load();
        scene->LoadMainModel("m.3dm");
        scene->AddModelFiles(std::vector<std::string>{"m.3dm"});
        ClientThing participant;
        participant.updated = 1;
        const int32_t index = static_cast<int32_t>(size % 3) - 1;  // -1, 0 or 1: only 0 is a session aircraft
        scene->AddRemotePlayer(&participant, index);
        scene->SelectMainModel(scene->firstAircraftSlot + index);
        for (int step = 0; step < 4; ++step) {
            scene->groundViewer = step % 2 ? 1 : 0;
            if (step == 2) scene->NextView();
            for (int key = 0x73; key <= 0x78; ++key) KeyStates[key] = step % 2 ? 2 : 0;
            CrashLatched = step >= 2 ? 1 : 0;
            scene->FrameMove(step == 3 ? 0.0 : 1.0 / 60.0);
            if (!Finite(scene->eye) || !std::isfinite(CameraDistance)) std::abort();
            if (!Finite(scene->viewEye) || !Finite(scene->viewTarget) || !Finite(scene->viewUp)) std::abort();
            scene->GetWind({0.0f, 5.0f, 0.0f});
            scene->FindCollision({0.0f, 1.0f, 0.0f}, 1.0, true);
        }
        scene->Reset();
        scene->RemoveRemotePlayer(&participant);
    }
    for (int& key : KeyStates) key = 0;
    SoundListener = nullptr;
    CrashLatched = 0;
    CollisionsEnabled = 1;
    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    return 0;
}
