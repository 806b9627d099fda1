/*
 * Builds, searches and changes native menus for callers that know items by a command number, which
 * is kept in the item's tag. findItems and findFirstItem walk a menu with its submenus, and many
 * other methods change what these find; methods that take an index work on the given menu alone. A
 * tag of -1 means no command, and the searches never match it. Titles set from a caller's text
 * lose their marks first. A menu can also remember its owner window, and the window and paint
 * control of the current popup are kept in two globals.
 */
#include "gui/menus/cocoa_menu_impl.h"

#include <algorithm>
#include <cstring>

#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/menus/menu_title.h"
#include "gui/modal/modal_depth.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"

namespace {

// The key of a menu's owner window.
const char kMenuOwnerKey = 0;

// The owner is reached through its view, so that a menu that outlives its window's native part
// (or the window object) finds no owner instead of a stale one.
struct MenuOwner {
  std::weak_ptr<appkit::View> view;
  // A raw pointer that may be stale. ownerWindow hands it out only after the view has confirmed
  // it.
  LMacWindow* window = nullptr;
};

// The output buffer must have room for kTitleSize bytes. A longer title is cut to kTitleSize - 1
// bytes, counted in bytes and not in characters, and the ending zero is written in every case.
void CopyTitle(const std::string& title, char* out) {
  const size_t n = std::min(title.size(), LCocoaMenuImpl::kTitleSize - 1);
  std::memcpy(out, title.data(), n);
  out[n] = '\0';
}

// The menu of the item, when it lies in the tree of `menu` (itself or one of its submenus).
bool IsInTree(const appkit::Menu* tree, const appkit::Menu* menu) {
  // Climbs from the menu through its supermenus, so a null menu gives false.
  for (const appkit::Menu* m = menu; m; m = m->Supermenu())
    if (m == tree)
      return true;
  return false;
}

// Goes depth first, testing an item before its submenu. If the first item holds a submenu with
// command 7 and the second item is itself 7, the one in the submenu comes first. The pointers
// collected are not owned and last only as long as the items do.
void Find(appkit::Menu* menu, int command, std::vector<appkit::MenuItem*>* items, bool firstOnly) {
  for (const auto& item : menu->Items()) {
    // Tested before each item, so a match found inside a submenu also ends the loops of the menus
    // above it.
    if (firstOnly && !items->empty())
      return;
    // Items that only open a submenu have the tag -1, so a search for -1 would otherwise return
    // all of them.
    if (command != -1 && !item->IsSeparatorItem() && item->Tag() == command)
      items->push_back(item.get());
    if (appkit::Menu* sub = item->GetSubmenu())
      Find(sub, command, items, firstOnly);
  }
}

// A submenu that is in a menu already is copied, as one menu can hang at one place only.
std::shared_ptr<appkit::Menu> Placeable(std::shared_ptr<appkit::Menu> subMenu) {
  // Null comes back as null. After a copy the caller's pointer still names the original, so
  // changes made through it do not reach the placed menu.
  return subMenu && subMenu->Supermenu() ? subMenu->Copy() : subMenu;
}

// Find and deleteItem pass separators over, so the tag does not make this one reachable through
// the methods built on them.
std::shared_ptr<appkit::MenuItem> MakeSeparator(int tag) {
  auto separator = appkit::MenuItem::Separator();
  separator->SetTag(tag);
  return separator;
}

// A new item in the menu of the first item with `other`, at its index plus `offset`.
appkit::MenuItem* InsertNextTo(appkit::Menu* menu,
                               int command,
                               int other,
                               const char* title,
                               int offset) {
  appkit::MenuItem* next = LCocoaMenuImpl::findFirstItem(menu, other);
  if (!next)
    return nullptr;
  // The match may lie in a submenu, so the new item goes into the match's own menu. For a match at
  // index 3, offset 0 inserts at 3 and moves the match to 4, while offset 1 inserts at 4.
  appkit::Menu* parent = next->GetMenu();
  return LCocoaMenuImpl::insertItemAtIndex(parent, command, parent->IndexOfItem(next) + offset,
                                           title);
}

// The item's title without its marks, and the letter its "&" marks as its mnemonic.
void SetTitleAndMnemonic(appkit::MenuItem& item, const char* title) {
  // Both values come from the same raw title and are set together, since an index left from the
  // old title could mark the wrong letter.
  item.SetTitle(FilterMenuTitle(title));
  item.SetMnemonicIndex(MenuTitleMnemonicIndex(title));
}

// Neither global owns its object, and nothing here resets it, so whoever sets one must set it to
// null before the object goes.
LMacWindow* g_popupWindow = nullptr;
LPaintControlCommandOperation* g_popupPaintControl = nullptr;

}  // namespace

