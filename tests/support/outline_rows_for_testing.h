#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/custom_scroll_view.h"
#include "gui/outline/outline_view_header_cell.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_item_model.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_row_delegate.h"
#include "gui/outline/outline_view_row_model.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/tree_node.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace tarvel::test {

// A row of an outline view with one text cell per column identifier; its own row delegate, as the
// list and tree views' row models are.
class TextRowModel : public LCocoaOutlineViewRowModel, public LCocoaOutlineViewRowDelegate {
 public:
  explicit TextRowModel(const std::map<std::string, std::string>& texts) {
    setDelegate(this);
    for (const auto& [column, text] : texts)
      cells[column].setText(text);
  }
  LCocoaOutlineViewItemModel* itemForColumn(const std::string& columnId) override {
    auto found = cells.find(columnId);
    return found == cells.end() ? nullptr : &found->second;
  }
  std::string textForColumn(const std::string& columnId) override {
    LCocoaOutlineViewItemModel* cell = itemForColumn(columnId);
    return cell ? cell->text() : std::string();
  }

  std::map<std::string, LCocoaOutlineViewItemModel> cells;
};

// An outline view manager with text columns, sortable by each, as the list and tree view managers
// set theirs up; rows are added by first-column text.
class TextColumnsManager : public LCocoaOutlineViewManager {
 public:
  TextColumnsManager(LCocoaOutlineViewImpl* view,
                     LMacWindow* window,
                     const std::vector<std::string>& columns)
      : LCocoaOutlineViewManager(view, window) {
    for (const std::string& id : columns) {
      arrColumnIDs.push_back(id);
      if (view->TableColumnWithIdentifier(id))
        continue;  // a manager made again for the same view
      auto column = std::make_shared<appkit::TableColumn>(id);
      auto cell = std::make_shared<LCocoaOutlineViewHeaderCell>(id);
      cell->setTableColumn(column.get());
      cell->setOutlineView(view);
      column->SetHeaderCell(cell);
      column->SetSortDescriptorPrototype(appkit::SortDescriptor(id, true));
      view->AddTableColumn(column);
    }
    nszColumn0ID = columns.front();
    setSortDescriptor(appkit::SortDescriptor(columns.front(), true));
  }

  // A row with its first-column text under the row whose first-column text is `parent`.
  std::shared_ptr<TextRowModel> Add(const std::string& text,
                                    const char* parent = "",
                                    bool canHaveChildRows = false) {
    auto row =
        std::make_shared<TextRowModel>(std::map<std::string, std::string>{{nszColumn0ID, text}});
    row->setCanHaveChildRows(canHaveChildRows);
    assignRow(row, parent, -1);
    return row;
  }
  // The first-column texts of the rows the view shows, in order.
  std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (int row = 0; row < outlineView()->NumberOfRows(); ++row)
      texts.push_back(rowModelOf(outlineView()->ItemAtRow(row))->getColumnText(nszColumn0ID));
    return texts;
  }
};

// An outline view that counts its reloads.
class CountingOutlineView : public LCocoaOutlineViewImpl {
 public:
  using LCocoaOutlineViewImpl::LCocoaOutlineViewImpl;
  void ReloadData() override {
    ++reloads;
    LCocoaOutlineViewImpl::ReloadData();
  }
  int reloads = 0;
};

// A shown window holding an outline view (with its manager) in a scroll view with id `id`.
class OutlineWindow {
 public:
  OutlineWindow(const std::vector<std::string>& columns,
                int id = 40,
                gfx::Rect frame = gfx::Rect(10, 10, 300, 200)) {
    window.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    scroll = std::make_shared<LCustomCocoaScrollView>(frame, id);
    view = std::make_shared<CountingOutlineView>(gfx::Rect(0, 0, frame.Width(), frame.Height()),
                                                 &window);
    view->setID(id);
    scroll->setSubView(view);
    view->setScrollView(scroll.get());
    window.GetView()->AddSubview(scroll);
    manager = std::make_shared<TextColumnsManager>(view.get(), &window, columns);
    window.Show(0, true);
    runloop::Main().RunUntilIdle();
    window.commands.clear();
  }
  ~OutlineWindow() {
    manager->setAsyncValid(false);
    if (window.GetView())
      window.Destroy();
    runloop::Main().RunUntilIdle();
  }

  RecordingWindow window;
  std::shared_ptr<LCustomCocoaScrollView> scroll;
  std::shared_ptr<CountingOutlineView> view;
  std::shared_ptr<TextColumnsManager> manager;
};

}  // namespace tarvel::test
