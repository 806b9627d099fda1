#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/sort_descriptor.h"

namespace appkit {

class TableHeaderCell;
class TableView;

// How a column's width may change: not at all, with the table's autoresizing, by the user
// dragging its header's edge.
constexpr uint32_t kTableColumnNoResizing = 0;
constexpr uint32_t kTableColumnAutoresizingMask = 1;
constexpr uint32_t kTableColumnUserResizingMask = 2;

// One column of a table: an identifier (what cells and sort keys name it by), a width within a
// minimum and a maximum, how it resizes, whether it shows and whether its cells are editable, the
// cell that draws its header, and the sort descriptor that a click on its header applies (none:
// the header does not sort). Owned by its table. Main thread.
class TableColumn {
 public:
  explicit TableColumn(std::string identifier);
  ~TableColumn();
  TableColumn(const TableColumn&) = delete;
  TableColumn& operator=(const TableColumn&) = delete;

  const std::string& Identifier() const { return identifier_; }
  void SetIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  // The table holding the column; null before it is added.
  TableView* GetTableView() const { return table_; }

  double Width() const { return width_; }
  // Clamped to the minimum and maximum width.
  void SetWidth(double width);
  double MinWidth() const { return minWidth_; }
  void SetMinWidth(double width);
  double MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(double width);
  uint32_t ResizingMask() const { return resizingMask_; }
  void SetResizingMask(uint32_t mask) { resizingMask_ = mask; }
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool hidden);
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }

  // The header cell; a column always has one (a plain TableHeaderCell at first).
  TableHeaderCell& HeaderCell() const { return *headerCell_; }
  void SetHeaderCell(std::shared_ptr<TableHeaderCell> cell);
  // The header cell's title.
  std::string Title() const;
  void SetTitle(const std::string& title);

  const std::optional<SortDescriptor>& SortDescriptorPrototype() const { return sortPrototype_; }
  void SetSortDescriptorPrototype(std::optional<SortDescriptor> prototype);

 private:
  friend class TableView;
  // Tells the table that the geometry changed.
  void Changed();

  std::string identifier_;
  TableView* table_ = nullptr;
  double width_ = 100;
  double minWidth_ = 10;
  double maxWidth_ = 1e6;
  uint32_t resizingMask_ = kTableColumnAutoresizingMask | kTableColumnUserResizingMask;
  bool hidden_ = false;
  bool editable_ = true;
  std::shared_ptr<TableHeaderCell> headerCell_;
  std::optional<SortDescriptor> sortPrototype_;
};

}  // namespace appkit
