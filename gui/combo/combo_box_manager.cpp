/*
 * Keeps the rows of a combo box in items_ and answers the box's questions about them. Methods that
 * change the rows reload the list afterwards, so box and items_ agree. Texts are unique because
 * the adding and inserting methods look for the text with RowWithText first. Callers mix two
 * numberings: rows are positions in items_, while indexes skip separators and pass through
 * RowOfIndex. Notifications from the box come back as commands to the window, a bubble tip or a
 * new item.
 */
#include "gui/combo/combo_box_manager.h"

#include "core/text/utf.h"
#include "gui/combo/combo_box.h"
#include "gui/commands/command_delivery.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/main_thread.h"

const char kComboBoxSeparatorText[] = "------------------------------";

namespace {

// Separators carry no flag; the text alone marks them, so an item added with this text is treated
// as one.
bool IsSeparator(const LCocoaComboBoxItemModel& item) {
  return item.text == kComboBoxSeparatorText;
}

void CopyOut(const std::string& text, char* buffer) {
  if (buffer)
    CopyUtf8Truncated(buffer, text.c_str(), LCocoaComboBoxManager::kTextSize);
}

}  // namespace

// Uses the box at once, so it must not be null. The box gets plain pointers to the manager here;
// ownership comes separately, through setManager.
LCocoaComboBoxManager::LCocoaComboBoxManager(LCocoaComboBoxImpl* comboBox, LMacWindow* window)
    : comboBox_(comboBox), window_(window) {
  APPKIT_CHECK_MAIN_THREAD();
  items_.reserve(1);
  comboBox_->SetComboDelegate(this);
  comboBox_->SetUsesDataSource(true);
  comboBox_->SetDataSource(this);
  endEditingObserver_ = appkit::NotificationCenter::Default().AddObserver(
      appkit::kControlTextDidEndEditingNotification,
      static_cast<const appkit::TextField*>(comboBox_),
      [this](const appkit::Notification&) { handleEndEditing(); });
}

// The observer's lambda holds a plain this and must go first. The box may itself be in destruction
// when it drops its manager, so comboBox_ is not touched.
LCocoaComboBoxManager::~LCocoaComboBoxManager() {
  appkit::NotificationCenter::Default().RemoveObserver(endEditingObserver_);
}

bool LCocoaComboBoxManager::IsExtended() const {
  return comboBox_->isExtended();
}

int LCocoaComboBoxManager::RowWithText(const std::string& text) const {
  for (size_t row = 0; row < items_.size(); ++row)
    if (items_[row]->text == text)
      return static_cast<int>(row);
  return -1;
}

// With the rows A, separator, B, index 1 passes A, skips the separator and answers row 2.
int LCocoaComboBoxManager::RowOfIndex(uint32_t index) const {
  uint32_t n = 0;
  for (size_t row = 0; row < items_.size(); ++row) {
    if (IsSeparator(*items_[row]))
      continue;
    if (n++ == index)
      return static_cast<int>(row);
  }
  return -1;
}

uint32_t LCocoaComboBoxManager::Append(std::unique_ptr<LCocoaComboBoxItemModel> item) {
  items_.push_back(std::move(item));
  // Reloads after the push, so the list asks for a row count that includes the new item.
  comboBox_->ReloadData();
  return static_cast<uint32_t>(items_.size() - 1);
}

uint32_t LCocoaComboBoxManager::addItem(const char* text) {
  if (IsExtended())
    return addItem(text, 0, 0, 0);
  return addItem(text, 0);
}

// Makes a plain model even for an extended box; ImageForItemAtIndex then answers no image for that
// row.
uint32_t LCocoaComboBoxManager::addItem(const char* text, uint64_t data) {
  if (!text)
    return kComboBoxNoItem;
  if (const int row = RowWithText(text); row >= 0)
    return static_cast<uint32_t>(row);
  auto item = std::make_unique<LCocoaComboBoxItemModel>();
  item->text = text;
  item->data = data;
  return Append(std::move(item));
}

// An index past the list leaves the image empty. The image is copied into the item, so a later
// setImageList does not change rows already made.
void LCocoaComboBoxManager::setImageForItem(LCocoaComboBoxExtendedItemModel& item,
                                            uint32_t image,
                                            uint32_t selectedImage) const {
  if (image < images_.size())
    item.image = images_[image];
  if (selectedImage < images_.size())
    item.imageSelected = images_[selectedImage];
}

std::unique_ptr<LCocoaComboBoxItemModel> LCocoaComboBoxManager::MakeItem(
    const char* text,
    uint64_t data,
    uint32_t image,
    uint32_t selectedImage) const {
  std::unique_ptr<LCocoaComboBoxItemModel> item;
  if (IsExtended()) {
    auto extended = std::make_unique<LCocoaComboBoxExtendedItemModel>();
    setImageForItem(*extended, image, selectedImage);
    item = std::move(extended);
  } else {
    item = std::make_unique<LCocoaComboBoxItemModel>();
  }
  item->text = text;
  item->data = data;
  return item;
}

