#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gui/outline/outline_view_item_model.h"
#include "gui/outline/outline_view_row_delegate.h"
#include "gui/outline/outline_view_row_model.h"

// The pasteboard type a dragged list row writes (its only content: the receiver learns which
// rows were dragged from the list's drag handler).
extern const char kListViewRowPasteboardType[];

// One row of a list view: its cells by column identifier, made when something is first stored in
// them and never removed. The first cell made in a row may show an image. The row is its own row
// delegate. It owns its cells; a cell's data is the caller's value, never interpreted. Main
// thread only.
class LCocoaListViewRowModel : public LCocoaOutlineViewRowModel,
                               public LCocoaOutlineViewRowDelegate {
 public:
  explicit LCocoaListViewRowModel(unsigned columnCount = 0);

  // The column's cell, made when there is none.
  LCocoaOutlineViewItemModel* getOrCreateItem(const std::string& columnId);
  LCocoaOutlineViewItemModel* itemForColumn(const std::string& columnId) override;
  // The cell's text; empty when there is no cell.
  std::string textForColumn(const std::string& columnId) override;
  // A null text stores an empty one.
  void setText(const char* utf8, const std::string& columnId);
  // The cell's image, which it may then show.
  void setImage(std::shared_ptr<const gfx::Image> image, const std::string& columnId);
  std::shared_ptr<const gfx::Image> imageForColumn(const std::string& columnId);
  void setData(uint64_t data, const std::string& columnId);
  // 0 when there is no cell.
  uint64_t dataForColumn(const std::string& columnId);
  const std::map<std::string, std::unique_ptr<LCocoaOutlineViewItemModel>>& items() const {
    return dictItems;
  }

  // A dragged row carries kListViewRowPasteboardType with the type itself as its text.
  std::shared_ptr<appkit::PasteboardItem> pasteboardWriter(
      const std::string& firstColumnId) const override;

 private:
  std::map<std::string, std::unique_ptr<LCocoaOutlineViewItemModel>> dictItems;
};
