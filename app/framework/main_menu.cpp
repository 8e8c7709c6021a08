/*
 * Builds the menus and the key table as plain data joined by command ids. The menu builders pass
 * lists of id and caption through AddSubmenu, and the accelerator table ties keys to the same ids,
 * so a menu entry and its key lead to one command. Key bindings are listed apart from the captions
 * that name them: a changed key has to be changed in the caption and in BuildAcceleratorTable.
 */
#include "app/framework/main_menu.h"

#include "app/framework/command_ids.h"
#include "platform/window/key_map.h"
#include "platform/window/window_event.h"

#include <initializer_list>

namespace {

// One entry of a submenu list. A separator's caption is ignored, so the lists below pass an empty
// one.
struct MenuLine {
    int id;  // 0: separator
    const char* caption;
};

// Appends in list order and takes id 0 as a separator, so a command with id 0 can't be added this
// way. The returned reference lets the caller go on to add what a flat list can't hold, such as a
// nested submenu.
Menu& AddSubmenu(Menu& menu, const char* caption, std::initializer_list<MenuLine> items) {
    Menu& submenu = menu.AppendSubmenu(caption);
    for (const MenuLine& item : items) {
        if (item.id == 0)
            submenu.AppendSeparator();
        else
            submenu.AppendCommand(item.id, item.caption);
    }
    return submenu;
}

}  // namespace

// Only ids and captions are set; nothing here checks or greys an entry. As in Windows menus, &
// marks the access key and a tab sets off the key text.
Menu BuildMainMenu() {
    Menu menu;
    // Kept as a reference because File continues after its list with a nested submenu, a separator
    // and Exit. That is finished before the next submenu is appended to menu, so the reference
    // needn't survive later growth.
    Menu& file = AddSubmenu(menu, "&File",
                            {{cmd::OpenScene, "Open Scene..."}, {cmd::OpenModel, "Open Model..."},
                             {cmd::ReloadScene, "Reload"}, {cmd::ControlPanel, "Control &Panel..."}, {0, ""},
                             {cmd::Record, "Record"}, {cmd::Stop, "Stop"}, {cmd::Play, "Play..."}, {0, ""},
                             {cmd::Reset, "&Reset\tF12"}, {0, ""}, {cmd::ChangeDevice, "&Change display...\tF2"},
                             {cmd::Calibrate, "C&alibrate... \tF3"}, {cmd::InterfacePort, "&Interface..."},
                             {cmd::ShowControls, "S&how Controls \tAlt+F2"}, {0, ""}});
    // The lists of the control panel, the session's aircraft and the Controls menu back to
    // their defaults at the next start.
    AddSubmenu(file, "Reset &Lists",
               {{cmd::ResetSceneList, "&Scene List..."}, {cmd::ResetModelList, "&Aircraft List..."},
                {cmd::ResetInterfaceList, "&Controls List..."}});
    file.AppendSeparator();
    file.AppendCommand(cmd::Exit, "E&xit");
    AddSubmenu(menu, "&Skyfair",
               {{cmd::Chat, "&Chat\tCntrl+F3"}, {cmd::NextPlayerView, "Next View\tCntrl+F10"},
                {cmd::LookAtMyModel, "&Look at My Model\tCntrl+F11"}});
    // Reset is also in File, just as Calibrate is in both File and Controls. The copies share an
    // id, so they issue the same command.
    AddSubmenu(menu, "&Model",
               {{cmd::Reset, "&Reset\tF12"}, {cmd::QuickEdit, "&Quick Edit...\tCntrl+F4"},
                {cmd::QuickEditScene, "Quick Edit &Scene..."}, {0, ""}, {cmd::EditModelSource, "Edit Model So&urce"},
                {cmd::ModelDesigner, "Model &Designer"}});
    AddSubmenu(menu, "&Controls",
               {{cmd::Calibrate, "C&alibrate... \tF3"}, {cmd::AdvancedConfiguration, "Advanced Configuration"},
                {cmd::OpenInterfaceConfig, "&Open Configuration..."}});
    AddSubmenu(menu, "&Graphics",
               {{cmd::Highlights, "&Highlights"}, {cmd::Reflections, "&Reflections"},
                {cmd::Transparency, "&Transparency"}, {cmd::HighDetail, "High Detail"}, {cmd::Shadows, "Shadows"},
                {0, ""}, {cmd::RenderDots, "Render Dots"}, {cmd::RenderWireframe, "Render Wireframe"},
                {cmd::RenderFlat, "Render Flat Surfaces"}, {cmd::RenderSmooth, "Render Smooth Surfaces"}});
    AddSubmenu(menu, "&Physics",
               {{cmd::HighAccuracy, "&High Accuracy"}, {cmd::MediumAccuracy, "&Medium Accuracy"},
                {cmd::LowAccuracy, "&Low Accuracy"}, {0, ""}, {cmd::Collisions, "&Collisions"}});
    AddSubmenu(menu, "&View",
               {{cmd::CycleSceneViews, "Cycle &Scene Views\tF10"}, {cmd::CycleAircraftViews, "Cycle &Aircraft Views\tF11"},
                {0, ""}, {cmd::ZoomIn, "Zoom In\tF4"}, {cmd::ZoomOut, "Zoom Out\tF5"},
                {cmd::RotateLeft, "Rotate Left\tF6"}, {cmd::RotateRight, "Rotate Right\tF7"},
                {cmd::RotateUp, "Rotate Up\tF8"}, {cmd::RotateDown, "Rotate Down\tF9"}, {0, ""},
                {cmd::AutoZoom, "&Auto Zoom"}, {cmd::ZoomWindow, "&Zoom Window"}});
    // The id decides what is issued, not the caption: the first entry sends cmd::AutoOrbit.
    AddSubmenu(menu, "&Effects", {{cmd::AutoOrbit, "&Volantis check"}, {cmd::CrashExamination, "&Crash Examination"}});
    AddSubmenu(menu, "&Help",
               {{cmd::Help, "&Help\tF1"}, {cmd::Hints, "H&ints\tCntrl+F1"}, {cmd::About, "&About..."},
                {cmd::WebPage, "&WebPage..."}});
    return menu;
}

