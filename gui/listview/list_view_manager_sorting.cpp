// LCocoaListViewManager: the sort descriptors of its columns, their comparison (natural order, or
// the caller's sorter), and sorting by a column.

#include <algorithm>

#include "gui/byid/list_view_sorter.h"
#include "gui/byid/natural_compare.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_manager.h"
#include "gui/outline/outline_view_item_model.h"
#include "platform/appkit/table_column.h"

namespace {

// A sort key that names no column: a sorter then finds every two rows equal.
constexpr char kBogusSortKey[] = "Bogus";

uint64_t DataOf(const appkit::KeyValue& value) {
  const auto* cell = static_cast<const LCocoaOutlineViewItemModel*>(value.object);
  return cell ? cell->data() : 0;
}

}  // namespace

appkit::SortDescriptor LCocoaListViewManager::sortDescriptorForColumn(const std::string& columnId,
                                                                      bool ascending) {
  if (!comparisonTarget_)
    comparisonTarget_ = std::make_shared<LCocoaListViewManager*>(this);
  std::weak_ptr<LCocoaListViewManager*> target = comparisonTarget_;
  return appkit::SortDescriptor(
      columnId, ascending, [target](const appkit::KeyValue& a, const appkit::KeyValue& b) {
        const std::shared_ptr<LCocoaListViewManager*> manager = target.lock();
        return manager ? (*manager)->compareCells(a, b)
                       : NaturalCompare(a.text.c_str(), b.text.c_str());
      });
}

int LCocoaListViewManager::compareCells(const appkit::KeyValue& a, const appkit::KeyValue& b) {
  if (!pSorter)
    return NaturalCompare(a.text.c_str(), b.text.c_str());
  if (arrSortDesc.empty() || arrSortDesc.front().Key() == kBogusSortKey)
    return 0;
  pSorter->value1 = DataOf(a);
  pSorter->value2 = DataOf(b);
  const int r = pSorter->Compare(a.text.c_str(), b.text.c_str());
  if (r == 0)
    return 0;
  // The descriptor turns the result round once more when descending, so the rows end in the
  // order Compare gives.
  const int sign = r > 0 ? 1 : -1;
  return arrSortDesc.front().Ascending() ? sign : -sign;
}

void LCocoaListViewManager::setLvSorter(LListViewSorter* sorter) {
  pSorter = sorter;
  if (listView_)
    listView_->setSortableHeader(true);
}

void LCocoaListViewManager::sortRowsUsingColumn(int column) {
  appkit::TableColumn* tableColumn = tableColumnOfDataColumn(column);
  if (!tableColumn || !tableColumn->SortDescriptorPrototype())
    return;
  // Cleared first: the view tells of a change only, and the rows may have changed since the
  // last sort by the same descriptor.
  listView_->SetSortDescriptors({});
  listView_->SetSortDescriptors({*tableColumn->SortDescriptorPrototype()});
}

void LCocoaListViewManager::sortRowsUsingColumn(int column, bool ascending) {
  appkit::TableColumn* tableColumn = tableColumnOfDataColumn(column);
  if (!tableColumn)
    return;
  appkit::SortDescriptor descriptor = sortDescriptorForColumn(tableColumn->Identifier(), ascending);
  tableColumn->SetSortDescriptorPrototype(descriptor);
  bIgnoreSelectionChangeNotification = true;
  listView_->SetSortDescriptors({});
  listView_->SetSortDescriptors({descriptor});
  bIgnoreSelectionChangeNotification = false;
}

int LCocoaListViewManager::getSortColumn() const {
  if (arrSortDesc.empty())
    return 0;
  const auto found = std::find(arrColumnIDs.begin(), arrColumnIDs.end(), arrSortDesc.front().Key());
  return static_cast<int>(found - arrColumnIDs.begin());
}

bool LCocoaListViewManager::isSortAscending() const {
  if (!listView_ || listView_->GetSortDescriptors().empty())
    return false;
  return listView_->GetSortDescriptors().front().Ascending();
}
