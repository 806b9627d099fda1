/*
 * Builds and changes menus through a holder that shares ownership of its menu, passing the work on
 * to the toolkit's menu operations. An item's shortcut comes from an explicit key, the user's hot
 * key or an accelerator table, depending on the method. Whole trees are built from flat rows with
 * a stack of open submenus, where each row acts on the innermost one. Create must run before items
 * are added, since the other methods work on the menu it stores.
 */
#include "gui/menus/menu_holder.h"

#include <cstring>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/images/resource_image.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/menus/menu_title.h"
#include "gui/window/window.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"

namespace {

// The first accelerator-table entry for the command; null when none.
const LKeyToCommandMap* EntryFor(const LKeyToCommandMap* table, size_t count, int command) {
  // A null table counts as empty; among several entries for one command the first gives the
  // shortcut.
  for (size_t i = 0; table && i < count; ++i)
    if (table[i].command == static_cast<uint32_t>(command))
      return &table[i];
  return nullptr;
}

bool HotKeysEnabled() {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Hotkey", "Enabled", "1", value);
  // Hot keys are on by default, and only the exact value "0" turns them off; "00" would leave them
  // on.
  return std::strcmp(value, "0") != 0;
}

}  // namespace

void LMenu::Create(LWindow* owner, const char* title) {
  window = owner;
  menu = LCocoaMenuImpl::createMenu(title, owner);
}

void LMenu::Release() {
  // Drops only this holder's share: a menu that is also attached elsewhere lives on. The window
  // and the accelerator table stay set.
  menu.reset();
}

void LMenu::AddItemWithShortcut(int command, const char* title, uint32_t key) {
  if (key == 0) {
    LCocoaMenuImpl::addItem(menu.get(), command, title);
    return;
  }
  LKey shortcut;
  shortcut.Set(key, false);
  LCocoaMenuImpl::addItem(menu.get(), command, title, shortcut);
}

void LMenu::AddItem(int command, const char* title) {
  if (const LKeyToCommandMap* entry = EntryFor(keys, keyCount, command))
    LCocoaMenuImpl::addItem(menu.get(), command, title, entry->key);
  else
    LCocoaMenuImpl::addItem(menu.get(), command, title);
}

void LMenu::AddSeparator() {
  LCocoaMenuImpl::addSeparator(menu.get());
}

void LMenu::AddSubmenu(const LMenu& submenu, const char* title) {
  LCocoaMenuImpl::addSubmenuWithTitle(menu.get(), title, submenu.menu);
}

void LMenu::CheckItemSimple(int command, bool state) {
  LCocoaMenuImpl::checkItem(menu.get(), command, state);
}

void LMenu::CheckItemOn(int command) {
  LCocoaMenuImpl::checkItem(menu.get(), command, true);
}

void LMenu::EnableItem(int command, bool enabled) {
  LCocoaMenuImpl::enableItem(menu.get(), command, enabled);
}

void LMenu::EnableCommands(const int* commands, bool enabled) {
  for (const int* c = commands; c && *c != 0; ++c)
    LCocoaMenuImpl::enableItem(menu.get(), *c, enabled);
}

// One pass sets every state, so with 20, 22 and 21 only 21 ends up on. A selected command outside
// the range leaves the whole range off and is not itself turned on.
void LMenu::CheckRadioRange(int first, int last, int selected) {
  for (int c = first; c <= last; ++c)
    LCocoaMenuImpl::checkItem(menu.get(), c, c == selected);
}

void LMenu::MergeSubmenu(const LMenu& other, const char* title, bool replace) {
  if (!menu || !other.menu)
    return;
  if (replace) {
    // The old submenu's items must be copied before it is removed, because this plain pointer does
    // not keep it alive. The copies land after the items `other` already has. Without `replace`,
    // an existing submenu of the same title stays beside the new one.
    if (appkit::Menu* old = LCocoaMenuImpl::getSubmenuWithTitle(menu.get(), title)) {
      for (const auto& item : old->Items())
        other.menu->AddItem(item->Copy());
      LCocoaMenuImpl::removeSubmenu(menu.get(), old);
    }
  }
  LCocoaMenuImpl::addSubmenuWithTitle(menu.get(), title, other.menu);
}

