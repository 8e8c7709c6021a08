#pragma once
// The shipped default field with the trainer on an OpenGL device (offscreen, Mesa's software
// renderer), set up as the application sets it up: the picture tests start from here.

#include "platform/render/gl_device.h"
#include "scene/frame_device_states.h"
#include "scene/object3d_maker.h"
#include "tests/platform/render/gl_context.h"
#include "tests/scene/runtime/scene_fixture.h"

#include <memory>
#include <string>

constexpr uint32_t kFieldWidth = 640;
constexpr uint32_t kFieldHeight = 480;

// The device states the application sets after each device creation and reset.
inline void PrepareDevice(Scene& scene, Device& device) {
    scene.SetLights(device);
    SetFrameDeviceStates(device, scene.fov, scene.fogStart, scene.fogEnd);
}

class DefaultFieldOnGl : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SetProgramFolder(VL_DATA_FOLDER);
        InstallObject3DMaker();
        RenderMode = 4;
        ViewMode = 1;
        ConnectionStatus = 3;
        RecordingState = 0;
        TextAreaHeight = static_cast<int32_t>(kFieldHeight);
        ScreenFont = nullptr;
        ScreenDisplayText.clear();

        scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
        scene->Load();
        scene->LoadMainModel("trainer.3dm");
        ASSERT_NE(scene->mainInstance, nullptr);
        // The trainer settles on its wheels and the camera turns to it.
        for (int i = 0; i < 60; ++i) scene->FrameMove(1.0 / 60.0);

        context = std::make_unique<GlTestContext>(static_cast<int>(kFieldWidth), static_cast<int>(kFieldHeight));
        ASSERT_TRUE(context->Ok()) << context->Error();
        device = std::make_unique<GlDevice>(kFieldWidth, kFieldHeight);
        ASSERT_EQ(scene->CreateDeviceObjects(*device), 0);
        PrepareDevice(*scene, *device);
    }
    void TearDown() override {
        ScreenFont = nullptr;
        if (scene) scene->ReleaseDeviceObjects();
        scene.reset();
        device.reset();
        context.reset();
        MakeObject3D = nullptr;
        ViewMode = 1;
        SceneTest::TearDown();
    }

    std::unique_ptr<GlTestContext> context;
    std::unique_ptr<GlDevice> device;
};
