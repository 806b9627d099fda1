// LCocoaListViewManager: creation from a column table, the columns, their widths and the header.

#include "gui/listview/list_view_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/settings/settings_registry.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/fonts/character_unit.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_header.h"
#include "gui/outline/outline_alignment.h"
#include "gui/outline/outline_view_header_cell.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/clip_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_header_view.h"
#include "platform/appkit/window.h"

namespace {

// Room that a column takes beside its width (cell spacing and margins), and the list's own.
constexpr double kColumnPadding = 12.0;
constexpr double kListPadding = 20.0;
constexpr double kCheckboxColumnWidth = 20.0;

// "ColumnWidth<number>".
std::string WidthKey(int number) {
  // Callers pass a position plus 1, so the first width is kept under "ColumnWidth1".
  return "ColumnWidth" + std::to_string(number);
}

// The stored width of the key, or `fallback` when it is missing, empty, not finite or negative.
double StoredWidth(const char* settings, int number, double fallback) {
  // Zero counts as a stored width: with a fallback of 80, a stored 0 stays 0, while -5 or a NaN
  // gives 80.
  const double stored =
      SettingsRegistry::GetUserDouble(settings, WidthKey(number).c_str(), fallback);
  return std::isfinite(stored) && stored >= 0 ? stored : fallback;
}

std::shared_ptr<LCocoaOutlineViewHeaderCell> MakeHeaderCell(const std::string& title,
                                                            int alignment,
                                                            appkit::TableColumn* column,
                                                            LCocoaOutlineViewImpl* view) {
  auto cell = std::make_shared<LCocoaOutlineViewHeaderCell>(title);
  cell->SetAlignment(TextAlignmentFromNumber(alignment));
  cell->setTableColumn(column);
  cell->setOutlineView(view);
  return cell;
}

}  // namespace

// Turns entry i of the table into a column named "<title>_<i>", so "Size" at 1 becomes "Size_1".
// Without a view nothing is built; a null table gives a header but no columns.
LCocoaListViewManager::LCocoaListViewManager(LCocoaListViewImpl* listView,
                                             const LVColDynamicGlobal* columns,
                                             const char* settings,
                                             LMacWindow* llibWindow)
    : LCocoaOutlineViewManager(listView, llibWindow), listView_(listView) {
  if (!listView_)
    return;
  // Without a window the character width is 0, and so are the minimum widths made from it.
  const float charWidth = llibWindow ? llibWindow->charWidthPoints : 0.0f;
  // The old header's frame is read before the new one replaces it. `lvHeader` keeps the new
  // header, so that showHeader can take it off and put it back.
  const appkit::TableHeaderView* oldHeader = listView_->HeaderView();
  lvHeader = std::make_shared<LCocoaListViewHeader>(oldHeader ? oldHeader->Frame() : gfx::Rect(),
                                                    llibWindow);
  listView_->SetHeaderView(lvHeader);
  for (int i = 0; columns && columns[i].title; ++i) {
    const LVColDynamicGlobal& entry = columns[i];
    const std::string id = std::string(entry.title) + "_" + std::to_string(i);
    if (i == 0)
      nszColumn0ID = id;
    auto column = std::make_shared<appkit::TableColumn>(id);
    listView_->AddTableColumn(column);
    const int alignment = static_cast<int>(entry.alignment);
    dictAlign[id] = alignment;
    column->SetHeaderCell(MakeHeaderCell(entry.title, alignment, column.get(), listView_));
    // An entry of width 10 with characters 7.5 points wide gets a minimum of 75.
    const float minWidth = charWidth * static_cast<float>(entry.width);
    column->SetMinWidth(minWidth);
    // Entry i reads number i + 1. Without settings, or without a usable stored number, the column
    // starts at its minimum.
    column->SetWidth(settings ? StoredWidth(settings, i + 1, minWidth) : minWidth);
    column->SetResizingMask(appkit::kTableColumnUserResizingMask |
                            (entry.stretch ? appkit::kTableColumnAutoresizingMask : 0));
    appkit::SortDescriptor prototype = sortDescriptorForColumn(id, true);
    column->SetSortDescriptorPrototype(prototype);
    if (i == 0)
      arrSortDesc.push_back(prototype);
    // In an editable view only the first column starts out editable; otherwise the columns keep
    // the flag they were made with.
    if (listView_->editable())
      column->SetEditable(i == 0);
    // Added once per entry, so an index here is the entry's index in the table: the data column
    // number.
    arrColumnIDs.push_back(id);
  }
}

LCocoaListViewManager::~LCocoaListViewManager() = default;

// Data column numbers stay the same when columns are moved, because the lookup goes by identifier.
// A number out of range gives null.
appkit::TableColumn* LCocoaListViewManager::tableColumnOfDataColumn(int column) const {
  if (!listView_ || column < 0 || column >= dataColumnCount())
    return nullptr;
  return listView_->TableColumnWithIdentifier(arrColumnIDs[static_cast<size_t>(column)]);
}

