#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/binding/association_keys.h"
#include "platform/appkit/pop_up_button.h"

class LGuiImage;
class LMacWindow;
class LCocoaPullDownListMenuDelegate;
struct LKey;

// The answer of the index operations for "no such item".
constexpr uint32_t kPullDownNoItem = 0xFFFFFFFF;

// On a pull-down list: the commands sent when its menu opens and when it closes (its end of
// editing sends the one under kEndEditingKey, gui/byid/command_keys.h).
extern const LAssociationKey kPullDownMenuOpenKey;
extern const LAssociationKey kPullDownMenuCloseKey;

// The drop-down choice control: a pop-up button in its pull-down form. Menu item 0 is an untitled
// title item (tag -1, made by the first addItem); every other item's tag is its item index (0, 1,
// ...), separators excepted, and each carries a 64-bit datum. The selected item carries the check
// mark. A choice in the menu sends the selection-change command to the window; the button shows
// the selected item's title. Main thread only.
class LCocoaPullDownListImpl : public appkit::PopUpButton {
 public:
  LCocoaPullDownListImpl(const gfx::Rect& frame, LMacWindow* window);
  ~LCocoaPullDownListImpl() override;
  const char* ClassName() const override { return "LCocoaPullDownListImpl"; }
  std::string InspectionText() const override { return getSelectedItemTitle(); }
  LMacWindow* llibWindow() const { return pWindow; }

  // Tag = id; the list is its own target for the choice.
  void setID(int id);
  // Kept alive by the list and made its menu's delegate.
  void setMenuDelegate(std::shared_ptr<LCocoaPullDownListMenuDelegate> delegate);
  LCocoaPullDownListMenuDelegate* menuDelegate() const { return menuDelegate_.get(); }
  uint32_t selectionChangeCommand() const { return selectionChangeCommand_; }
  void setSelectionChangeCommand(uint32_t command) { selectionChangeCommand_ = command; }

  // --- Items; the answers are item indexes, kPullDownNoItem when refused or not found.
  // Null or empty text is refused.
  uint32_t addItem(const char* text);
  uint32_t addItemWithData(const char* text, uint64_t data);
  uint32_t addItemWithImage(const char* text, const LGuiImage& image, uint64_t data);
  // The title in the named font at the system font size; the standard font stays when the named
  // font is not installed or lacks the text's first character.
  uint32_t addItemWithFont(const char* text, const char* fontName);
  // At the menu position of the item with that index (later items move up one index); appended
  // when no item has it.
  uint32_t insertItem(const char* text, uint32_t index);
  void addItemSeparator();
  // Right after the item with that index.
  void insertItemSeparatorAtIndex(uint32_t index);
  void clearSeparators();
  void deleteItemAtIndex(uint32_t index);
  // The title item too.
  void deleteAllItems();
  uint32_t findItem(const char* text) const;
  uint32_t findItemWithData(uint64_t data) const;
  void setItemData(uint64_t data, uint32_t index);
  uint64_t getItemDataAtIndex(uint32_t index) const;
  std::string getItemTitleAtIndex(uint32_t index) const;
  // The key's character through the current layout with Shift, Option, Command and Control.
  void setItemKey(const LKey& key, uint32_t index);
  uint32_t getSelectedItem() const;
  // The selected item's title, shortened with "..." to the button's width less 30 points.
  std::string getSelectedItemTitle() const;
  std::string getTruncatedItemTitle() const;
  // Items after the title item that are not separators.
  uint32_t getItemCount() const;
  void enableItemAtIndex(uint32_t index, bool enable);
  // Every menu item, the title item and separators included.
  void enableAllItems(bool enable);
  bool isItemAtIndexEnabled(uint32_t index) const;
  // -1 selects nothing.
  void selectAtIndex(int32_t index);
  // The first item with the title, else the item with index 0.
  void selectWithTitle(const char* text);
  void updateTitle();
  // The choice: the title, then the selection-change command to the window.
  void handleSelection();

  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;
  bool ResignFirstResponder() override;
  void MouseDown(const appkit::Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 protected:
  void UpdateTitle() override { updateTitle(); }

 private:
  appkit::MenuItem* ItemWithIndex(uint32_t index) const;
  int MenuPositionOf(uint32_t index) const;
  // Adds `delta` to the index of every item after the menu position that is not a separator.
  void ShiftIndexesAfter(int position, int delta);

  LMacWindow* pWindow;
  std::shared_ptr<LCocoaPullDownListMenuDelegate> menuDelegate_;
  uint32_t selectionChangeCommand_ = kPullDownNoItem;
};