uint32_t LCocoaComboBoxManager::addItem(const char* text,
                                        uint64_t data,
                                        uint32_t image,
                                        uint32_t selectedImage) {
  if (!text)
    return kComboBoxNoItem;
  // The text is looked up before the image is checked, so an existing text answers its row even
  // with an image that would be refused.
  if (const int row = RowWithText(text); row >= 0)
    return static_cast<uint32_t>(row);
  if (image > 0 && !IsExtended())
    return kComboBoxNoItem;
  return Append(MakeItem(text, data, image, selectedImage));
}

uint32_t LCocoaComboBoxManager::insertItem(const char* text, int row) {
  if (!text)
    return kComboBoxNoItem;
  if (const int existing = RowWithText(text); existing >= 0)
    return static_cast<uint32_t>(existing);
  // Checked after the lookup: an existing text answers its row whatever row was asked for.
  if (row < 0)
    return kComboBoxNoItem;
  // With 3 items, row 3 or 9 both append as row 3; this path reloads the list but selects nothing.
  if (static_cast<size_t>(row) >= items_.size())
    return addItem(text);
  auto item = std::make_unique<LCocoaComboBoxItemModel>();
  item->text = text;
  items_.insert(items_.begin() + row, std::move(item));
  reloadAndSelectItem(row);
  return static_cast<uint32_t>(row);
}

uint32_t LCocoaComboBoxManager::insertItem(const char* text,
                                           int row,
                                           uint64_t data,
                                           uint32_t image,
                                           uint32_t selectedImage) {
  if (!text)
    return kComboBoxNoItem;
  if (const int existing = RowWithText(text); existing >= 0)
    return static_cast<uint32_t>(existing);
  if (row < 0 || (image > 0 && !IsExtended()))
    return kComboBoxNoItem;
  if (static_cast<size_t>(row) >= items_.size())
    return addItem(text, data, image, selectedImage);
  items_.insert(items_.begin() + row, MakeItem(text, data, image, selectedImage));
  reloadAndSelectItem(row);
  return static_cast<uint32_t>(row);
}

// The list is reloaded first so that the box knows the row before it is selected. An existing
// selection is kept, along with the text in the field.
void LCocoaComboBoxManager::reloadAndSelectItem(int row) {
  comboBox_->ReloadData();
  if (comboBox_->IndexOfSelectedItem() >= 0 || row < 0 || static_cast<size_t>(row) >= items_.size())
    return;
  comboBox_->SelectItemAtIndex(row);
  comboBox_->SetStringValue(items_[static_cast<size_t>(row)]->text);
}

void LCocoaComboBoxManager::addSeparator() {
  // addItem answers a row for a new and for an existing separator alike, so only the size tells
  // whether one was added.
  const size_t before = items_.size();
  (void)addItem(kComboBoxSeparatorText);
  // Counted only when it was added: a second separator is refused as a duplicate.
  if (items_.size() > before)
    ++separatorCount_;
}

void LCocoaComboBoxManager::deleteItemAtIndex(uint32_t index) {
  // RowOfIndex passes over separators, so none can be erased here and separatorCount_ needs no
  // change.
  const int row = RowOfIndex(index);
  if (row < 0)
    return;
  items_.erase(items_.begin() + row);
  comboBox_->ReloadData();
}

// Clears the rows and the count only; the field's text is not changed here.
void LCocoaComboBoxManager::deleteAllItems() {
  items_.clear();
  separatorCount_ = 0;
  comboBox_->ReloadData();
}

uint32_t LCocoaComboBoxManager::getItemCount() const {
  uint32_t count = 0;
  for (const auto& item : items_)
    count += IsSeparator(*item) ? 0 : 1;
  return count;
}

void LCocoaComboBoxManager::getItemText(char* buffer, uint32_t index, bool skipSeparators) const {
  if (!buffer)
    return;
  // Emptied first, so a missing item leaves an empty string and not old buffer contents.
  buffer[0] = '\0';
  // With the rows A, separator, B, index 1 gives B when separators are skipped and the separator's
  // text otherwise.
  const int row =
      skipSeparators ? RowOfIndex(index) : (index < items_.size() ? static_cast<int>(index) : -1);
  if (row >= 0)
    CopyOut(items_[static_cast<size_t>(row)]->text, buffer);
}

// Answers a row, not an index: in A, separator, B the text B gives 2, while selectItemAtIndex and
// setItemData know it as index 1.
uint32_t LCocoaComboBoxManager::getItemWithText(const char* text) const {
  const int row = text ? RowWithText(text) : -1;
  return row >= 0 ? static_cast<uint32_t>(row) : kComboBoxNoItem;
}