std::shared_ptr<appkit::Menu> LCocoaMenuImpl::createMenu(const char* title, LMacWindow* window) {
  APPKIT_CHECK_MAIN_THREAD();
  auto menu = appkit::Menu::Create(FilterMenuTitle(title));
  // With automatic enabling on, AppKit decides by itself which items are enabled and would
  // override enableItem.
  menu->SetAutoenablesItems(false);
  setOwnerWindow(menu.get(), window);
  return menu;
}

std::shared_ptr<appkit::MenuItem> LCocoaMenuImpl::createItem(int command, const char* title) {
  // Any negative command is stored as -1 and the item gets no action, so a command of -5 gives the
  // tag -1. Command 0 is an ordinary command with an action.
  const bool opens = command < 0;
  auto item = appkit::MenuItem::Create(FilterMenuTitle(title));
  item->SetMnemonicIndex(MenuTitleMnemonicIndex(title));
  item->SetTag(opens ? -1 : command);
  if (!opens)
    item->SetAction([](appkit::MenuItem& chosen) { handleItemClick(chosen); });
  item->SetWorksWhenModal(!opens && worksWhenModal(command));
  return item;
}

bool LCocoaMenuImpl::worksWhenModal(int command) {
  const auto id = static_cast<uint32_t>(command);
  return id == kCommandClose || id == kCommandQuit;
}

// Matches are added behind whatever the vector already holds. A null menu or vector does nothing.
void LCocoaMenuImpl::findItems(appkit::Menu* menu,
                               int command,
                               std::vector<appkit::MenuItem*>* items) {
  if (menu && items)
    Find(menu, command, items, false);
}

appkit::MenuItem* LCocoaMenuImpl::findFirstItem(appkit::Menu* menu, int command) {
  std::vector<appkit::MenuItem*> items;
  if (menu)
    Find(menu, command, &items, true);
  return items.empty() ? nullptr : items.front();
}

LMacWindow* LCocoaMenuImpl::ownerWindow(const appkit::Menu* menu) {
  auto owner = menu ? menu->AssociatedObjectAs<MenuOwner>(&kMenuOwnerKey) : nullptr;
  if (!owner)
    return nullptr;
  std::shared_ptr<appkit::View> view = owner->view.lock();
  // A live view is not enough: it may no longer belong to the stored window, and then that pointer
  // must not be handed out.
  return view && WindowOfView(view.get()) == owner->window ? owner->window : nullptr;
}

void LCocoaMenuImpl::setOwnerWindow(appkit::Menu* menu, LMacWindow* window) {
  if (!menu)
    return;
  if (!window || !window->GetView()) {
    // Drops an owner set earlier, so the menu does not go on reporting its former window.
    menu->SetAssociatedObject(&kMenuOwnerKey, nullptr);
    return;
  }
  auto owner = std::make_shared<MenuOwner>();
  owner->view = window->GetView()->weak_from_this();
  owner->window = window;
  menu->SetAssociatedObject(&kMenuOwnerKey, owner);
}

appkit::MenuItem* LCocoaMenuImpl::addItem(appkit::Menu* menu, int command, const char* title) {
  // The item count is the index just past the last item, so this appends. With a null menu the 0
  // is not used, as insertItemAtIndex returns null first.
  return insertItemAtIndex(menu, command, menu ? menu->NumberOfItems() : 0, title);
}

appkit::MenuItem* LCocoaMenuImpl::addItem(appkit::Menu* menu,
                                          int command,
                                          const char* title,
                                          const LKey& shortcut) {
  appkit::MenuItem* item = addItem(menu, command, title);
  std::string key;
  uint64_t mask = 0;
  // A shortcut that has no key equivalent leaves the item without one, but the item is still added
  // and returned.
  if (item && getKeyEquivalentForLKey(shortcut, &key, &mask)) {
    item->SetKeyEquivalent(key);
    item->SetKeyEquivalentModifierMask(mask);
  }
  return item;
}

