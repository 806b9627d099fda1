/*
 * Runs a pull-down button whose callers address items by index while the menu also holds a title
 * item and separators. An item's index is its menu tag, not its menu position, so look-ups go
 * through MenuPositionOf and start at position 1, behind the title. Adding, inserting and deleting
 * keep the tags consecutive from 0. A choice by the user arrives as the button's action, which
 * refreshes the title and sends the selection command to the window. Data, images and key
 * equivalents are stored in the menu items themselves.
 */
#include "gui/pulldown/pull_down_list.h"

#include <algorithm>

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/images/gui_image.h"
#include "gui/keys/key.h"
#include "gui/pulldown/pull_down_menu_delegate.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/utf8.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

const LAssociationKey kPullDownMenuOpenKey{"pull-down menu open command"};
const LAssociationKey kPullDownMenuCloseKey{"pull-down menu close command"};

namespace {

// Each item's datum, stored in the item itself.
const LAssociationKey kItemDataKey{"pull-down item data"};
// The title item's tag.
constexpr int64_t kTitleItemTag = -1;
// The button's room for its title: its width less this many points.
constexpr double kTitleMargin = 30;
constexpr char kEllipsis[] = "...";

void SetData(appkit::MenuItem& item, uint64_t data) {
  // The number itself is kept as the pointer's bits and DataOf casts it back; the item takes no
  // ownership of anything it may refer to.
  item.SetAssociatedPointer(&kItemDataKey, reinterpret_cast<void*>(static_cast<uintptr_t>(data)));
}

uint64_t DataOf(const appkit::MenuItem& item) {
  return reinterpret_cast<uintptr_t>(item.AssociatedPointer(&kItemDataKey));
}

double TitleWidth(const std::string& text) {
  // The system font is used even for an item that addItemWithFont gave another font.
  return gfx::TextLayout(text, gfx::Font::SystemFont(gfx::kSystemFontSize)).Measure().width;
}

// Removes the last whole UTF-8 character.
void RemoveLastCharacter(std::string& text) {
  // Continuation bytes have the form 10xxxxxx. For the bytes C3 A9 the loop drops A9 and the step
  // after it drops the lead byte C3.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
    text.pop_back();
  if (!text.empty())
    text.pop_back();
}

// The event modifier mask of a key's modifier bits; Caps Lock is not a key-equivalent modifier.
uint64_t ModifierMaskOf(uint32_t code) {
  // Shift and Option are copied unchanged, which relies on these key bits having the same values
  // as the event mask; Command and Control are translated.
  uint64_t mask = code & (kKeyShiftBit | kKeyOptionBit);
  if (code & kKeyCommandBit)
    mask |= appkit::kCommandModifier;
  if (code & kKeyControlBit)
    mask |= appkit::kControlModifier;
  return mask;
}

}  // namespace

LCocoaPullDownListImpl::LCocoaPullDownListImpl(const gfx::Rect& frame, LMacWindow* window)
    : appkit::PopUpButton(frame, true), pWindow(window) {
  // With auto-enabling on, AppKit would decide each item's state itself and override
  // enableItemAtIndex.
  GetMenu().SetAutoenablesItems(false);
  SetFlipped(true);
}

LCocoaPullDownListImpl::~LCocoaPullDownListImpl() {
  // The menu belongs to the base class and outlives menuDelegate_, so its plain pointer to the
  // delegate is cleared first.
  GetMenu().SetDelegate(nullptr);
}

void LCocoaPullDownListImpl::setID(int id) {
  SetTag(id);
  // Target and action are set here, so a choice reaches handleSelection only once the list has its
  // id.
  SetTarget(this);
  SetAction("handleSelection:");
}

void LCocoaPullDownListImpl::setMenuDelegate(
    std::shared_ptr<LCocoaPullDownListMenuDelegate> delegate) {
  menuDelegate_ = std::move(delegate);
  // The menu gets a plain pointer; the member is what keeps the delegate alive.
  GetMenu().SetDelegate(menuDelegate_.get());
}

uint32_t LCocoaPullDownListImpl::addItem(const char* text) {
  APPKIT_CHECK_MAIN_THREAD();
  // Empty titles are refused because deleteItemAtIndex takes an empty title to mean that no real
  // item is selected.
  if (!text || !*text)
    return kPullDownNoItem;
  appkit::Menu& menu = GetMenu();
  // The first item brings the title item with it, also after deleteAllItems has emptied the menu.
  if (menu.NumberOfItems() == 0) {
    auto title = appkit::MenuItem::Create(std::string());
    title->SetTag(kTitleItemTag);
    menu.AddItem(std::move(title));
  }
  // Adding to the menu leaves the selected item selected.
  auto item = appkit::MenuItem::Create(text);
  // Counted before the item is added: with three items and a separator present, the new index is
  // 3.
  const uint32_t index = getItemCount();
  item->SetTag(index);
  menu.AddItem(std::move(item));
  return index;
}

