/*
 * Changes the items of the process-wide main menu by command number and holds no state of its own.
 * Some methods forward to the MainMenu... functions, which are given no bar. The others fetch the
 * bar through Bar() and hand it to LCocoaMenuImpl. Because Bar() asks the application on every
 * call, a bar replaced by MainMenuBar::Create is picked up without further work here.
 */
#include "app/mainwindow/chrome/main_menu_operations.h"

#include <vector>

#include "gui/keys/key_to_command_map.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/menus/main_menu.h"
#include "platform/appkit/application.h"
#include "platform/appkit/control_state.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu_item.h"

namespace {

appkit::Menu* Bar() {
  APPKIT_CHECK_MAIN_THREAD();
  return appkit::Application::Shared().MainMenu();
}

}  // namespace

void MainMenuOperations::EnableCommand(int command, bool enabled) {
  MainMenuEnableCommand(command, enabled);
}

void MainMenuOperations::EnableCommands(const int* commands, bool enabled) {
  MainMenuEnableCommands(commands, enabled);
}

void MainMenuOperations::EnableRange(int first, int last, bool enabled) {
  MainMenuEnableRange(first, last, enabled);
}

void MainMenuOperations::CheckCommand(int command, bool checked) {
  LCocoaMenuImpl::checkItem(Bar(), command, checked);
}

void MainMenuOperations::CheckInRange(int first, int last, int checked) {
  MainMenuCheckInRange(first, last, checked);
}

// Gathers the matches before changing them, so an item in a second menu gets the mark too, where
// CheckCommand stops at the first. Without a match the list stays empty and the loop does nothing.
void MainMenuOperations::CheckCommandInSubmenus(int command, bool checked) {
  std::vector<appkit::MenuItem*> items;
  LCocoaMenuImpl::findItems(Bar(), command, &items);
  for (appkit::MenuItem* item : items)
    item->SetState(checked ? appkit::kOnState : appkit::kOffState);
}

void MainMenuOperations::SetTitle(int command, const char* title) {
  MainMenuSetItemTitle(command, title);
}

void MainMenuOperations::SetTitleAndShortcut(int command,
                                             const char* title,
                                             const LKeyToCommandMap* keys,
                                             size_t keyCount) {
  // The title changes even when `keys` has no entry for the command; only the shortcut depends on
  // the map.
  MainMenuSetItemTitle(command, title);
  MainMenuSetItemShortcut(command, keys, keyCount);
}

void MainMenuOperations::SetToolTip(int command, const char* text) {
  MainMenuSetToolTip(command, text);
}

void MainMenuOperations::Remove(int command) {
  MainMenuRemoveItem(command);
}

void MainMenuOperations::InsertBefore(int command, int beforeCommand, const char* title) {
  MainMenuInsertBefore(command, beforeCommand, title);
}

void MainMenuOperations::InsertAfter(int command, int afterCommand, const char* title) {
  LCocoaMenuImpl::insertItemAfterCommand(Bar(), command, afterCommand, title);
}

void MainMenuOperations::InsertSeparatorBefore(int beforeCommand) {
  MainMenuInsertSeparatorBefore(beforeCommand);
}

void MainMenuOperations::InsertSeparatorBefore(int beforeCommand, int separatorCommand) {
  // The separator can be found by `separatorCommand` afterwards: with 1064 and 1201 it stands
  // before "Jump to time..." and carries the tag 1201.
  LCocoaMenuImpl::insertSeparatorBeforeCommand(Bar(), beforeCommand, separatorCommand);
}

bool MainMenuOperations::IsEnabled(int command) {
  return LCocoaMenuImpl::isItemEnabled(Bar(), command);
}
