// LCocoaListViewManager: finding rows by text or data, and deleting a row by its text.

#include <cctype>
#include <cstring>

#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"
#include "gui/outline/outline_view_item_model.h"
#include "platform/appkit/tree_node.h"

namespace {

// Whether the cell's text equals `text` (or begins with it, for a partial match), letter case
// ignored when asked. A row without that cell never matches.
bool CellMatches(LCocoaListViewRowModel& row,
                 const std::string& columnId,
                 const char* text,
                 bool partial,
                 bool ignoreCase) {
  const LCocoaOutlineViewItemModel* cell = row.itemForColumn(columnId);
  if (!cell)
    return false;
  const std::string& cellText = cell->text();
  const size_t length = std::strlen(text);
  // Checking the lengths first keeps the loop inside cellText. For cell "abc" and text "ab", a
  // partial match goes on since 3 is not below 2, while an exact match stops since 3 differs from
  // 2. An empty text partially matches any existing cell.
  if (partial ? cellText.size() < length : cellText.size() != length)
    return false;
  for (size_t i = 0; i < length; ++i) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold
    // for bytes above 127. Comparison runs byte by byte, so multi-byte UTF-8 letters are not
    // folded as whole characters.
    const auto a = static_cast<unsigned char>(cellText[i]);
    const auto b = static_cast<unsigned char>(text[i]);
    if (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b)
      return false;
  }
  return true;
}

}  // namespace

int LCocoaListViewManager::findRow(
    int startRow,
    const std::function<bool(LCocoaListViewRowModel&)>& match) const {
  // A negative start finds nothing. Callers that accept -1 as "from the first row" must translate
  // it before coming here.
  if (startRow < 0)
    return -1;
  return searchForTreeNode(rootNode.get(), startRow, [&match](appkit::TreeNode* node) {
    // A node without a row model counts as no match, so the predicates may take their row by
    // reference.
    auto* row = static_cast<LCocoaListViewRowModel*>(rowModelOf(node));
    return row && match(*row);
  });
}

// Exact and case-sensitive, in one data column.
int LCocoaListViewManager::findRowWithText(const char* text, int column, int startRow) const {
  if (!text || column < 0 || column >= dataColumnCount())
    return -1;
  const std::string& id = arrColumnIDs[static_cast<size_t>(column)];
  // -1 is taken as "from the first row".
  return findRow(startRow == -1 ? 0 : startRow, [&](LCocoaListViewRowModel& row) {
    return CellMatches(row, id, text, false, false);
  });
}

// A row matches when at least one listed column does. Unlike the single-column overload, a
// startRow of -1 is passed on as it is and finds nothing.
int LCocoaListViewManager::findRowWithText(const char* text,
                                           const int* columns,
                                           int startRow,
                                           bool partialMatch,
                                           bool ignoreCase) const {
  if (!text || !columns)
    return -1;
  std::vector<std::string> ids;
  // The list ends at its first negative entry, so the caller must supply one: {2, 0, -1} searches
  // columns 2 and 0. If each entry is skipped, ids stays empty and no row matches.
  for (const int* column = columns; *column >= 0; ++column)
    if (*column < dataColumnCount())  // a column outside the data columns is skipped
      ids.push_back(arrColumnIDs[static_cast<size_t>(*column)]);
  return findRow(startRow, [&](LCocoaListViewRowModel& row) {
    for (const std::string& id : ids)
      if (CellMatches(row, id, text, partialMatch, ignoreCase))
        return true;
    return false;
  });
}

int LCocoaListViewManager::findRowWithTextPartialMatch(const char* text,
                                                       int column,
                                                       int startRow,
                                                       bool ignoreCase) const {
  // Wraps the single column as a terminated list, so 2 becomes {2, -1}. A negative column would
  // end the list at once, hence the check below.
  const int columns[] = {column, -1};
  return column >= 0 ? findRowWithText(text, columns, startRow, true, ignoreCase) : -1;
}

int LCocoaListViewManager::findRowWithData(uint64_t data, int column, int startRow) const {
  if (column < 0 || column >= dataColumnCount())
    return -1;
  const std::string& id = arrColumnIDs[static_cast<size_t>(column)];
  return findRow(startRow, [&](LCocoaListViewRowModel& row) {
    const LCocoaOutlineViewItemModel* cell = row.itemForColumn(id);
    // The cell must exist, so searching for 0 does not match a row that merely lacks the cell.
    return cell && cell->data() == data;
  });
}

void LCocoaListViewManager::deleteRowWithText(const char* text) {
  // Exact match in column 0 from the top, so of several rows with this text only the first found
  // goes. A null text gives -1 and deletes nothing.
  const int row = findRowWithText(text, 0, 0);
  if (row >= 0)
    deleteRow(row);
}
