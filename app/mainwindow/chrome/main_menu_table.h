#pragma once

#include <cstddef>

#include "gui/menus/menu_holder.h"

// The main window's own menus (File, Control, View, Notes, Bookmark, Settings, Tools) as a menu
// description table (LMenu::BuildFromTable). The View menu's check items carry their commands
// negated, which makes items of the positive commands without images.
extern const LMenuTableRow kMainMenuTable[];
extern const size_t kMainMenuTableRows;
