/*
 * Compares the main menu, the popup menu and the accelerator table with their expected contents.
 * The builders return complete structures without a window or an application, so a test just
 * builds and reads them. The menu test writes command ids as numbers, so a renumbered command
 * fails there, while the accelerator test uses the names. A shortcut in a caption is mere text:
 * the accelerator table decides whether the key does anything.
 */
#include "app/framework/command_ids.h"
#include "app/framework/main_menu.h"
#include "platform/window/key_map.h"
#include "platform/window/window_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "label|shortcut" of every item of a submenu, "-" for a separator.
std::vector<std::string> Items(const Menu& menu) {
    // Each string starts with the command id, as in "40102 Reset|F12"; an item without a shortcut
    // ends with the bar.
    std::vector<std::string> items;
    // Goes one level deep: an item that opens a submenu appears with id 0, as in "0 Reset Lists|",
    // and its own items need another call.
    for (const MenuItem& item : menu.Items()) {
        if (item.type == MenuItem::Type::Separator)
            items.push_back("-");
        else
            items.push_back(std::to_string(item.id) + " " + item.text.label + "|" + item.text.shortcut);
    }
    return items;
}

TEST(MainMenu, HoldsTheSubmenusAndCaptionsInOrder) {
    Menu menu = BuildMainMenu();
    std::vector<std::string> titles;
    // The raw captions are compared here, including the & that marks the access key.
    for (const MenuItem& item : menu.Items()) titles.push_back(item.caption);
    EXPECT_EQ(titles, (std::vector<std::string> {"&File", "&Skyfair", "&Model", "&Controls", "&Graphics", "&Physics",
                                                 "&View", "&Effects", "&Help"}));
    EXPECT_EQ(Items(*menu.SubmenuAt(0)),
              (std::vector<std::string> {"40029 Open Scene...|", "40030 Open Model...|", "40033 Reload|",
                                         "40078 Control Panel...|", "-", "40046 Record|", "40047 Stop|",
                                         "40048 Play...|", "-", "40102 Reset|F12", "-", "40002 Change display...|F2",
                                         "40028 Calibrate... |F3", "40038 Interface...|",
                                         "40049 Show Controls |Alt+F2", "-", "0 Reset Lists|", "-", "40006 Exit|"}));
    // The index counts separators too: "Reset Lists" is the seventeenth entry of the File menu.
    const MenuItem* resets = menu.SubmenuAt(0)->ItemAt(16);
    // Must hold before the next line, which dereferences the submenu pointer.
    ASSERT_EQ(resets->type, MenuItem::Type::Submenu);
    EXPECT_EQ(Items(*resets->submenu), (std::vector<std::string> {"40042 Scene List...|", "40040 Aircraft List...|",
                                                                  "40043 Controls List...|"}));
    EXPECT_EQ(Items(*menu.SubmenuAt(1)), (std::vector<std::string> {"40116 Chat|Cntrl+F3", "40032 Next View|Cntrl+F10",
                                                                    "40103 Look at My Model|Cntrl+F11"}));
    EXPECT_EQ(Items(*menu.SubmenuAt(2)),
              (std::vector<std::string> {"40102 Reset|F12", "40051 Quick Edit...|Cntrl+F4",
                                         "40077 Quick Edit Scene...|", "-", "40031 Edit Model Source|",
                                         "40100 Model Designer|"}));
    EXPECT_EQ(Items(*menu.SubmenuAt(3)), (std::vector<std::string> {"40028 Calibrate... |F3",
                                                                    "40118 Advanced Configuration|",
                                                                    "40036 Open Configuration...|"}));
    // The Graphics and View menus are checked by their number of entries, separators included, and
    // by one caption each.
    EXPECT_EQ(Items(*menu.SubmenuAt(4)).size(), 10u);
    EXPECT_EQ(menu.SubmenuAt(4)->ItemAt(3)->caption, "High Detail");
    EXPECT_EQ(Items(*menu.SubmenuAt(5)),
              (std::vector<std::string> {"40088 High Accuracy|", "40089 Medium Accuracy|", "40090 Low Accuracy|", "-",
                                         "40101 Collisions|"}));
    EXPECT_EQ(Items(*menu.SubmenuAt(6)).size(), 12u);
    // In a caption a tab divides the label from the shortcut text.
    EXPECT_EQ(menu.SubmenuAt(6)->ItemAt(5)->caption, "Rotate Left\tF6");
    EXPECT_EQ(Items(*menu.SubmenuAt(7)),
              (std::vector<std::string> {"40098 Volantis check|", "40099 Crash Examination|"}));
    EXPECT_EQ(Items(*menu.SubmenuAt(8)), (std::vector<std::string> {"40044 Help|F1", "40091 Hints|Cntrl+F1",
                                                                    "40012 About...|", "40050 WebPage...|"}));

    // The popup menu has one top entry, and what opens is that entry's submenu, so the items are
    // found at SubmenuAt(0). They use the ids of the main menu even where the captions differ:
    // 40002 is "Change device..." here and "Change display..." there.
    Menu popup = BuildPopupMenu();
    ASSERT_EQ(popup.ItemCount(), 1u);
    EXPECT_EQ(popup.ItemAt(0)->caption, "Popup");
    EXPECT_EQ(Items(*popup.SubmenuAt(0)),
              (std::vector<std::string> {"40004 Go/stop|", "40005 Single step|", "-", "40012 About...|",
                                         "40002 Change device...|", "40028 Calibrate...|", "-", "40006 Exit|"}));
}

TEST(MainMenu, AcceleratorTable) {
    AcceleratorTable table = BuildAcceleratorTable();
    struct Case {
        int key;
        uint32_t modifiers;
        int command;
    };
    const Case cases[] = {
        {vk::F(1), ModifierNone, cmd::Help},          {vk::F(2), ModifierNone, cmd::ChangeDevice},
        {vk::F(2), ModifierAlt, cmd::ShowControls},   {vk::F(3), ModifierNone, cmd::Calibrate},
        {vk::F(3), ModifierControl, cmd::Chat},       {vk::F(4), ModifierControl, cmd::QuickEdit},
        {vk::F(10), ModifierNone, cmd::CycleSceneViews}, {vk::F(10), ModifierControl, cmd::NextPlayerView},
        {vk::F(11), ModifierNone, cmd::CycleAircraftViews}, {vk::F(11), ModifierControl, cmd::LookAtMyModel},
        {vk::F(12), ModifierNone, cmd::Reset},        {vk::F(7), ModifierControl | ModifierShift, cmd::ParticipantModel},
        {vk::Return, ModifierAlt, cmd::ToggleFullscreen}, {'X', ModifierAlt, cmd::Exit},
    };
    // Key and modifiers must both match: F2 alone changes the device, while Alt+F2 shows the
    // controls.
    for (const Case& c : cases) EXPECT_EQ(table.Find(c.key, c.modifiers), c.command) << c.command;
    // The table above has 14 cases, so the total also covers the entries that it does not name.
    EXPECT_EQ(table.Entries().size(), 18u);
    // The camera keys F4 to F9 and Ctrl+F1 are no accelerators.
    for (int f = 4; f <= 9; ++f) EXPECT_FALSE(table.Find(vk::F(f), ModifierNone)) << f;
    // A key with a modifier must not fall back to the entry without one, which for F1 is Help.
    EXPECT_FALSE(table.Find(vk::F(1), ModifierControl));
}

}  // namespace
