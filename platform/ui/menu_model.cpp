/*
 * Builds and edits a tree of menus: a menu keeps its items by value in a vector, and a submenu
 * item owns a further menu through a pointer. Changes by id go down the tree, the setters by way
 * of FindById, while work by position or owner stays within one menu. Adding or removing items may
 * move the others of that menu, so item pointers and references are for use at once, not for
 * keeping.
 */
#include "platform/ui/menu_model.h"

#include <algorithm>

// The split at the first tab comes before the marks are read, so an "&" in the shortcut text is
// kept. Without a tab, substr takes the whole caption. "&Save && Exit\tCtrl+S" gives the label
// "Save & Exit" and the shortcut "Ctrl+S"; a lone "&" at the end is dropped.
MenuCaption ParseMenuCaption(std::string_view caption) {
    MenuCaption result;
    size_t tab = caption.find('\t');
    std::string_view label = caption.substr(0, tab);
    if (tab != std::string_view::npos) result.shortcut = std::string(caption.substr(tab + 1));
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&') {
            if (i + 1 < label.size() && label[i + 1] == '&') {
                result.label += '&';
                // Both marks of the pair are used up here, so "&&&A" gives "&A".
                ++i;
            }
            continue;
        }
        result.label += label[i];
    }
    return result;
}

MenuItem MenuItem::Command(int id, std::string_view caption, int owner) {
    MenuItem item;
    item.type = Type::Command;
    item.id = id;
    item.caption = std::string(caption);
    item.text = ParseMenuCaption(caption);
    item.owner = owner;
    return item;
}

MenuItem MenuItem::Separator(int id, int owner) {
    MenuItem item;
    item.type = Type::Separator;
    item.id = id;
    item.owner = owner;
    return item;
}

// The menu is made at once, because AppendSubmenu and the drawing of the menus follow the pointer
// without a check.
MenuItem MenuItem::Submenu(std::string_view caption) {
    MenuItem item;
    item.type = Type::Submenu;
    item.caption = std::string(caption);
    item.text = ParseMenuCaption(caption);
    item.submenu = std::make_unique<Menu>();
    return item;
}

MenuItem* Menu::ItemAt(size_t position) { return position < items_.size() ? &items_[position] : nullptr; }

const MenuItem* Menu::ItemAt(size_t position) const {
    return position < items_.size() ? &items_[position] : nullptr;
}

Menu* Menu::SubmenuAt(size_t position) {
    MenuItem* item = ItemAt(position);
    return item ? item->submenu.get() : nullptr;
}

const Menu* Menu::SubmenuAt(size_t position) const {
    const MenuItem* item = ItemAt(position);
    return item ? item->submenu.get() : nullptr;
}

MenuItem& Menu::Append(MenuItem item) {
    items_.push_back(std::move(item));
    return items_.back();
}

MenuItem& Menu::AppendCommand(int id, std::string_view caption) { return Append(MenuItem::Command(id, caption)); }

MenuItem& Menu::AppendSeparator() { return Append(MenuItem::Separator()); }

// The returned menu lives on the heap behind the item's pointer, so this reference stays good when
// items_ grows and the item itself moves.
Menu& Menu::AppendSubmenu(std::string_view caption) { return *Append(MenuItem::Submenu(caption)).submenu; }

MenuItem& Menu::InsertAt(size_t position, MenuItem item) {
    if (position >= items_.size()) return Append(std::move(item));
    return *items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

bool Menu::RemoveAt(size_t position) {
    if (position >= items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

MenuItem* Menu::FindById(int id) {
    // The search is the const one; the cast only takes off the const added here.
    return const_cast<MenuItem*>(static_cast<const Menu*>(this)->FindById(id));
}

const MenuItem* Menu::FindById(int id) const {
    // Two passes, so an item of this menu wins over one with the same id in a submenu, even if the
    // submenu stands first. A submenu item is not found by its own id, but a separator is.
    for (const MenuItem& item : items_)
        if (item.type != MenuItem::Type::Submenu && item.id == id) return &item;
    for (const MenuItem& item : items_)
        if (item.submenu)
            if (const MenuItem* found = item.submenu->FindById(id)) return found;
    return nullptr;
}

bool Menu::RemoveById(int id) {
    // Takes out one item, the one FindById would give, and returns at once, as the erase shifts
    // the positions after it.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].type != MenuItem::Type::Submenu && items_[i].id == id) return RemoveAt(i);
    for (MenuItem& item : items_)
        if (item.submenu && item.submenu->RemoveById(id)) return true;
    return false;
}

bool Menu::SetEnabled(int id, bool enabled) {
    MenuItem* item = FindById(id);
    if (!item) return false;
    item->enabled = enabled;
    return true;
}

bool Menu::SetChecked(int id, bool checked) {
    MenuItem* item = FindById(id);
    if (!item) return false;
    item->checked = checked;
    return true;
}

bool Menu::SetCaption(int id, std::string_view caption) {
    MenuItem* item = FindById(id);
    if (!item) return false;
    // Both forms change together: the menus are drawn from text, not from caption.
    item->caption = std::string(caption);
    item->text = ParseMenuCaption(caption);
    return true;
}

bool Menu::IsEnabled(int id) const {
    const MenuItem* item = FindById(id);
    return !item || item->enabled;
}

bool Menu::IsChecked(int id) const {
    const MenuItem* item = FindById(id);
    return item && item->checked;
}

size_t Menu::CountOwnedBy(int owner) const {
    return static_cast<size_t>(std::count_if(items_.begin(), items_.end(),
                                             [owner](const MenuItem& item) { return item.owner == owner; }));
}

size_t Menu::RemoveOwnedBy(int owner) {
    size_t before = items_.size();
    // Fixed items have owner 0, so passing 0 removes them too. An erased submenu item takes its
    // whole menu with it.
    std::erase_if(items_, [owner](const MenuItem& item) { return item.owner == owner; });
    return before - items_.size();
}
