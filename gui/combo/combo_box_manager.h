#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/combo/combo_box_item_model.h"
#include "platform/appkit/combo_box.h"
#include "platform/appkit/notification_center.h"

class LCocoaComboBoxImpl;
class LMacWindow;

// The answer of the row and index operations for "refused" or "no such item".
constexpr uint32_t kComboBoxNoItem = 0xFFFFFFFF;
// The text of a separator row: 30 hyphen-minus characters.
extern const char kComboBoxSeparatorText[];

// The items of a combo box: one item model per row of its list, in list order. It is the combo
// box's data source and delegate: it answers the list's rows, sends the drop-down command to the
// window when the list opens and the selection-change command when the selection changes, shows
// a number-only box's refusal as the window's bubble tip, and adds the text of an ended edit as an
// item. No two items hold the same text: adding an existing text answers its row. A separator is
// the item kComboBoxSeparatorText; an "index" counts the items that are not separators, a "row"
// counts every row. Held by its combo box (which it does not own); main thread only.
class LCocoaComboBoxManager : public appkit::ComboBoxDataSource, public appkit::ComboBoxDelegate {
 public:
  static constexpr size_t kTextSize = 260;

  // Becomes the box's data source and delegate and listens for the end of its edits.
  LCocoaComboBoxManager(LCocoaComboBoxImpl* comboBox, LMacWindow* window);
  ~LCocoaComboBoxManager() override;
  LCocoaComboBoxManager(const LCocoaComboBoxManager&) = delete;
  LCocoaComboBoxManager& operator=(const LCocoaComboBoxManager&) = delete;

  // --- Adding; each answers the item's row, kComboBoxNoItem when refused (a null text too).
  // An extended box adds with data 0 and no images.
  uint32_t addItem(const char* text);
  // An existing item keeps its data.
  uint32_t addItem(const char* text, uint64_t data);
  // Images by their index in the image list; an image index above 0 is refused unless the box is
  // extended.
  uint32_t addItem(const char* text, uint64_t data, uint32_t image, uint32_t selectedImage);
  // At the row (a row at or past the end appends); then reloadAndSelectItem.
  uint32_t insertItem(const char* text, int row);
  uint32_t insertItem(const char* text,
                      int row,
                      uint64_t data,
                      uint32_t image,
                      uint32_t selectedImage);
  // Reloads the list; only when nothing is selected, selects the row and shows its text.
  void reloadAndSelectItem(int row);
  void addSeparator();

  // --- Removing.
  void deleteItemAtIndex(uint32_t index);
  void deleteAllItems();

  // --- Reading.
  // The items that are not separators.
  uint32_t getItemCount() const;
  // The separators in the list.
  uint32_t separatorCount() const { return separatorCount_; }
  // The text (at most 259 bytes, cut at a character) into a buffer of kTextSize bytes; empty when
  // there is no such item. `skipSeparators`: the index counts no separators, else every row.
  void getItemText(char* buffer, uint32_t index, bool skipSeparators) const;
  // The row of the first item with exactly the text.
  uint32_t getItemWithText(const char* text) const;
  void setItemData(uint64_t data, uint32_t index);
  // 0 when there is no such item.
  uint64_t getItemDataAtIndex(uint32_t index) const;

  // --- Selection and text.
  // Nothing when no item has the text.
  void selectItemWithText(const char* text);
  // Selects the item, shows its text and reloads; nothing when there is no such item.
  void selectItemAtIndex(uint32_t index);
  // The selected item's index; kComboBoxNoItem when nothing or a separator is selected.
  uint32_t getSelecteditem() const;
  // The field's text (at most 259 bytes) into a buffer of kTextSize bytes.
  void getCurrentText(char* buffer) const;
  void setCurrentText(const char* text);

  // --- State and commands.
  bool isPopupMenuOpen() const { return popupOpen_; }
  uint32_t dropdownCommand() const { return dropdownCommand_; }
  void setDropdownCommand(uint32_t command) { dropdownCommand_ = command; }
  uint32_t selectionChangeCommand() const { return selectionChangeCommand_; }
  void setSelectionChangeCommand(uint32_t command) { selectionChangeCommand_ = command; }
  // The images of an extended box's items: image index n is the n-th image (the first is 0).
  void setImageList(std::vector<LGuiImage> images) { images_ = std::move(images); }

  // --- The box's data source and delegate.
  int NumberOfItemsInComboBox(appkit::ComboBox& comboBox) override;
  // An empty text for a row out of range.
  std::string ObjectValueForItemAtIndex(appkit::ComboBox& comboBox, int index) override;
  std::shared_ptr<const gfx::Image> ImageForItemAtIndex(appkit::ComboBox& comboBox,
                                                        int index,
                                                        bool highlighted) override;
  void ComboBoxWillPopUp(appkit::ComboBox& comboBox) override;
  void ComboBoxWillDismiss(appkit::ComboBox& comboBox) override;
  void ComboBoxSelectionDidChange(appkit::ComboBox& comboBox) override;
  void DidFailToValidatePartialString(appkit::TextField& field,
                                      const std::string& partial,
                                      const std::string& error) override;
  // The end of an edit: a text that is not empty becomes an item.
  void handleEndEditing();

 private:
  // The row of the item with the index (separators not counted); -1 when none.
  int RowOfIndex(uint32_t index) const;
  uint32_t Append(std::unique_ptr<LCocoaComboBoxItemModel> item);
  // An existing item with the text: its row; else -1.
  int RowWithText(const std::string& text) const;
  // A plain model, or for an extended box one with the images of the two indexes.
  std::unique_ptr<LCocoaComboBoxItemModel> MakeItem(const char* text,
                                                    uint64_t data,
                                                    uint32_t image,
                                                    uint32_t selectedImage) const;
  void setImageForItem(LCocoaComboBoxExtendedItemModel& item,
                       uint32_t image,
                       uint32_t selectedImage) const;
  bool IsExtended() const;

  LCocoaComboBoxImpl* comboBox_;
  LMacWindow* window_;
  std::vector<std::unique_ptr<LCocoaComboBoxItemModel>> items_;
  std::vector<LGuiImage> images_;
  uint32_t separatorCount_ = 0;
  bool popupOpen_ = false;
  uint32_t dropdownCommand_ = 0xFFFFFFFF;
  uint32_t selectionChangeCommand_ = 0;
  appkit::ObserverId endEditingObserver_ = 0;
};