appkit::MenuItem* LCocoaMenuImpl::insertItemAtIndex(appkit::Menu* menu,
                                                    int command,
                                                    int index,
                                                    const char* title) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!menu)
    return nullptr;
  auto item = createItem(command, title);
  menu->InsertItem(item, index);
  // The menu now holds the item, so the returned pointer stays valid after the local reference
  // ends, until the item is removed.
  return item.get();
}

appkit::MenuItem* LCocoaMenuImpl::insertItemBeforeCommand(appkit::Menu* menu,
                                                          int command,
                                                          int beforeCommand,
                                                          const char* title) {
  return InsertNextTo(menu, command, beforeCommand, title, 0);
}

appkit::MenuItem* LCocoaMenuImpl::insertItemAfterCommand(appkit::Menu* menu,
                                                         int command,
                                                         int afterCommand,
                                                         const char* title) {
  return InsertNextTo(menu, command, afterCommand, title, 1);
}

bool LCocoaMenuImpl::removeItem(appkit::Menu* menu, int command) {
  std::vector<appkit::MenuItem*> items;
  findItems(menu, command, &items);
  for (appkit::MenuItem* item : items)
    if (appkit::Menu* parent = item->GetMenu())
      parent->RemoveItem(item);
  return !items.empty();
}

void LCocoaMenuImpl::deleteItem(appkit::Menu* menu, int command) {
  // Without the test for -1, this would remove every item that addSubmenuWithTitle has added.
  if (!menu || command == -1)
    return;
  // Counts down so that a removal does not shift the items still to be visited. Counting up over
  // commands 5, 7, 7 would remove index 1 and then step past the second 7. A removed item takes
  // its submenu with it, so only the others are searched.
  for (int i = menu->NumberOfItems() - 1; i >= 0; --i) {
    appkit::MenuItem* item = menu->ItemAtIndex(i);
    if (!item->IsSeparatorItem() && item->Tag() == command)
      menu->RemoveItemAtIndex(i);
    else if (appkit::Menu* sub = item->GetSubmenu())
      deleteItem(sub, command);
  }
}

void LCocoaMenuImpl::addSeparator(appkit::Menu* menu) {
  if (menu)
    menu->AddItem(appkit::MenuItem::Separator());
}

void LCocoaMenuImpl::insertSeparatorAtIndex(appkit::Menu* menu, int index) {
  if (menu)
    menu->InsertItem(appkit::MenuItem::Separator(), index);
}

void LCocoaMenuImpl::insertSeparatorAtIndex(appkit::Menu* menu, int index, int command) {
  if (menu)
    menu->InsertItem(MakeSeparator(command), index);
}

void LCocoaMenuImpl::insertSeparatorBeforeCommand(appkit::Menu* menu, int command) {
  // The separator goes into the found item's own menu, which may be a submenu, and takes its
  // index, moving the item down by one. Without a match nothing is added.
  if (appkit::MenuItem* before = findFirstItem(menu, command))
    before->GetMenu()->InsertItem(appkit::MenuItem::Separator(),
                                  before->GetMenu()->IndexOfItem(before));
}

void LCocoaMenuImpl::insertSeparatorBeforeCommand(appkit::Menu* menu,
                                                  int command,
                                                  int separatorCommand) {
  if (appkit::MenuItem* before = findFirstItem(menu, command))
    before->GetMenu()->InsertItem(MakeSeparator(separatorCommand),
                                  before->GetMenu()->IndexOfItem(before));
}

void LCocoaMenuImpl::addSubmenuWithTitle(appkit::Menu* menu,
                                         const char* title,
                                         std::shared_ptr<appkit::Menu> subMenu) {
  if (!menu || !subMenu)
    return;
  auto item = appkit::MenuItem::Create(FilterMenuTitle(title));
  item->SetMnemonicIndex(MenuTitleMnemonicIndex(title));
  // The tag -1 keeps the item out of searches by command; getSubmenuWithTitle can still find its
  // submenu by title.
  item->SetTag(-1);
  item->SetAction([](appkit::MenuItem& chosen) { handleItemClick(chosen); });
  item->SetSubmenu(Placeable(std::move(subMenu)));
  menu->AddItem(item);
}