// Reuses ids of the main menu for shared commands, though captions may differ: ChangeDevice reads
// "Change device..." here and "Change display..." there.
Menu BuildPopupMenu() {
    Menu menu;
    AddSubmenu(menu, "Popup",
               {{cmd::ToggleFrameMoving, "&Go/stop"}, {cmd::SingleStep, "&Single step"}, {0, ""},
                {cmd::About, "&About..."}, {cmd::ChangeDevice, "&Change device..."},
                {cmd::Calibrate, "C&alibrate..."}, {0, ""}, {cmd::Exit, "E&xit"}});
    return menu;
}

AcceleratorTable BuildAcceleratorTable() {
    // Modifiers are bit flags, so ctrl | shift asks for both together. A key may recur with other
    // modifiers: F2 alone is ChangeDevice and Alt+F2 is ShowControls.
    constexpr uint32_t none = ModifierNone, ctrl = ModifierControl, alt = ModifierAlt, shift = ModifierShift;
    return AcceleratorTable({
        {vk::F(1), none, cmd::Help},
        {vk::F(2), none, cmd::ChangeDevice},
        {vk::F(2), alt, cmd::ShowControls},
        {vk::F(3), none, cmd::Calibrate},
        {vk::F(3), ctrl, cmd::Chat},
        {vk::F(4), ctrl, cmd::QuickEdit},
        {vk::F(10), none, cmd::CycleSceneViews},
        {vk::F(10), ctrl, cmd::NextPlayerView},
        {vk::F(11), none, cmd::CycleAircraftViews},
        {vk::F(11), ctrl, cmd::LookAtMyModel},
        {vk::F(12), none, cmd::Reset},
        // One key for the five session events; the first entry shadows the others, so the
        // key repeats the last participant model event.
        {vk::F(7), ctrl | shift, cmd::ParticipantModel},
        {vk::F(7), ctrl | shift, cmd::ServerFull},
        {vk::F(7), ctrl | shift, cmd::LoginReply},
        {vk::F(7), ctrl | shift, cmd::ParticipantLeft},
        {vk::F(7), ctrl | shift, cmd::ChatLineReady},
        {vk::Return, alt, cmd::ToggleFullscreen},
        {'X', alt, cmd::Exit},
    });
}
