// The main window's side of its menu bar: making it, titling the toolbar item, setting titles
// with shortcuts.

#include "app/mainwindow/chrome/main_menu_operations.h"
#include "app/mainwindow/chrome/main_window.h"

void LMainWindow::CreateMainMenu() {
  MainMenuBar::Create(this);
}

void LMainWindow::RebuildMainMenu() {
  size_t count = 0;
  const LKeyToCommandMap* keys = KeyMap(&count);
  MainMenuBar::Rebuild(this, keys, count, ToolbarVisible());
}

void LMainWindow::SetMenuCommandTitleAndShortcut(int command, const char* title) {
  size_t count = 0;
  const LKeyToCommandMap* keys = KeyMap(&count);
  MainMenuOperations::SetTitleAndShortcut(command, title, keys, count);
}

void LMainWindow::TitleToolbarCommand() {
  MainMenuOperations::SetTitle(kCommandToggleToolbar,
                               MainMenuBar::ToolbarItemTitle(ToolbarVisible()));
}