uint32_t LCocoaPullDownListImpl::addItemWithData(const char* text, uint64_t data) {
  // When addItem refuses the text, its kPullDownNoItem finds no item here, so the failure is
  // passed on.
  appkit::MenuItem* item = ItemWithIndex(addItem(text));
  if (!item)
    return kPullDownNoItem;
  SetData(*item, data);
  return static_cast<uint32_t>(item->Tag());
}

uint32_t LCocoaPullDownListImpl::addItemWithImage(const char* text,
                                                  const LGuiImage& image,
                                                  uint64_t data) {
  appkit::MenuItem* item = ItemWithIndex(addItemWithData(text, data));
  if (!item)
    return kPullDownNoItem;
  item->SetImage(image.image);
  return static_cast<uint32_t>(item->Tag());
}

uint32_t LCocoaPullDownListImpl::addItemWithFont(const char* text, const char* fontName) {
  const uint32_t index = addItem(text);
  appkit::MenuItem* item = ItemWithIndex(index);
  gfx::Font font;
  // The name is tried as a font name first and then as a family. Without a match the item stays,
  // in the menu's usual font.
  if (!item || !fontName ||
      (!gfx::Font::FromName(fontName, gfx::kSystemFontSize, &font) &&
       !gfx::Font::FromFamily(fontName, gfx::kSystemFontSize, 0, 0, &font)))
    return index;
  // Only the first character is tested; a font that lacks it would not show the title in its own
  // letters.
  if (!font.CoversCharacter(appkit::FirstCodePoint(text)))
    return index;
  const double ascender = font.Ascender(), capHeight = font.CapHeight();
  // Capitals taller than the ascender shift the baseline down: ascender 10 and cap height 12 give
  // an offset of -2.
  item->SetAttributedTitle(text, font, capHeight > ascender ? ascender - capHeight : 0);
  return index;
}

uint32_t LCocoaPullDownListImpl::insertItem(const char* text, uint32_t index) {
  APPKIT_CHECK_MAIN_THREAD();
  const int position = MenuPositionOf(index);
  // An unknown index, such as one past the end, appends instead, and the result is then the index
  // addItem gave.
  if (position < 0)
    return addItem(text);
  if (!text || !*text)
    return kPullDownNoItem;
  // Inserting into the menu leaves the selected item selected.
  auto item = appkit::MenuItem::Create(text);
  item->SetTag(index);
  GetMenu().InsertItem(std::move(item), position);
  // Inserting at 1 among items 0, 1, 2 gives the new item tag 1 and turns the old 1 and 2 into 2
  // and 3. Without the shift two items would share tag 1.
  ShiftIndexesAfter(position, 1);
  return index;
}

void LCocoaPullDownListImpl::addItemSeparator() {
  GetMenu().AddItem(appkit::MenuItem::Separator());
}

void LCocoaPullDownListImpl::insertItemSeparatorAtIndex(uint32_t index) {
  const int position = MenuPositionOf(index);
  // The separator goes below the item with this index. It gets no index itself, so no tags change.
  if (position > 0)
    GetMenu().InsertItem(appkit::MenuItem::Separator(), position + 1);
}

void LCocoaPullDownListImpl::clearSeparators() {
  appkit::Menu& menu = GetMenu();
  // Runs backwards because a removal moves the later entries down; going forwards would skip the
  // one after it.
  for (int i = menu.NumberOfItems() - 1; i >= 0; --i)
    if (menu.ItemAtIndex(i)->IsSeparatorItem())
      menu.RemoveItemAtIndex(i);
}

void LCocoaPullDownListImpl::deleteItemAtIndex(uint32_t index) {
  APPKIT_CHECK_MAIN_THREAD();
  const int position = MenuPositionOf(index);
  if (position <= 0)
    return;
  appkit::Menu& menu = GetMenu();
  menu.RemoveItemAtIndex(position);
  // Only the title item can be left, so there is nothing to renumber or select.
  if (menu.NumberOfItems() < 2)
    return;
  // Renumbered first, so that the fall-back below finds the item now before the deleted one (or
  // the new first); another selected item stays selected.
  ShiftIndexesAfter(position - 1, -1);
  // Deleting index 2 of 0..4 turns tags 3 and 4 into 2 and 3; if the selection went with the
  // deleted item, index 1 is selected. An empty title means the selection fell on the title item.
  const appkit::MenuItem* selected = SelectedItem();
  if (!selected || selected->Title().empty())
    selectAtIndex(index > 0 ? static_cast<int32_t>(index - 1) : 0);
}