void LCocoaComboBoxManager::setItemData(uint64_t data, uint32_t index) {
  if (const int row = RowOfIndex(index); row >= 0)
    items_[static_cast<size_t>(row)]->data = data;
}

uint64_t LCocoaComboBoxManager::getItemDataAtIndex(uint32_t index) const {
  const int row = RowOfIndex(index);
  // A stored value of 0 looks the same as a missing item.
  return row >= 0 ? items_[static_cast<size_t>(row)]->data : 0;
}

// Only selects the row; unlike selectItemAtIndex, it does not set the field's text itself.
void LCocoaComboBoxManager::selectItemWithText(const char* text) {
  if (const int row = text ? RowWithText(text) : -1; row >= 0)
    comboBox_->SelectItemAtIndex(row);
}

void LCocoaComboBoxManager::selectItemAtIndex(uint32_t index) {
  const int row = RowOfIndex(index);
  if (row < 0)
    return;
  comboBox_->SelectItemAtIndex(row);
  comboBox_->SetStringValue(items_[static_cast<size_t>(row)]->text);
  comboBox_->ReloadData();
}

// The reverse of RowOfIndex: with A, separator, B and row 2 selected, one non-separator lies
// before it, so the index is 1. The row comes from the box and is therefore checked against items_
// first.
uint32_t LCocoaComboBoxManager::getSelecteditem() const {
  const int row = comboBox_->IndexOfSelectedItem();
  if (row < 0 || static_cast<size_t>(row) >= items_.size() ||
      IsSeparator(*items_[static_cast<size_t>(row)]))
    return kComboBoxNoItem;
  uint32_t index = 0;
  for (int r = 0; r < row; ++r)
    index += IsSeparator(*items_[static_cast<size_t>(r)]) ? 0 : 1;
  return index;
}

void LCocoaComboBoxManager::getCurrentText(char* buffer) const {
  if (!buffer)
    return;
  buffer[0] = '\0';
  CopyOut(comboBox_->StringValue(), buffer);
}

// Null clears the field. The selected row is not changed here, so a caller that wants both must
// set both.
void LCocoaComboBoxManager::setCurrentText(const char* text) {
  comboBox_->SetStringValue(text ? text : "");
}

int LCocoaComboBoxManager::NumberOfItemsInComboBox(appkit::ComboBox&) {
  return static_cast<int>(items_.size());
}

std::string LCocoaComboBoxManager::ObjectValueForItemAtIndex(appkit::ComboBox&, int index) {
  if (index < 0 || static_cast<size_t>(index) >= items_.size())
    return std::string();
  return items_[static_cast<size_t>(index)]->text;
}

std::shared_ptr<const gfx::Image> LCocoaComboBoxManager::ImageForItemAtIndex(appkit::ComboBox&,
                                                                             int index,
                                                                             bool highlighted) {
  if (!IsExtended() || index < 0 || static_cast<size_t>(index) >= items_.size())
    return nullptr;
  // Null for a plain model, which the shorter addItem and insertItem forms can put into an
  // extended box.
  LCocoaComboBoxExtendedItemModel* item = items_[static_cast<size_t>(index)]->AsExtended();
  if (!item)
    return nullptr;
  // A highlighted row without an image of its own for that state falls back to the normal one.
  return highlighted && !item->imageSelected.IsEmpty() ? item->imageSelected.image
                                                       : item->image.image;
}

// The command goes out before popupOpen_ is set. While the flag is set, the box holds back its
// end-of-edit command.
void LCocoaComboBoxManager::ComboBoxWillPopUp(appkit::ComboBox&) {
  (void)SendCommand(*comboBox_, dropdownCommand_, 0, window_);
  popupOpen_ = true;
}

void LCocoaComboBoxManager::ComboBoxWillDismiss(appkit::ComboBox&) {
  popupOpen_ = false;
}

void LCocoaComboBoxManager::ComboBoxSelectionDidChange(appkit::ComboBox&) {
  (void)SendCommand(*comboBox_, selectionChangeCommand_, 0, window_);
}

void LCocoaComboBoxManager::DidFailToValidatePartialString(appkit::TextField&,
                                                           const std::string& /*partial*/,
                                                           const std::string& error) {
  // The box's tag, set by setID, tells the tip which control it belongs to. The box hides this
  // same tip at the next text change.
  if (!error.empty() && window_)
    ShowBubbleTip(window_, &window_->bubbleTip, static_cast<int>(comboBox_->Tag()), error.c_str());
}

// Uses the one-argument addItem, so an extended box gets an extended model; a text already in the
// list adds nothing.
void LCocoaComboBoxManager::handleEndEditing() {
  const std::string text = comboBox_->StringValue();
  if (!text.empty())
    (void)addItem(text.c_str());
}