appkit::Menu* LMenu::FindHelpMenu(const char* title) const {
  appkit::Application& app = appkit::Application::Shared();
  // Stored titles have passed the filter, so the comparisons need the filtered form. The last
  // lookup filters for itself and therefore gets the raw title.
  const std::string filtered = FilterMenuTitle(title);
  if (filtered == "Help" && menu.get() == app.MainMenu() && app.HelpMenu())
    return app.HelpMenu();
  if (menu && menu->Title() == filtered)
    return menu.get();
  return LCocoaMenuImpl::getSubmenuWithTitle(menu.get(), title);
}

void LMenu::AddTableItem(LWindow* owner,
                         appkit::Menu* into,
                         int command,
                         const char* title,
                         const LKeyToCommandMap* table,
                         size_t tableCount,
                         int imageId) {
  // The user's hot key comes before the table's shortcut. A lookup result of 0 or less means there
  // is none, and the search goes on in the table.
  if (owner && HotKeysEnabled()) {
    // The window's hot-key lookup answers the user's hot key for the command.
    const int hotKey = owner->TranslateHotKey(static_cast<uint32_t>(command), 0);
    if (hotKey > 0) {
      LKey key;
      key.Set(static_cast<uint32_t>(hotKey), false);
      LCocoaMenuImpl::addItem(into, command, title, key);
      return;
    }
  }
  if (const LKeyToCommandMap* entry = EntryFor(table, tableCount, command)) {
    LCocoaMenuImpl::addItem(into, command, title, entry->key);
    return;
  }
  // Only an item without a shortcut reaches this point, so a row's image is ignored when either
  // source gave a key.
  appkit::MenuItem* item = LCocoaMenuImpl::addItem(into, command, title);
  if (item && imageId >= 1)
    LCocoaMenuImpl::setItemImage(item, LoadResourceImageId(imageId));
}

void LMenu::BuildFromTable(LWindow* owner,
                           const LMenuTableRow* rows,
                           size_t count,
                           const LKeyToCommandMap* table,
                           size_t tableCount) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!menu || !rows)
    return;
  // The menus being filled, outermost first.
  std::vector<std::shared_ptr<appkit::Menu>> open{menu};
  // For example, the rows -1 "File", 5 "Open", -1 without title and 0 without title create File,
  // put item 5 in it, close it and add a separator to the outer menu.
  for (size_t i = 0; i < count; ++i) {
    const LMenuTableRow& row = rows[i];
    appkit::Menu* current = open.back().get();
    if (row.command >= 1 && row.title) {
      AddTableItem(owner, current, row.command, row.title, table, tableCount, row.imageId);
    } else if (row.command < -1 && row.title) {
      // The sign only marks the row as having no image: -40 adds command 40.
      AddTableItem(owner, current, -row.command, row.title, table, tableCount, 0);
    } else if (row.command == -1 && row.title) {
      // Only submenus directly under the holder's menu replace an earlier one; deeper ones are
      // simply appended.
      if (open.size() == 1) {
        // A top-level menu built again replaces the old one.
        LMenu parent{open.back(), window, keys, keyCount};
        // The search can return the menu being filled, when its own title equals the row's. The
        // comparison with `current` keeps it from being treated as its own submenu.
        if (appkit::Menu* existing = parent.FindHelpMenu(row.title);
            existing && existing != current)
          LCocoaMenuImpl::removeSubmenu(current, existing);
      }
      std::shared_ptr<appkit::Menu> submenu = LCocoaMenuImpl::createMenu(row.title, owner);
      // The new submenu is attached while it is in no other menu, so it is used itself and not
      // copied. The rows that follow therefore fill the attached menu, and one left open at the
      // end of the table is still in place.
      LCocoaMenuImpl::addSubmenuWithTitle(current, row.title, submenu);
      open.push_back(submenu);
    } else if (row.command == -1 && !row.title) {
      // The outermost menu is never popped, so surplus end rows do nothing and `open.back()` stays
      // valid.
      if (open.size() > 1)
        open.pop_back();
    } else if (row.command == 0 && !row.title) {
      LCocoaMenuImpl::addSeparator(current);
    }
  }
}
