#pragma once
// The main window's menus and accelerators as data: the main menu (its submenus File,
// Skyfair, Model, Controls, Graphics, Physics, View, Effects, Help), the popup menu (one
// submenu "Popup") and the accelerator table.

#include "platform/ui/accelerators.h"
#include "platform/ui/menu_model.h"

Menu BuildMainMenu();
Menu BuildPopupMenu();
AcceleratorTable BuildAcceleratorTable();
