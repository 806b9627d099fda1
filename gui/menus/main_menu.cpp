/*
 * Applies menu operations to the application's main menu, which is fetched again for every single
 * item operation, so nothing here keeps a pointer to it. Lists and ranges of commands become one
 * operation per command. The delegate works in the other direction and turns the opening of a menu
 * into a command for its window.
 */
#include "gui/menus/main_menu.h"

#include "gui/commands/command_delivery.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "platform/appkit/application.h"

namespace {

appkit::Menu* Main() {
  return appkit::Application::Shared().MainMenu();
}

}  // namespace

void MainMenuEnableCommand(int command, bool enabled) {
  LCocoaMenuImpl::enableItem(Main(), command, enabled);
}

void MainMenuEnableCommands(const int* commands, bool enabled) {
  for (const int* c = commands; c && *c != 0; ++c)
    LCocoaMenuImpl::enableItem(Main(), *c, enabled);
}

void MainMenuEnableRange(int first, int last, bool enabled) {
  for (int c = first; c <= last; ++c)
    LCocoaMenuImpl::enableItem(Main(), c, enabled);
}

void MainMenuCheckInRange(int first, int last, int chosen) {
  // The range is cleared before the choice is set: with 10, 12 and 11, items 10 to 12 go off and
  // then 11 goes on. A chosen command outside the range is still turned on.
  for (int c = first; c <= last; ++c)
    LCocoaMenuImpl::checkItem(Main(), c, false);
  LCocoaMenuImpl::checkItem(Main(), chosen, true);
}

void MainMenuSetItemTitle(int command, const char* title) {
  LCocoaMenuImpl::setItemTitle(Main(), command, title);
}

void MainMenuSetItemShortcut(int command, const LKeyToCommandMap* table, size_t count) {
  // The first entry for the command wins; a null table changes nothing.
  for (size_t i = 0; table && i < count; ++i) {
    if (table[i].command == static_cast<uint32_t>(command)) {
      LCocoaMenuImpl::setItemShortcut(Main(), command, table[i].key);
      return;
    }
  }
}

void MainMenuRemoveItem(int command) {
  (void)LCocoaMenuImpl::removeItem(Main(), command);
}

void MainMenuSetToolTip(int command, const char* text) {
  LCocoaMenuImpl::setItemToolTip(Main(), command, text);
}

void MainMenuInsertBefore(int command, int beforeCommand, const char* title) {
  LCocoaMenuImpl::insertItemBeforeCommand(Main(), command, beforeCommand, title);
}

void MainMenuInsertSeparatorBefore(int command) {
  LCocoaMenuImpl::insertSeparatorBeforeCommand(Main(), command);
}

void LMainMenuDelegate::MenuNeedsUpdate(appkit::Menu&) {
  if (llibWindow && menuOpeningCommand >= 1)
    SendCommandToWindow(llibWindow, static_cast<uint32_t>(menuOpeningCommand));
}