void LCocoaMenuImpl::addSubmenuForCommand(appkit::Menu* menu,
                                          int command,
                                          std::shared_ptr<appkit::Menu> subMenu) {
  appkit::MenuItem* item = findFirstItem(menu, command);
  if (!item || !subMenu)
    return;
  std::shared_ptr<appkit::Menu> placed = Placeable(std::move(subMenu));
  const appkit::Menu* main = appkit::Application::Shared().MainMenu();
  // Only items in the main menu are affected by the modal count; for other menus this is 0 and
  // both loops are skipped. The depth is read once because the loops change it: at depth 2 it goes
  // down to 0 and back to 2.
  const int disabled = main && IsInTree(main, item->GetMenu()) ? ModalDepth() : 0;
  // The modal count restores the main menu's enabled state after the change: enabled as often as
  // it was disabled, the submenu set, then disabled the same number of times.
  for (int i = 0; i < disabled; ++i)
    DecreaseModalDepth();
  item->SetSubmenu(placed);
  // The item's own title is replaced by the submenu's, which is used as it stands, without
  // filtering.
  item->SetTitle(placed->Title());
  for (int i = 0; i < disabled; ++i)
    (void)IncreaseModalDepth();
}

void LCocoaMenuImpl::removeSubmenu(appkit::Menu* menu, const appkit::Menu* subMenu) {
  if (menu && subMenu)
    menu->RemoveItemAtIndex(menu->IndexOfItemWithSubmenu(subMenu));
}

void LCocoaMenuImpl::removeSubmenuWithTitle(appkit::Menu* menu, const char* title) {
  // When the title matches no item, or one without a submenu, the lookup gives null and
  // removeSubmenu does nothing.
  removeSubmenu(menu, getSubmenuWithTitle(menu, title));
}

appkit::Menu* LCocoaMenuImpl::getSubmenuAtIndex(appkit::Menu* menu, int index) {
  appkit::MenuItem* item = menu ? menu->ItemAtIndex(index) : nullptr;
  return item ? item->GetSubmenu() : nullptr;
}

appkit::Menu* LCocoaMenuImpl::getSubmenuWithTitle(appkit::Menu* menu, const char* title) {
  if (!menu)
    return nullptr;
  // Item titles are stored without marks, so the wanted title is filtered in the same way before
  // comparing. Only direct items are tried, and the first with that title decides, even if it has
  // no submenu.
  const std::string filtered = FilterMenuTitle(title);
  for (const auto& item : menu->Items())
    if (item->Title() == filtered)
      return item->GetSubmenu();
  return nullptr;
}

int LCocoaMenuImpl::getSubmenuIndex(appkit::Menu* menu, int command) {
  // Looks at direct items only. A command of -1 is turned away first, because it would match the
  // tag of an item without a command.
  return menu && command != -1 ? menu->IndexOfItemWithTag(command) : -1;
}

void LCocoaMenuImpl::setTitle(appkit::Menu* menu, const char* title) {
  if (menu)
    menu->SetTitle(FilterMenuTitle(title));
}

void LCocoaMenuImpl::getTitle(appkit::Menu* menu, char* outputTitle) {
  // A null menu writes an empty string, so the buffer is set in either case.
  CopyTitle(menu ? menu->Title() : std::string(), outputTitle);
}

int LCocoaMenuImpl::getItemCount(appkit::Menu* menu) {
  return menu ? menu->NumberOfItems() : 0;
}

void LCocoaMenuImpl::clearMenu(appkit::Menu* menu) {
  if (menu)
    menu->RemoveAllItems();
}

// Changes each match at any depth, so a command that appears in several submenus reads the same in
// all of them, while getItemTitle reads the first one.
void LCocoaMenuImpl::setItemTitle(appkit::Menu* menu, int command, const char* title) {
  std::vector<appkit::MenuItem*> items;
  findItems(menu, command, &items);
  for (appkit::MenuItem* item : items)
    SetTitleAndMnemonic(*item, title);
}

void LCocoaMenuImpl::setItemTitleAtIndex(appkit::Menu* menu, int index, const char* title) {
  if (appkit::MenuItem* item = menu ? menu->ItemAtIndex(index) : nullptr)
    SetTitleAndMnemonic(*item, title);
}

bool LCocoaMenuImpl::getItemTitle(appkit::Menu* menu, int command, char* outputTitle) {
  appkit::MenuItem* item = findFirstItem(menu, command);
  // The buffer is written even without a match; the result tells a missing item from one with an
  // empty title.
  CopyTitle(item ? item->Title() : std::string(), outputTitle);
  return item != nullptr;
}

