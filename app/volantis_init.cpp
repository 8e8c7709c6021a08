// One-time set-up of the application object: runs once, after the main window exists and
// before the drawing device is made.

#include "app/globals.h"
#include "app/interface_list_adapter.h"
#include "app/menu_auto_list.h"
#include "app/players/ghost_view.h"
#include "app/port_dialog.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/control_channels.h"
#include "input/serial_transmitter.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/scene_hooks.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* kUndefinedPort = "*undefined*";

// Where a menu list's block starts in its submenu: after the items it already has.
int BlockPosition(Menu& menu, size_t submenuIndex) {
    const Menu* submenu = menu.SubmenuAt(submenuIndex);
    return submenu ? static_cast<int>(submenu->ItemCount()) + 1 : 1;
}

}  // namespace

FrameworkStatus Volantis::InitScene() {
    // 1-4: the transmitter interface port; a first start asks for it. Cancel there means no
    // transmitter: a preset serial port that is not there would fail at every start.
    SerialGlobalsInit();
    InterfacePortName = ReadProfileString(SettingsFilePath, "Main", "InterfaceComm", kUndefinedPort)
                            .substr(0, kInterfacePortNameLimit);
    if (InterfacePortName == kUndefinedPort) {
        InterfacePortName = "COM2";
        if (!ShowPortDialog(Ui())) InterfacePortName = "none";
    }
    ReopenTransmitterPort();

    // 5-7: the menu lists of scenes and interface configurations; stop is grayed.
    ScenesList = std::make_unique<MenuAutoList>(&MainMenu, 1, BlockPosition(MainMenu, 1), ProgramFolder + "/scene.lst",
                                                kScenesListBaseId, false);
    InterfacesList = std::make_unique<MenuAutoList>(&MainMenu, 3, BlockPosition(MainMenu, 3),
                                                    ProgramFolder + "/inter.lst", kInterfacesListBaseId, false);
    recordMenu_ = MainMenu.SubmenuAt(0);
    if (recordMenu_) recordMenu_->SetEnabled(40047, false);

    // 8-9: keyboard state, the expression language's names and the control channels, which
    // read the interface configuration that the list names (default.int without one).
    std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
    SystemCalcTable.RegisterSystemObjects();
    InterfaceListAdapter interfaces(*InterfacesList);
    RegisterControlChannels(&interfaces);

    // 10-11: sound; the mesh importer's tables.
    services_.sound->Init();
    if (services_.sound->HasListener()) services_.sound->SetListenerFactors(1.0, 0.0);
    scenes_->ClearImporterTables();

    // 12-15: the start scene: the scene list's current entry, else the default scene. The
    // scene list's items are never offered in the menu.
    std::string startScene = ScenesList->CurrentPath();
    if (startScene.empty()) startScene = ScenesFolder + "/default/default.sce";
    ScenesList->WithdrawFromMenu();
    playerViews_ = std::make_unique<GhostView>(net_->SessionClient(), MainMenu, 1, 4, kPlayersFirstCommandId,
                                               [this](const ClientThing* participant) -> ModelSpawn* {
                                                   return scene_ ? scene_->RemoteInstanceOf(participant) : nullptr;
                                               });
    PlayerViews = playerViews_.get();
    if (!FileOpens(ToInternalPath(startScene)))
        ShowMessageBox("The scene file \"" + startScene +
                           "\" cannot be found.\nVolantis starts with an empty scene; choose another scene.",
                       "Scene Not Found");
    scene_ = scenes_->CreateScene(startScene);
    scene_->Load();
    if (services_.sound->HasListener()) services_.sound->SetRolloffFactor(scene_->SoundRolloffFactor());
    ScenesList->ChosenPath = startScene;

    // 16-17: the title (the quick start has no aircraft list to take a model from before a
    // session is joined, so it changes nothing here); the first step is skipped.
    SetTitle("Volantis:" + scene_->ShortTitle());
    SkipNextStep = 1;
    // The parsed settings and scene files are not needed once they are read.
    FlushProfileCache();

    // 18: the input thread.
    if (InterfacePortName == "Microphone")
        services_.microphone->Start();
    else
        services_.gameController->Start();
    return 0;
}
