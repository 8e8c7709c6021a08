#pragma once
// The interface configuration menu list as the control channels see it.

#include "app/menu_auto_list.h"
#include "input/control_channels.h"

class InterfaceListAdapter final : public InterfaceConfigList {
public:
    explicit InterfaceListAdapter(MenuAutoList& list) : list_(list) {}
    std::string CurrentPath() const override { return list_.CurrentPath(); }
    void UsePath(const std::string& path) override { list_.UsePath(path); }

private:
    MenuAutoList& list_;
};
