// The real scene subsystem inside the application, drawing on a recording device: the
// render-mode commands reach the next frame's fill mode, the frame is the scene's, and the
// screen font lives from the application's construction to its shutdown.

#include "app/framework/command_ids.h"
#include "app/scene_adapter.h"
#include "app/settings.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "input/serial_transmitter.h"
#include "platform/render/glyph_font.h"
#include "platform/render/recording_device.h"
#include "platform/system/ini.h"
#include "platform/ui/dialog_script.h"
#include "scene/globals.h"
#include "tests/app/run_frames.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the real scene subsystem in a temporary program folder whose only scene has a known
// background colour. Tests call Start() first; `app`, `device` and `font` are null until then.
class SceneDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n");
        folder.Write("scene.def", "SCENES\\field\\field.sce\n");
        folder.Write("SCENES/field/field.sce",
                     "[Main]\nShortTitle=Field\nWindowBackgroundColorR=0.5\nWindowBackgroundColorG=0.25\nWindowBackgroundColorB=1\n");
        // The port name is a global that outlives the fixture, so it is kept here and put back in
        // TearDown.
        savedPort = InterfacePortName;
        RecordingState = 0;
        SkipNextStep = 0;
    }
    void TearDown() override {
        // The application goes first, while the script, the folder and the globals it uses are
        // still in place.
        app.reset();
        InterfacePortName = savedPort;
        RenderMode = 4;
        FlushProfileCache();
    }
    void Start() {
        ReadSettings();
        auto subsystem = std::make_unique<RealSceneSubsystem>();
        // Taken before the subsystem is moved into the application; the font already exists, since
        // the subsystem's constructor makes it.
        font = subsystem->Font();
        app = std::make_unique<Volantis>(std::move(subsystem), MakeIdleServices(), std::make_unique<OfflineNetSession>());
        // The factory must be in place before Create(), which makes the device and thereby sets
        // `device`.
        UseRecordingDevice(*app, device);
        app->Ui().SetScript(&script);
        app->Clock().UseFixedStep(16);
        ASSERT_EQ(app->MakeMainWindow(), 0);
        ASSERT_EQ(app->Create(), 0);
        ASSERT_NE(device, nullptr);
    }
    void Frames(int count) { RunFrames(*app, count); }

    TempFolder folder;
    DialogScript script;
    std::unique_ptr<Volantis> app;
    RecordingDevice* device = nullptr;  // owned by the application's framework
    // Owned by the subsystem: not to be dereferenced after `app` is reset.
    CD3DGlyphFont* font = nullptr;
    std::string savedPort;
};

TEST_F(SceneDrawingTest, RenderModeCommandsChangeTheFillModeOfTheNextFrame) {
    Start();
    // Dots and flat come a second time, so that the fill mode is also seen to go back from solid
    // to points and on to solid again.
    const struct {
        int command;
        uint32_t fill;
        uint32_t shade;  // 0: not looked at
    } cases[] = {
        {cmd::RenderDots, FillMode::Point, 0},
        {cmd::RenderWireframe, FillMode::Wireframe, 0},
        {cmd::RenderFlat, FillMode::Solid, ShadeMode::Flat},
        {cmd::RenderSmooth, FillMode::Solid, ShadeMode::Gouraud},
        {cmd::RenderDots, FillMode::Point, 0},
        {cmd::RenderFlat, FillMode::Solid, ShadeMode::Flat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        app->HandleCommand(c.command, CommandSource::Menu);
        // Drops what was logged before, so the counts below belong to the single frame that
        // follows the command.
        device->ClearLog();
        Frames(1);
        // The frame is the scene's: cleared to its background colour, one scene.
        ASSERT_EQ(device->Clears().size(), 1u);
        // The scene's background 0.5, 0.25, 1 scaled by 255 and cut to whole numbers: 127.5 gives
        // 7F, 63.75 gives 3F, 255 gives FF.
        EXPECT_EQ(device->Clears()[0].color, 0x007F3FFFu);
        EXPECT_EQ(device->CountCalls("BeginScene"), 1u);
        EXPECT_EQ(device->GetRenderState(RenderState::FillMode), c.fill);
        if (c.shade) {
            EXPECT_EQ(device->GetRenderState(RenderState::ShadeMode), c.shade);
        }
    }
}

TEST_F(SceneDrawingTest, TheScreenFontLivesFromConstructionToShutdown) {
    Start();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ScreenFont, font);
    EXPECT_STREQ(font->FaceName, "Arial");
    EXPECT_EQ(font->FontHeight, 12u);
    EXPECT_EQ(font->FontFlags, static_cast<uint32_t>(GlyphFontFlags::Bold));
    EXPECT_EQ(font->FontDevice, device) << "the glyph texture is made on the application's device";
    Frames(2);
    // Destroying the application runs its shutdown. `font` dangles from here on, so only the
    // published pointer is looked at.
    app.reset();
    EXPECT_EQ(ScreenFont, nullptr) << "deleted at shutdown";
}

TEST(RealSceneSubsystemFont, DeletingTheFontWithdrawsItAndLaterCallsDoNothing) {
    // Declared outside both blocks, so it outlives the subsystems and can still count their
    // resources at the end.
    RecordingDevice device;
    {
        RealSceneSubsystem subsystem;
        ASSERT_NE(subsystem.Font(), nullptr);
        EXPECT_EQ(ScreenFont, subsystem.Font());
        subsystem.CreateFontTexture(device);
        subsystem.RestoreFontBuffers(device);
        // Released in the reverse order of making: buffers, then texture, then the font itself.
        subsystem.ReleaseFontBuffers();
        subsystem.DestroyFontTexture();
        subsystem.DeleteFont();
        EXPECT_EQ(subsystem.Font(), nullptr);
        EXPECT_EQ(ScreenFont, nullptr);
        // The same calls again with no font: they must neither crash nor make anything on the
        // device, which the count at the end would show.
        subsystem.CreateFontTexture(device);
        subsystem.RestoreFontBuffers(device);
        subsystem.ReleaseFontBuffers();
        subsystem.DestroyFontTexture();
        subsystem.DeleteFont();
    }
    {
        // Gone without a shutdown: the published pointer goes with it.
        RealSceneSubsystem subsystem;
        // Texture and buffers are made but not released by the test, so the subsystem's destructor
        // has to free them.
        subsystem.CreateFontTexture(device);
        subsystem.RestoreFontBuffers(device);
    }
    EXPECT_EQ(ScreenFont, nullptr);
    // Covers both blocks: no texture or vertex buffer is left, whether freed by the calls or by
    // the destructor.
    for (ResourceKind kind : {ResourceKind::Texture, ResourceKind::VertexBuffer})
        EXPECT_EQ(device.Resources().Live(kind), 0u);
}

}  // namespace