void LCocoaPullDownListImpl::deleteAllItems() {
  GetMenu().RemoveAllItems();
  // The button must not go on pointing at an item that was just removed.
  SelectItem(nullptr);
}

// The first of several equal titles wins. A null text is searched for as an empty one, which the
// title item cannot match because the loop starts behind it.
uint32_t LCocoaPullDownListImpl::findItem(const char* text) const {
  const std::string wanted = text ? text : "";
  const appkit::Menu& menu = GetMenu();
  for (int i = 1; i < menu.NumberOfItems(); ++i) {
    const appkit::MenuItem* item = menu.ItemAtIndex(i);
    if (!item->IsSeparatorItem() && item->Title() == wanted)
      return static_cast<uint32_t>(item->Tag());
  }
  return kPullDownNoItem;
}

uint32_t LCocoaPullDownListImpl::findItemWithData(uint64_t data) const {
  const appkit::Menu& menu = GetMenu();
  for (int i = 1; i < menu.NumberOfItems(); ++i) {
    const appkit::MenuItem* item = menu.ItemAtIndex(i);
    if (!item->IsSeparatorItem() && DataOf(*item) == data)
      return static_cast<uint32_t>(item->Tag());
  }
  return kPullDownNoItem;
}

void LCocoaPullDownListImpl::setItemData(uint64_t data, uint32_t index) {
  if (appkit::MenuItem* item = ItemWithIndex(index))
    SetData(*item, data);
}

uint64_t LCocoaPullDownListImpl::getItemDataAtIndex(uint32_t index) const {
  const appkit::MenuItem* item = ItemWithIndex(index);
  // A missing item gives 0, which looks the same as a stored 0.
  return item ? DataOf(*item) : 0;
}

std::string LCocoaPullDownListImpl::getItemTitleAtIndex(uint32_t index) const {
  const appkit::MenuItem* item = ItemWithIndex(index);
  return item ? item->Title() : std::string();
}

void LCocoaPullDownListImpl::setItemKey(const LKey& key, uint32_t index) {
  appkit::MenuItem* item = ItemWithIndex(index);
  if (!item)
    return;
  item->SetKeyEquivalent(appkit::EncodeUtf8(LKey::Normalize(key)));
  item->SetKeyEquivalentModifierMask(ModifierMaskOf(key.code));
}

uint32_t LCocoaPullDownListImpl::getSelectedItem() const {
  const appkit::MenuItem* item = SelectedItem();
  // If the title item is selected, its tag -1 comes out as 4294967295.
  return item ? static_cast<uint32_t>(item->Tag()) : kPullDownNoItem;
}

std::string LCocoaPullDownListImpl::getSelectedItemTitle() const {
  return getTruncatedItemTitle();
}

std::string LCocoaPullDownListImpl::getTruncatedItemTitle() const {
  const appkit::MenuItem* item = SelectedItem();
  if (!item)
    return std::string();
  const std::string& title = item->Title();
  const double room = Frame().Width() - kTitleMargin;
  // A button too narrow for any text returns the whole title rather than a bare ellipsis.
  if (room <= 0 || TitleWidth(title) <= room)
    return title;
  // Shortened a whole character at a time; an empty copy ends the loop when even the ellipsis
  // does not fit.
  std::string copy = title;
  const double ellipsis = TitleWidth(kEllipsis);
  // A width of 130 leaves room for 100; with an ellipsis 12 wide, characters are dropped until the
  // copy measures at most 88.
  while (!copy.empty() && TitleWidth(copy) + ellipsis > room)
    RemoveLastCharacter(copy);
  return copy + kEllipsis;
}

uint32_t LCocoaPullDownListImpl::getItemCount() const {
  const appkit::Menu& menu = GetMenu();
  uint32_t count = 0;
  // Counted afresh from the menu on each call, so there is no separate counter to keep in step
  // with insertions and deletions.
  for (int i = 1; i < menu.NumberOfItems(); ++i)
    count += menu.ItemAtIndex(i)->IsSeparatorItem() ? 0 : 1;
  return count;
}

void LCocoaPullDownListImpl::enableItemAtIndex(uint32_t index, bool enable) {
  if (appkit::MenuItem* item = ItemWithIndex(index))
    item->SetEnabled(enable);
}

