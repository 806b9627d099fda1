/*
 * Keeps one list row's cells in a map by column identifier and acts as the row's own delegate. The
 * setters go through getOrCreateItem, so storing something makes the cell. The readers go through
 * itemForColumn and give an empty value for a column without a cell, leaving the map unchanged.
 */
#include "gui/listview/list_view_row_model.h"

#include "platform/appkit/pasteboard_item.h"

const char kListViewRowPasteboardType[] = "com.orvanto.LCocoaListViewRowModel";

LCocoaListViewRowModel::LCocoaListViewRowModel(unsigned /*columnCount*/) {
  setDelegate(this);
}

LCocoaOutlineViewItemModel* LCocoaListViewRowModel::getOrCreateItem(const std::string& columnId) {
  // operator[] puts an empty entry in the map at once, so the size tested below already counts the
  // new cell: 1 for the row's first, 2 for the next.
  std::unique_ptr<LCocoaOutlineViewItemModel>& item = dictItems[columnId];
  if (!item) {
    item = std::make_unique<LCocoaOutlineViewItemModel>();
    // The first cell of a row has the row's image slot.
    item->setCanShowImage(dictItems.size() == 1);
  }
  return item.get();
}

LCocoaOutlineViewItemModel* LCocoaListViewRowModel::itemForColumn(const std::string& columnId) {
  auto found = dictItems.find(columnId);
  return found == dictItems.end() ? nullptr : found->second.get();
}

std::string LCocoaListViewRowModel::textForColumn(const std::string& columnId) {
  LCocoaOutlineViewItemModel* item = itemForColumn(columnId);
  return item ? item->text() : std::string();
}

void LCocoaListViewRowModel::setText(const char* utf8, const std::string& columnId) {
  getOrCreateItem(columnId)->setText(utf8 ? utf8 : "");
}

void LCocoaListViewRowModel::setImage(std::shared_ptr<const gfx::Image> image,
                                      const std::string& columnId) {
  LCocoaOutlineViewItemModel* item = getOrCreateItem(columnId);
  item->setImage(std::move(image));
  // A cell other than the row's first was made without an image slot, so the slot is opened here,
  // even when the image is null.
  item->setCanShowImage(true);
}

std::shared_ptr<const gfx::Image> LCocoaListViewRowModel::imageForColumn(
    const std::string& columnId) {
  LCocoaOutlineViewItemModel* item = itemForColumn(columnId);
  return item ? item->image() : nullptr;
}

void LCocoaListViewRowModel::setData(uint64_t data, const std::string& columnId) {
  getOrCreateItem(columnId)->setData(data);
}

uint64_t LCocoaListViewRowModel::dataForColumn(const std::string& columnId) {
  LCocoaOutlineViewItemModel* item = itemForColumn(columnId);
  return item ? item->data() : 0;
}

std::shared_ptr<appkit::PasteboardItem> LCocoaListViewRowModel::pasteboardWriter(
    const std::string& /*firstColumnId*/) const {
  auto item = std::make_shared<appkit::PasteboardItem>();
  item->SetString(kListViewRowPasteboardType, kListViewRowPasteboardType);
  return item;
}
