#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/keys/key.h"

namespace appkit {
class Menu;
class MenuItem;
}  // namespace appkit
namespace gfx {
class Image;
}
class LMacWindow;

// The command operation of a paint control: how a pop-up menu opened by a paint control hands it
// the chosen command (the paint control implements it).
class LPaintControlCommandOperation {
 public:
  virtual void OnPaintControlCommand(uint32_t command, uint32_t extraDetail) = 0;

 protected:
  ~LPaintControlCommandOperation() = default;
};

// The toolkit's menu work: class operations on the menu they are given. Items carry their command
// as tag (-1 for items that open a submenu and for commands below 0); choosing one runs
// handleItemClick, which turns it into a window command; while a modal window runs, only the
// items of worksWhenModal answer their keys. Titles pass FilterMenuTitle. "By command" means every
// item with that tag in the menu and all its submenus (findItems, depth first); "first" stops at
// the first match; command -1 never matches. Main thread only.
class LCocoaMenuImpl {
 public:
  // 260-byte title outputs.
  static constexpr size_t kTitleSize = 260;

  // A new menu with the filtered title, automatic enabling off; the window (when it has a view)
  // is stored as its owner.
  static std::shared_ptr<appkit::Menu> createMenu(const char* title, LMacWindow* window);
  static std::shared_ptr<appkit::MenuItem> createItem(int command, const char* title);
  static void findItems(appkit::Menu* menu, int command, std::vector<appkit::MenuItem*>* items);
  static appkit::MenuItem* findFirstItem(appkit::Menu* menu, int command);
  // The window stored as owner of the menu; null when none or when it was destroyed since.
  static LMacWindow* ownerWindow(const appkit::Menu* menu);
  static void setOwnerWindow(appkit::Menu* menu, LMacWindow* window);

  static appkit::MenuItem* addItem(appkit::Menu* menu, int command, const char* title);
  static appkit::MenuItem* addItem(appkit::Menu* menu,
                                   int command,
                                   const char* title,
                                   const LKey& shortcut);
  static appkit::MenuItem* insertItemAtIndex(appkit::Menu* menu,
                                             int command,
                                             int index,
                                             const char* title);
  // In the menu of the first item with `beforeCommand`, at its index; nothing when absent.
  static appkit::MenuItem* insertItemBeforeCommand(appkit::Menu* menu,
                                                   int command,
                                                   int beforeCommand,
                                                   const char* title);
  static appkit::MenuItem* insertItemAfterCommand(appkit::Menu* menu,
                                                  int command,
                                                  int afterCommand,
                                                  const char* title);
  // Removes every matching item from its own menu; true when any was found.
  static bool removeItem(appkit::Menu* menu, int command);
  // Removes the matching items of this menu; searches submenus only under items that do not match.
  static void deleteItem(appkit::Menu* menu, int command);
  static void addSeparator(appkit::Menu* menu);
  static void insertSeparatorAtIndex(appkit::Menu* menu, int index);
  static void insertSeparatorAtIndex(appkit::Menu* menu, int index, int command);
  static void insertSeparatorBeforeCommand(appkit::Menu* menu, int command);
  static void insertSeparatorBeforeCommand(appkit::Menu* menu, int command, int separatorCommand);
  // Appends an item holding the submenu (a submenu that is in another menu already is copied).
  static void addSubmenuWithTitle(appkit::Menu* menu,
                                  const char* title,
                                  std::shared_ptr<appkit::Menu> subMenu);
  // Gives the first item with the command this submenu (copied when it is in a menu) and its
  // title. In the main menu while it is disabled by modal runs, the main menu is enabled as often
  // as it was disabled around the change and disabled again the same number of times.
  static void addSubmenuForCommand(appkit::Menu* menu,
                                   int command,
                                   std::shared_ptr<appkit::Menu> subMenu);
  static void removeSubmenu(appkit::Menu* menu, const appkit::Menu* subMenu);
  static void removeSubmenuWithTitle(appkit::Menu* menu, const char* title);
  static appkit::Menu* getSubmenuAtIndex(appkit::Menu* menu, int index);
  // The submenu of the first direct item whose title equals the filtered title.
  static appkit::Menu* getSubmenuWithTitle(appkit::Menu* menu, const char* title);
  static int getSubmenuIndex(appkit::Menu* menu, int command);
  static void setTitle(appkit::Menu* menu, const char* title);
  // `outputTitle` holds kTitleSize bytes; empty when the menu has no title.
  static void getTitle(appkit::Menu* menu, char* outputTitle);
  static int getItemCount(appkit::Menu* menu);
  static void clearMenu(appkit::Menu* menu);
  static void setItemTitle(appkit::Menu* menu, int command, const char* title);
  static void setItemTitleAtIndex(appkit::Menu* menu, int index, const char* title);
  // False (and an empty title) when there is no such item.
  static bool getItemTitle(appkit::Menu* menu, int command, char* outputTitle);
  static bool getItemTitleAtIndex(appkit::Menu* menu, int index, char* outputTitle);
  static void setItemImage(appkit::MenuItem* item, std::shared_ptr<const gfx::Image> image);
  static void setItemImage(appkit::MenuItem* item,
                           std::shared_ptr<const gfx::Image> checkedImage,
                           std::shared_ptr<const gfx::Image> uncheckedImage);
  static void setItemImage(appkit::Menu* menu,
                           int command,
                           std::shared_ptr<const gfx::Image> image);
  static void setItemToolTip(appkit::Menu* menu, int command, const char* tooltipText);
  static void setItemShortcut(appkit::Menu* menu, int command, const LKey& shortcut);
  // The key equivalent (one character, UTF-8) and modifier mask (event modifier flags) for a key;
  // false for a virtual key without a key equivalent.
  static bool getKeyEquivalentForLKey(const LKey& key, std::string* keyEquivalent, uint64_t* mask);
  // The key code of an item's key equivalent as a key event of it reads (KeyOfEvent): the
  // inverse of getKeyEquivalentForLKey; 0 for an item without one.
  static uint32_t keyCodeOfKeyEquivalent(const appkit::MenuItem& item);
  // The key codes of every item's key equivalent in the menu and its submenus, appended.
  static void collectKeyEquivalents(const appkit::Menu* menu, std::vector<uint32_t>* keys);
  static void enableItem(appkit::Menu* menu, int command, bool isEnabled);
  // Every direct item.
  static void enableItems(appkit::Menu* menu, bool isEnabled);
  static bool isItemEnabled(appkit::Menu* menu, int command);
  static void showItem(appkit::Menu* menu, int command, bool isVisible);
  // The state (on or off) of the first item with the command.
  static void checkItem(appkit::Menu* menu, int command, bool isEnabled);
  // A chosen item (from the menu bar, a pop-up or a key equivalent) becomes a window command.
  static void handleItemClick(appkit::MenuItem& item);
  // Whether an item with the command answers while a modal window runs. Only Close Window (which
  // closes the window the key was typed in) and Quit (which asks the modal window first) do: every
  // other command acts on the window that owns the menu, which lies behind the modal one, and
  // its key goes to the modal window's own controls instead.
  static bool worksWhenModal(int command);

  // The pop-up state: the window and the paint control that a pop-up menu now open was opened
  // for (null when none).
  static LMacWindow* currentPopupMenuWindow();
  static void setCurrentPopupMenuWindow(LMacWindow* window);
  static LPaintControlCommandOperation* currentPopupMenuPaintControl();
  static void setCurrentPopupMenuPaintControl(LPaintControlCommandOperation* control);
};
