#pragma once
// The retained menu model: menus of items that the program builds, changes and asks,
// item by command id or by position, as it would a native menu; the user interface draws
// it every frame. Captions are kept as the program gives them (Windows-1252, "&" marking
// the mnemonic, "\t" before the shortcut text) and shown without the "&" marks.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Menu;

// A caption taken apart: the label without the mnemonic marks ("&&" stays as one "&")
// and the shortcut text after the first tab.
struct MenuCaption {
    std::string label;
    std::string shortcut;
};
MenuCaption ParseMenuCaption(std::string_view caption);

struct MenuItem {
    enum class Type { Command, Separator, Submenu };

    Type type = Type::Command;
    int id = 0;             // command id (separators and submenus may carry one too)
    std::string caption;    // as given
    MenuCaption text;       // parsed caption
    bool enabled = true;    // false: grayed, cannot be chosen
    bool checked = false;
    int owner = 0;          // 0 for fixed items; a list's own tag for the items it made
    std::unique_ptr<Menu> submenu;  // for Type::Submenu

    static MenuItem Command(int id, std::string_view caption, int owner = 0);
    static MenuItem Separator(int id = 0, int owner = 0);
    static MenuItem Submenu(std::string_view caption);
};

class Menu {
public:
    Menu() = default;
    Menu(Menu&&) = default;
    Menu& operator=(Menu&&) = default;

    size_t ItemCount() const { return items_.size(); }
    MenuItem* ItemAt(size_t position);
    const MenuItem* ItemAt(size_t position) const;
    // The submenu at a position, or none.
    Menu* SubmenuAt(size_t position);
    const Menu* SubmenuAt(size_t position) const;

    MenuItem& Append(MenuItem item);
    MenuItem& AppendCommand(int id, std::string_view caption);
    MenuItem& AppendSeparator();
    Menu& AppendSubmenu(std::string_view caption);
    // Inserts before the item at the position; a position past the end appends.
    MenuItem& InsertAt(size_t position, MenuItem item);
    bool RemoveAt(size_t position);

    // By command id: this menu first, then its submenus (the first item found).
    MenuItem* FindById(int id);
    const MenuItem* FindById(int id) const;
    bool RemoveById(int id);
    bool SetEnabled(int id, bool enabled);
    bool SetChecked(int id, bool checked);
    bool SetCaption(int id, std::string_view caption);
    // A command that is not in the menu counts as enabled.
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;

    // The items one owner made, in this menu only.
    size_t CountOwnedBy(int owner) const;
    size_t RemoveOwnedBy(int owner);

    // The menu's items, for drawing.
    const std::vector<MenuItem>& Items() const { return items_; }

private:
    std::vector<MenuItem> items_;
};
