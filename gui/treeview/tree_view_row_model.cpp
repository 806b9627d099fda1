/*
 * Funnels the column-based calls of an outline view into one item. Setters and getters drop the
 * column id, so a value set under one column is read back under any other. A drag gets a
 * pasteboard item that holds just the type name, so nothing in it tells which row was dragged.
 */
#include "gui/treeview/tree_view_row_model.h"

#include "platform/appkit/pasteboard_item.h"

const char kTreeViewRowPasteboardType[] = "com.orvanto.LCocoaTreeViewRowModel";

LCocoaTreeViewRowModel::LCocoaTreeViewRowModel() {
  setDelegate(this);
  setCanHaveChildRows(true);
}

LCocoaOutlineViewItemModel* LCocoaTreeViewRowModel::itemForColumn(const std::string& /*columnId*/) {
  return &_item;
}

std::string LCocoaTreeViewRowModel::textForColumn(const std::string& /*columnId*/) {
  return _item.text();
}

void LCocoaTreeViewRowModel::setText(const char* utf8, const std::string& /*columnId*/) {
  // Null becomes empty text; building a std::string from a null pointer would be undefined.
  _item.setText(utf8 ? utf8 : "");
}

void LCocoaTreeViewRowModel::setImage(std::shared_ptr<const gfx::Image> image,
                                      const std::string& /*columnId*/) {
  _item.setImage(std::move(image));
}

void LCocoaTreeViewRowModel::setSelectedImage(std::shared_ptr<const gfx::Image> image,
                                              const std::string& /*columnId*/) {
  _item.setSelectedImage(std::move(image));
}

const std::shared_ptr<const gfx::Image>& LCocoaTreeViewRowModel::imageForColumn(
    const std::string& /*columnId*/) const {
  return _item.image();
}

void LCocoaTreeViewRowModel::setData(uint64_t data, const std::string& /*columnId*/) {
  _item.setData(data);
}

uint64_t LCocoaTreeViewRowModel::dataForColumn(const std::string& /*columnId*/) const {
  return _item.data();
}

const std::vector<std::string>& LCocoaTreeViewRowModel::writableTypesForPasteboard() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> types{kTreeViewRowPasteboardType};
  return types;
}

std::shared_ptr<appkit::PasteboardItem> LCocoaTreeViewRowModel::pasteboardWriter(
    const std::string& /*firstColumnId*/) const {
  // Each call makes a new item, with one entry whose key and value are both the type name.
  auto item = std::make_shared<appkit::PasteboardItem>();
  for (const std::string& type : writableTypesForPasteboard())
    item->SetString(type, pasteboardPropertyListForType(type));
  return item;
}
