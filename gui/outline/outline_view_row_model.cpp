/*
 * Passes each question about a column on to the row's delegate and packs the answers for two uses:
 * key lookup, where the key is a column identifier, and dragging, where the text goes on the
 * pasteboard.
 */
#include "gui/outline/outline_view_row_model.h"

#include "gui/outline/outline_view_row_delegate.h"
#include "platform/appkit/pasteboard_item.h"

const char kOutlineViewRowPasteboardType[] = "org.tarvel.outline-row";

LCocoaOutlineViewItemModel* LCocoaOutlineViewRowModel::getColumnItem(
    const std::string& columnId) const {
  return _delegate ? _delegate->itemForColumn(columnId) : nullptr;
}

std::string LCocoaOutlineViewRowModel::getColumnText(const std::string& columnId) const {
  return _delegate ? _delegate->textForColumn(columnId) : std::string();
}

appkit::KeyValue LCocoaOutlineViewRowModel::ValueForKey(const std::string& key) const {
  return appkit::KeyValue{getColumnText(key), getColumnItem(key)};
}

std::shared_ptr<appkit::PasteboardItem> LCocoaOutlineViewRowModel::pasteboardWriter(
    const std::string& firstColumnId) const {
  auto item = std::make_shared<appkit::PasteboardItem>();
  // Without a delegate the item still carries the row type, with empty text.
  item->SetString(kOutlineViewRowPasteboardType, getColumnText(firstColumnId));
  return item;
}