bool LCocoaMenuImpl::getItemTitleAtIndex(appkit::Menu* menu, int index, char* outputTitle) {
  appkit::MenuItem* item = menu ? menu->ItemAtIndex(index) : nullptr;
  CopyTitle(item ? item->Title() : std::string(), outputTitle);
  return item != nullptr;
}

void LCocoaMenuImpl::setItemImage(appkit::MenuItem* item, std::shared_ptr<const gfx::Image> image) {
  if (item)
    item->SetImage(std::move(image));
}

void LCocoaMenuImpl::setItemImage(appkit::MenuItem* item,
                                  std::shared_ptr<const gfx::Image> checkedImage,
                                  std::shared_ptr<const gfx::Image> uncheckedImage) {
  if (!item)
    return;
  // The item's state, as set by checkItem, decides which of the two pictures shows.
  item->SetOnStateImage(std::move(checkedImage));
  item->SetOffStateImage(std::move(uncheckedImage));
}

void LCocoaMenuImpl::setItemImage(appkit::Menu* menu,
                                  int command,
                                  std::shared_ptr<const gfx::Image> image) {
  std::vector<appkit::MenuItem*> items;
  findItems(menu, command, &items);
  // The image is passed on without a move, as several items may match and each needs it.
  for (appkit::MenuItem* item : items)
    item->SetImage(image);
}

void LCocoaMenuImpl::setItemToolTip(appkit::Menu* menu, int command, const char* tooltipText) {
  std::vector<appkit::MenuItem*> items;
  findItems(menu, command, &items);
  for (appkit::MenuItem* item : items)
    item->SetToolTip(tooltipText ? tooltipText : "");
}

void LCocoaMenuImpl::setItemShortcut(appkit::Menu* menu, int command, const LKey& shortcut) {
  std::string key;
  uint64_t mask = 0;
  // A shortcut that cannot be converted leaves the items with the one they had.
  if (!getKeyEquivalentForLKey(shortcut, &key, &mask))
    return;
  std::vector<appkit::MenuItem*> items;
  findItems(menu, command, &items);
  for (appkit::MenuItem* item : items) {
    item->SetKeyEquivalent(key);
    item->SetKeyEquivalentModifierMask(mask);
  }
}

void LCocoaMenuImpl::enableItem(appkit::Menu* menu, int command, bool isEnabled) {
  std::vector<appkit::MenuItem*> items;
  findItems(menu, command, &items);
  for (appkit::MenuItem* item : items)
    item->SetEnabled(isEnabled);
}

void LCocoaMenuImpl::enableItems(appkit::Menu* menu, bool isEnabled) {
  if (!menu)
    return;
  // Reaches direct items only, whereas enableItem finds its command in submenus too.
  for (const auto& item : menu->Items())
    item->SetEnabled(isEnabled);
}

bool LCocoaMenuImpl::isItemEnabled(appkit::Menu* menu, int command) {
  appkit::MenuItem* item = findFirstItem(menu, command);
  // A command that is not in the menu counts as disabled.
  return item && item->IsEnabled();
}

void LCocoaMenuImpl::showItem(appkit::Menu* menu, int command, bool isVisible) {
  std::vector<appkit::MenuItem*> items;
  findItems(menu, command, &items);
  // A hidden item stays in the menu, so its index holds and searches by command still find it.
  for (appkit::MenuItem* item : items)
    item->SetHidden(!isVisible);
}

void LCocoaMenuImpl::checkItem(appkit::Menu* menu, int command, bool isEnabled) {
  // Sets the first match only, unlike enableItem and showItem, so a second item with the same
  // command keeps its state.
  if (appkit::MenuItem* item = findFirstItem(menu, command))
    item->SetState(isEnabled ? appkit::kOnState : appkit::kOffState);
}

LMacWindow* LCocoaMenuImpl::currentPopupMenuWindow() {
  return g_popupWindow;
}

void LCocoaMenuImpl::setCurrentPopupMenuWindow(LMacWindow* window) {
  g_popupWindow = window;
}

LPaintControlCommandOperation* LCocoaMenuImpl::currentPopupMenuPaintControl() {
  return g_popupPaintControl;
}

void LCocoaMenuImpl::setCurrentPopupMenuPaintControl(LPaintControlCommandOperation* control) {
  g_popupPaintControl = control;
}
