/*
 * Keeps a column's width within its limits, ties the column to its header cell and reports changes
 * to the table that holds it. The setters here end in Changed, directly or through SetWidth.
 */
#include "platform/appkit/table_column.h"

#include <algorithm>

#include "platform/appkit/table_header_cell.h"
#include "platform/appkit/table_view.h"

namespace appkit {

TableColumn::TableColumn(std::string identifier)
    : identifier_(std::move(identifier)), headerCell_(std::make_shared<TableHeaderCell>()) {
  headerCell_->column_ = this;
}

// The cell is shared and may outlive the column, so its back pointer is cleared, but only if it
// still names this column.
TableColumn::~TableColumn() {
  if (headerCell_->column_ == this)
    headerCell_->column_ = nullptr;
}

void TableColumn::Changed() {
  if (table_)
    table_->ColumnsChanged();
}

void TableColumn::SetWidth(double width) {
  // The upper bound is raised to the minimum because std::clamp needs ordered bounds: minimum 50
  // with maximum 20 gives 50.
  width_ = std::clamp(width, minWidth_, std::max(minWidth_, maxWidth_));
  Changed();
}

void TableColumn::SetMinWidth(double width) {
  minWidth_ = std::max(0.0, width);
  // Reapplies the current width to the new limit: a width of 100 becomes 150 under a minimum of
  // 150.
  SetWidth(width_);
}

void TableColumn::SetMaxWidth(double width) {
  maxWidth_ = width;
  SetWidth(width_);
}

void TableColumn::SetHidden(bool hidden) {
  hidden_ = hidden;
  Changed();
}

void TableColumn::SetHeaderCell(std::shared_ptr<TableHeaderCell> cell) {
  // Ignoring null keeps headerCell_ valid for the methods that dereference it unchecked.
  if (!cell)
    return;
  if (headerCell_->column_ == this)
    headerCell_->column_ = nullptr;
  headerCell_ = std::move(cell);
  headerCell_->column_ = this;
  Changed();
}

std::string TableColumn::Title() const {
  return headerCell_->StringValue();
}

void TableColumn::SetTitle(const std::string& title) {
  headerCell_->SetStringValue(title);
  Changed();
}

void TableColumn::SetSortDescriptorPrototype(std::optional<SortDescriptor> prototype) {
  sortPrototype_ = std::move(prototype);
  Changed();
}

}  // namespace appkit
