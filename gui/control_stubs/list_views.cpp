/*
 * Keeps a list's rows in memory and checks row indexes at the edge: reads out of range give an
 * empty, zero or false result, and writes out of range do nothing. Rows may have fewer cells than
 * the list has columns, and a missing cell reads as empty text. The selection is stored as row
 * indexes, so deleting a row has to renumber it.
 */
#include "gui/control_stubs/list_views.h"

#include <algorithm>
#include <cstring>

#include "gui/byid/list_view_sorter.h"

namespace {
constexpr double kHeaderHeightPoints = 17;
}  // namespace

LCocoaOutlineViewStandIn::LCocoaOutlineViewStandIn(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaViewBase(frame, window),
      header_(std::make_shared<appkit::View>(gfx::Rect(0, 0, frame.Width(), kHeaderHeightPoints))) {
  AddSubview(header_);
}

// Compares exact class names, so a further subclass with its own ClassName is not recognised until
// it is added here.
bool IsOutlineView(const appkit::View* view) {
  return view && (std::strcmp(view->ClassName(), "LCocoaOutlineViewStandIn") == 0 ||
                  std::strcmp(view->ClassName(), "LCocoaListViewImpl") == 0);
}

int LCocoaListViewManager::addRow(const std::string& text, int image, uint64_t data) {
  rows_.push_back(Row{{text}, image, data});
  return rowCount() - 1;
}

uint64_t LCocoaListViewManager::getItemData(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].data : 0;
}

void LCocoaListViewManager::sortRows() {
  if (!sorter_)
    return;
  const int column = sorter_->column;
  // A stable sort leaves rows that compare equal in their former order.
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    auto text = [column](const Row& r) {
      return static_cast<size_t>(column) < r.texts.size() ? r.texts[static_cast<size_t>(column)]
                                                          : std::string();
    };
    return sorter_->Compare(text(a).c_str(), text(b).c_str()) < 0;
  });
}

void LCocoaListViewManager::setItemText(const std::string& text, int row, int column) {
  if (row < 0 || row >= rowCount() || column < 0)
    return;
  std::vector<std::string>& cells = rows_[static_cast<size_t>(row)].texts;
  // Writing column 3 of a row with one cell grows it to four, leaving columns 1 and 2 empty.
  if (cells.size() <= static_cast<size_t>(column))
    cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = text;
}

std::string LCocoaListViewManager::getItemText(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0)
    return std::string();
  const std::vector<std::string>& cells = rows_[static_cast<size_t>(row)].texts;
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                    : std::string();
}

void LCocoaListViewManager::deleteRow(int row) {
  if (row < 0 || row >= rowCount())
    return;
  rows_.erase(rows_.begin() + row);
  // The deleted row must leave the selection before the rest shift down. Deleting row 3 from {1,
  // 3, 4} gives {1, 3}; shifting first would turn 4 into 3 and erase it as well.
  std::erase(selected, row);
  for (int& r : selected)
    if (r > row)
      --r;
}

bool LCocoaListViewManager::isRowChecked(int row) const {
  return row >= 0 && row < rowCount() && rows_[static_cast<size_t>(row)].checked;
}

void LCocoaListViewManager::setCheckboxState(int row, bool checked) {
  if (row >= 0 && row < rowCount())
    rows_[static_cast<size_t>(row)].checked = checked;
}