// With the check-box column in front, data column 0 is at display position 1. A number out of
// range gives -1.
int LCocoaListViewManager::displayColumnOfDataColumn(int column) const {
  if (!listView_ || column < 0 || column >= dataColumnCount())
    return -1;
  return listView_->ColumnWithIdentifier(arrColumnIDs[static_cast<size_t>(column)]);
}

// Works in two passes: the first sets the minimums and adds up what the fixed columns take, the
// second shares the rest equally. The share needs the total and the count of the whole table, so
// the passes cannot be merged.
void LCocoaListViewManager::adjustColumns(const LVColDynamicGlobal* columns) {
  if (!listView_)
    return;
  double total = kListPadding;
  int stretchCount = 0;
  // The underscore belongs to the prefix, so "Size" finds "Size_1" but not "SizeLimit_2". Of
  // several matches the first in the view's order is taken.
  auto columnOf = [this](const char* title) -> appkit::TableColumn* {
    const std::string prefix = std::string(title) + "_";
    for (const std::shared_ptr<appkit::TableColumn>& column : listView_->TableColumns())
      if (column->Identifier().compare(0, prefix.size(), prefix) == 0)
        return column.get();
    return nullptr;
  };
  for (int i = 0; columns && columns[i].title; ++i) {
    appkit::TableColumn* column = columnOf(columns[i].title);
    if (!column)
      continue;
    // A character counts as a fixed 8 here: width 10 gives 10 * 8 - 12 = 68.
    column->SetMinWidth(columns[i].width * 8.0 - kColumnPadding);
    if (columns[i].stretch)
      ++stretchCount;
    else
      total += std::max(column->Width(), column->MinWidth()) + kColumnPadding;
  }
  // A count above 0 rules out a division by zero and also a null table, so the second loop does
  // not test `columns` again.
  if (stretchCount > 0) {
    // With a list 500 wide and fixed columns of 100 and 80, the total is 20 + 112 + 92 = 224; two
    // stretching columns get (500 - 224) / 2 - 12 = 126 each. A column whose minimum is larger
    // gets its minimum.
    const double share = (listView_->Frame().Width() - total) / stretchCount - kColumnPadding;
    for (int i = 0; columns[i].title; ++i)
      if (appkit::TableColumn* column = columnOf(columns[i].title); column && columns[i].stretch)
        column->SetWidth(std::max(column->MinWidth(), share));
  }
  reloadAndRestoreSelections();
}

// Gives one column the width the others leave. `columnToStretch` is a display position that counts
// hidden columns too; if it is not among the visited ones, nothing changes.
void LCocoaListViewManager::resizeColumns(int count, int columnToStretch, int minWidth) {
  if (!listView_ || !listView_->GetWindow())
    return;
  // The clip view's width is what can be seen; the list's own frame may be wider.
  const LCustomCocoaScrollView* scroll = listView_->scrollView();
  double free = scroll ? scroll->ContentView()->Frame().Width() : listView_->Frame().Width();
  // What the table puts beside each column, so that the columns end at the visible edge.
  const double padding = listView_->IntercellSpacing().width;
  const double scale = GetBackingScaleFactor(*listView_);
  const auto& columns = listView_->TableColumns();
  // A count of 0 or less means all columns, and a larger one is cut to their number, so the loop
  // stays within the array.
  const int visited = count <= 0 ? static_cast<int>(columns.size())
                                 : std::min(count, static_cast<int>(columns.size()));
  appkit::TableColumn* stretch = nullptr;
  for (int i = 0; i < visited; ++i) {
    const appkit::TableColumn& column = *columns[static_cast<size_t>(i)];
    if (i == columnToStretch)
      stretch = columns[static_cast<size_t>(i)].get();
    else if (!column.IsHidden())  // a hidden column takes no room
      free -= column.Width() + padding;
  }
  if (!stretch)
    return;
  // The fitted column goes down to the minimum given here, below a wider minimum of its own, so
  // that the columns fill the list without running past it.
  const double width = std::max(free, minWidth / scale) - padding;
  // With 400 visible, a spacing of 3 and other columns of 100 and 80, `free` is 214; a minimum of
  // 120 pixels at scale 2 is 60 points, so the width becomes 214 - 3 = 211. The column's own
  // minimum is lowered first, or it could hold the width up.
  stretch->SetMinWidth(std::min(stretch->MinWidth(), width));
  stretch->SetWidth(width);
  reloadAndRestoreSelections();
}

// order[i] names the data column for display position i. With A, B, C and {2, 0, 1}, C moves to
// the front, after which A and B already stand at 1 and 2. Each position is looked up just before
// its move, since earlier moves shift the columns.
void LCocoaListViewManager::rearrangeColumns(int count, const int* order) {
  if (!listView_ || !listView_->GetWindow())
    return;
  for (int i = 0; order && i < count && i < dataColumnCount(); ++i) {
    // A number outside the data columns names no column: skipped, never used as an index.
    const int from = displayColumnOfDataColumn(order[i]);
    if (from >= 0)
      listView_->MoveColumn(from, i);
  }
  reloadAndRestoreSelections();
}

