#include "gui/control_stubs/list_views.h"

#include <cstring>

namespace {
constexpr double kHeaderHeightPoints = 17;
}  // namespace

LCocoaOutlineViewImpl::LCocoaOutlineViewImpl(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaViewBase(frame, window),
      header_(std::make_shared<appkit::View>(gfx::Rect(0, 0, frame.Width(), kHeaderHeightPoints))) {
  AddSubview(header_);
}

bool IsOutlineView(const appkit::View* view) {
  return view && (std::strcmp(view->ClassName(), "LCocoaOutlineViewImpl") == 0 ||
                  std::strcmp(view->ClassName(), "LCocoaListViewImpl") == 0);
}

int LCocoaListViewManager::addRow(const std::string& text) {
  rows_.push_back({text});
  return rowCount() - 1;
}

void LCocoaListViewManager::setItemText(const std::string& text, int row, int column) {
  if (row < 0 || row >= rowCount() || column < 0)
    return;
  std::vector<std::string>& cells = rows_[static_cast<size_t>(row)];
  if (cells.size() <= static_cast<size_t>(column))
    cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = text;
}

std::string LCocoaListViewManager::getItemText(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0)
    return std::string();
  const std::vector<std::string>& cells = rows_[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                    : std::string();
}
