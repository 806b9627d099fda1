#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/outline/outline_view_item_model.h"
#include "gui/outline/outline_view_row_delegate.h"
#include "gui/outline/outline_view_row_model.h"

// The pasteboard type under which a dragged tree row writes itself; its data is the type name.
extern const char kTreeViewRowPasteboardType[];

// One row of a tree view: a single item (text, image, selected image, data word) that answers for
// every column, so that sort descriptors of any key read the item's text. Its own delegate; it
// can always hold child rows. Main thread.
class LCocoaTreeViewRowModel : public LCocoaOutlineViewRowModel,
                               public LCocoaOutlineViewRowDelegate {
 public:
  LCocoaTreeViewRowModel();

  LCocoaOutlineViewItemModel& item() { return _item; }
  const LCocoaOutlineViewItemModel& item() const { return _item; }

  // The item's fields; the column is ignored.
  LCocoaOutlineViewItemModel* itemForColumn(const std::string& columnId) override;
  std::string textForColumn(const std::string& columnId) override;
  void setText(const char* utf8, const std::string& columnId);
  void setImage(std::shared_ptr<const gfx::Image> image, const std::string& columnId);
  void setSelectedImage(std::shared_ptr<const gfx::Image> image, const std::string& columnId);
  const std::shared_ptr<const gfx::Image>& imageForColumn(const std::string& columnId) const;
  void setData(uint64_t data, const std::string& columnId);
  uint64_t dataForColumn(const std::string& columnId) const;

  // The one type a dragged row writes (the same array for every call).
  static const std::vector<std::string>& writableTypesForPasteboard();
  // The type itself as the data: the drag carries only the type name.
  static std::string pasteboardPropertyListForType(const std::string& type) { return type; }
  std::shared_ptr<appkit::PasteboardItem> pasteboardWriter(
      const std::string& firstColumnId) const override;

 private:
  LCocoaOutlineViewItemModel _item;
};