// Saving and loading both number widths by this list, so a stored number finds its column again
// only while the same columns are shown in the same order.
std::vector<appkit::TableColumn*> LCocoaListViewManager::shownColumnsForWidths() const {
  std::vector<appkit::TableColumn*> shown;
  if (listView_)
    for (const std::shared_ptr<appkit::TableColumn>& column : listView_->TableColumns())
      if (!column->IsHidden())
        shown.push_back(column.get());
  return shown;
}

void LCocoaListViewManager::saveColumnWidths(const char* settings) {
  if (!settings)
    return;
  const std::vector<appkit::TableColumn*> shown = shownColumnsForWidths();
  for (size_t i = 0; i < shown.size(); ++i) {
    char value[64];
    // A width of 80 is written as "80.0000000000000000"; snprintf stays within the 64 bytes.
    std::snprintf(value, sizeof value, "%.16f", shown[i]->Width());
    SettingsRegistry::SetUserString(settings, WidthKey(static_cast<int>(i) + 1).c_str(), value);
  }
}

void LCocoaListViewManager::loadColumnWidths(const char* settings) {
  if (!settings)
    return;
  const std::vector<appkit::TableColumn*> shown = shownColumnsForWidths();
  // A column without a usable stored width goes to its minimum, not to the width it has now.
  for (size_t i = 0; i < shown.size(); ++i)
    shown[i]->SetWidth(StoredWidth(settings, static_cast<int>(i) + 1, shown[i]->MinWidth()));
  reloadAndRestoreSelections();
}

// The fraction is cut, so 75.9 gives 75; an unknown column gives 0.
int LCocoaListViewManager::getColumnWidth(int column) const {
  const appkit::TableColumn* found = tableColumnOfDataColumn(column);
  return found ? static_cast<int>(found->Width()) : 0;
}

void LCocoaListViewManager::setColumnWidth(int width, int column) {
  if (appkit::TableColumn* found = tableColumnOfDataColumn(column))
    found->SetWidth(width);
}

// A hidden column keeps its data column number but drops out of the numbering used for stored
// widths.
void LCocoaListViewManager::showHideColumn(int column, bool hide) {
  appkit::TableColumn* found = tableColumnOfDataColumn(column);
  if (!found)
    return;
  found->SetHidden(hide);
  reloadAndRestoreSelections();
}

// An unknown column counts as not hidden.
bool LCocoaListViewManager::isColumnHidden(int column) const {
  const appkit::TableColumn* found = tableColumnOfDataColumn(column);
  return found && found->IsHidden();
}

// Only the shown title changes. The identifier keeps the table's title, by which adjustColumns
// finds the column.
void LCocoaListViewManager::setColumnHeaderTitle(const char* title, int column) {
  if (appkit::TableColumn* found = tableColumnOfDataColumn(column))
    found->SetTitle(title ? title : "");
}

void LCocoaListViewManager::showHeader(bool show) {
  if (listView_)
    listView_->SetHeaderView(show ? lvHeader : nullptr);
}

// The rectangle is empty while the header is taken off or there is no view.
gfx::Rect LCocoaListViewManager::getHeaderItemRect() const {
  const appkit::TableHeaderView* header = listView_ ? listView_->HeaderView() : nullptr;
  return header ? header->Frame() : gfx::Rect();
}

// Goes from the display position to the identifier and from there to the data column number. The
// check-box column is not in arrColumnIDs, so its cells give -1.
int LCocoaListViewManager::dataColumnForView(const appkit::View* view) const {
  if (!listView_ || !view)
    return -1;
  const int display = listView_->ColumnForView(view);
  if (display < 0)
    return -1;
  const std::string& id = listView_->TableColumns()[static_cast<size_t>(display)]->Identifier();
  const auto found = std::find(arrColumnIDs.begin(), arrColumnIDs.end(), id);
  return found == arrColumnIDs.end() ? -1 : static_cast<int>(found - arrColumnIDs.begin());
}

// The flag is stored even without a view; the column is added only if it is not there yet, so
// repeated calls do not double it.
void LCocoaListViewManager::setHasCheckboxColumn(bool has) {
  _hasCheckboxColumn = has;
  if (!has || !listView_ || listView_->TableColumnWithIdentifier(kListViewCheckboxColumnId))
    return;
  auto column = std::make_shared<appkit::TableColumn>(kListViewCheckboxColumnId);
  listView_->AddTableColumn(column);
  // The column was added at the end and is moved to the front. It stays out of arrColumnIDs, so
  // the data column numbers do not shift.
  listView_->MoveColumn(listView_->NumberOfColumns() - 1, 0);
  column->SetHeaderCell(MakeHeaderCell("", 0, column.get(), listView_));
  // Equal minimum and maximum fix the width at 20.
  column->SetMinWidth(kCheckboxColumnWidth);
  column->SetMaxWidth(kCheckboxColumnWidth);
  column->SetWidth(kCheckboxColumnWidth);
  column->SetResizingMask(appkit::kTableColumnNoResizing);
}
