/*
 * Sets up and takes down the application object and keeps its window and menus in step with the
 * settings. The constructor builds the menus, hands the framework a set of device callbacks and
 * registers the object for session events; the destructor undoes the registration before anything
 * else. MakeMainWindow copies the stored placement into the framework's window description before
 * creating the window, and SetMenuChecks copies the settings globals into the check marks.
 */
#include "app/volantis.h"

#include "app/framework/command_ids.h"
#include "app/framework/main_menu.h"
#include "app/chat/chat_window.h"
#include "app/hints/hints_window.h"
#include "app/players/ghost_view.h"
#include "app/join_dialog.h"
#include "app/globals.h"
#include "model/globals.h"
#include "platform/render/gl_device.h"
#include "scene/globals.h"
#include "scene/screen_text.h"

namespace {

// The flag is captured by value, as the callbacks run long after this function returns. The casts
// in reset and release rely on create making nothing but GlDevice objects.
DrawingDeviceFactory GlDeviceFactory(bool fail) {
    DrawingDeviceFactory factory;
    factory.create = [fail](const BackBufferInfo& info) -> Device* {
        if (fail) return nullptr;
        return new GlDevice(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height));
    };
    factory.reset = [](Device* device, const BackBufferInfo& info) {
        // The device object survives a reset; only its back buffer changes size.
        static_cast<GlDevice*>(device)->ResizeBackBuffer(static_cast<uint32_t>(info.width),
                                                         static_cast<uint32_t>(info.height));
        return true;
    };
    factory.release = [](Device* device) {
        delete static_cast<GlDevice*>(device);
        return 0;
    };
    return factory;
}

// The longest title the window keeps.
constexpr size_t kTitleLimit = 199;

}  // namespace

// upkeep_ takes a reference to *net_, so net must not be null and net_ must stay declared before
// upkeep_. The reset callback tests scene_ when it runs, since there may be no scene at that
// moment.
Volantis::Volantis(std::unique_ptr<SceneSubsystem> scenes, AppServices services, std::unique_ptr<NetSession> net)
    : scenes_(std::move(scenes)),
      services_(std::move(services)),
      net_(std::move(net)),
      upkeep_(
          *net_,
          [this] {
              if (scene_) scene_->Reset();
          },
          [this](const RefusalNotice& notice) { ShowRefusal(notice); }) {
    ApplicationTitle = "Volantis";
    UseDepthBuffer = true;
    MainMenu = BuildMainMenu();
    PopupMenu = BuildPopupMenu();
    SetAccelerators(BuildAcceleratorTable());
    SetDeviceFactory(GlDeviceFactory(false));
    net_->SetEvents(this);
}

Volantis::~Volantis() {
    // Comes first, so that nothing the teardown sets off returns as an event to an object half
    // gone.
    net_->SetEvents(nullptr);
    EndPlayerViews();
    // A device still made (the window was never closed) goes while its context exists; the
    // frame clock reads the program's clock again.
    ShutdownDevice();
    clock_.UseProgramClock();
}

void Volantis::FailDeviceCreation() { SetDeviceFactory(GlDeviceFactory(true)); }

FrameworkStatus Volantis::AcceptDevice(const DeviceCapabilities& capabilities, uint32_t behavior, int) {
    if (behavior & kPureDevice) return kFail;
    return capabilities.textureAlpha ? 0 : kFail;
}

FrameworkStatus Volantis::MakeMainWindow() {
    // The placement of the settings is the window's client area: the window manager draws
    // its frame outside.
    // The program's name from the start: the scene's title replaces it once loaded.
    InitialWindow.title = ApplicationTitle;
    InitialWindow.x = WindowPlacement.PositionX;
    InitialWindow.y = WindowPlacement.PositionY;
    InitialWindow.width = WindowPlacement.Width;
    InitialWindow.height = WindowPlacement.Height;
    return CreateMainWindow();
}

bool Volantis::RunJoinDialog() { return ShowJoinDialog(Ui()); }

void Volantis::SetMenuChecks() {
    Menu& menu = MainMenu;
    menu.SetChecked(cmd::Highlights, HighLights != 0);
    menu.SetChecked(cmd::Reflections, Reflections != 0);
    menu.SetChecked(cmd::Transparency, Transparency != 0);
    menu.SetChecked(cmd::Shadows, Shadows != 0);
    // The setting is stored the other way round: LowDetail 0 checks the item.
    menu.SetChecked(cmd::HighDetail, LowDetail == 0);
    menu.SetChecked(cmd::AutoOrbit, AutoOrbitEnabled != 0);
    menu.SetChecked(cmd::CrashExamination, CrashExamination != 0);
    // Clears the whole group before one item is checked, which needs the command ids from
    // RenderDots to RenderSmooth to be consecutive. RenderMode 2 then checks RenderWireframe; a
    // value outside 1 to 3 checks RenderSmooth.
    for (int id = cmd::RenderDots; id <= cmd::RenderSmooth; ++id) menu.SetChecked(id, false);
    menu.SetChecked(RenderMode == 1   ? cmd::RenderDots
                    : RenderMode == 2 ? cmd::RenderWireframe
                    : RenderMode == 3 ? cmd::RenderFlat
                                      : cmd::RenderSmooth,
                    true);
    // The same scheme over the accuracy ids: any PhysicsAccuracy but 1 or 2 checks LowAccuracy.
    for (int id = cmd::HighAccuracy; id <= cmd::LowAccuracy; ++id) menu.SetChecked(id, false);
    menu.SetChecked(PhysicsAccuracy == 1   ? cmd::HighAccuracy
                    : PhysicsAccuracy == 2 ? cmd::MediumAccuracy
                                           : cmd::LowAccuracy,
                    true);
    menu.SetChecked(cmd::AutoZoom, false);
    menu.SetChecked(cmd::ZoomWindow, false);
    menu.SetChecked(ViewMode == 1 ? cmd::AutoZoom : cmd::ZoomWindow, true);
    menu.SetChecked(cmd::Collisions, CollisionsEnabled != 0);
}

// A title of 250 bytes keeps its first 199; a shorter one passes whole.
void Volantis::SetTitle(const std::string& title) { MainWindow().SetTitle(title.substr(0, kTitleLimit)); }

std::string Volantis::WindowTitle() { return MainWindow().Title(); }

std::string Volantis::StatusLine() { return StatusLineText(); }