void LCocoaPullDownListImpl::enableAllItems(bool enable) {
  // Goes over the whole menu, title item and separators included.
  for (const auto& item : GetMenu().Items())
    item->SetEnabled(enable);
}

bool LCocoaPullDownListImpl::isItemAtIndexEnabled(uint32_t index) const {
  const appkit::MenuItem* item = ItemWithIndex(index);
  return item && item->IsEnabled();
}

void LCocoaPullDownListImpl::selectAtIndex(int32_t index) {
  APPKIT_CHECK_MAIN_THREAD();
  // Index -1 clears the selection. Other negative values turn into huge indexes that match no
  // item, so the selection stays.
  appkit::MenuItem* target = index == -1 ? nullptr : ItemWithIndex(static_cast<uint32_t>(index));
  if (index != -1 && !target)
    return;  // no such item: the selection stays
  // The old mark is removed before the new one is set, so choosing the selected item again leaves
  // it marked.
  if (appkit::MenuItem* selected = SelectedItem())
    selected->SetState(appkit::kOffState);
  SelectItem(target);
  if (target)
    target->SetState(appkit::kOnState);
}

void LCocoaPullDownListImpl::selectWithTitle(const char* text) {
  const uint32_t found = findItem(text);
  // Unlike selectAtIndex, a title that is not found selects index 0; in a list without items the
  // target is null and the selection is cleared.
  appkit::MenuItem* target = ItemWithIndex(found == kPullDownNoItem ? 0 : found);
  if (appkit::MenuItem* selected = SelectedItem())
    selected->SetState(appkit::kOffState);
  SelectItem(target);
  if (target)
    target->SetState(appkit::kOnState);
}

void LCocoaPullDownListImpl::updateTitle() {
  SetTitle(TitleOfSelectedItem());
}

void LCocoaPullDownListImpl::handleSelection() {
  // The title is brought up to date first, so the command's receiver already sees the new choice
  // on the button.
  updateTitle();
  SendCommand(*this, selectionChangeCommand_, 0, pWindow);
}

bool LCocoaPullDownListImpl::RespondsToAction(std::string_view action) const {
  // The name must match the one set in setID and tested in PerformAction; a change to one needs a
  // change to all three.
  return action == "handleSelection:" || appkit::PopUpButton::RespondsToAction(action);
}

void LCocoaPullDownListImpl::PerformAction(std::string_view action, appkit::Responder* sender) {
  if (action == "handleSelection:")
    handleSelection();
  else
    appkit::PopUpButton::PerformAction(action, sender);
}

bool LCocoaPullDownListImpl::ResignFirstResponder() {
  // Sent before the base class gives up the focus, so the receiver runs while this list has not
  // yet resigned.
  SendCommandWithKey(*this, &kEndEditingKey, pWindow);
  return appkit::PopUpButton::ResignFirstResponder();
}

void LCocoaPullDownListImpl::MouseDown(const appkit::Event& event) {
  // Comes before the base class handles the click, so an edit control gives up the focus before
  // the menu is dealt with.
  LoseEditControlFocus(*this);
  appkit::PopUpButton::MouseDown(event);
}

void LCocoaPullDownListImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty())
    return;
  appkit::PopUpButton::DrawRect(canvas, dirtyRect);
}

appkit::MenuItem* LCocoaPullDownListImpl::ItemWithIndex(uint32_t index) const {
  const int position = MenuPositionOf(index);
  return position < 0 ? nullptr : GetMenu().ItemAtIndex(position);
}

// Gives -1 or a position of at least 1, never 0, so callers may test for < 0 or <= 0 alike. With
// title, A, separator and B in the menu, index 1 is at position 3.
int LCocoaPullDownListImpl::MenuPositionOf(uint32_t index) const {
  if (index == kPullDownNoItem)
    return -1;
  const appkit::Menu& menu = GetMenu();
  for (int i = 1; i < menu.NumberOfItems(); ++i) {
    const appkit::MenuItem* item = menu.ItemAtIndex(i);
    if (!item->IsSeparatorItem() && item->Tag() == static_cast<int64_t>(index))
      return i;
  }
  return -1;
}

void LCocoaPullDownListImpl::ShiftIndexesAfter(int position, int delta) {
  const appkit::Menu& menu = GetMenu();
  // The entry at `position` keeps its tag: after an insertion that is the new item, after a
  // deletion the one before the gap. Separators are passed over, as they carry no index.
  for (int i = position + 1; i < menu.NumberOfItems(); ++i) {
    appkit::MenuItem* item = menu.ItemAtIndex(i);
    if (!item->IsSeparatorItem())
      item->SetTag(item->Tag() + delta);
  }
}
