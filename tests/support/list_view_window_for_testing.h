#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/byid/control_records.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_columns.h"
#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace tarvel::test {

// A list view that counts its reloads.
class CountingListView : public LCocoaListViewImpl {
 public:
  using LCocoaListViewImpl::LCocoaListViewImpl;
  void ReloadData() override {
    ++reloads;
    LCocoaListViewImpl::ReloadData();
  }
  int reloads = 0;
};

// A shown window holding a list view with id `id` in a scroll view, with its manager attached.
// Flags are the list's LListFlags bytes. Commands and reloads of the set-up are not counted.
class ListViewWindow {
 public:
  // The manager is made from the column titles (each 10 characters wide, left-aligned, none
  // stretching).
  explicit ListViewWindow(const std::vector<std::string>& titles,
                          LListFlags flags = {},
                          int id = 50,
                          gfx::Rect frame = gfx::Rect(10, 10, 360, 240)) {
    std::vector<LVColDynamicGlobal> table;
    for (const std::string& title : titles)
      table.push_back(LVColDynamicGlobal{title.c_str(), 10, 0, false});
    table.push_back(LVColDynamicGlobal{nullptr, -1, 0, false});
    Build(table.data(), nullptr, flags, id, frame, false);
  }
  // As the toolkit attaches a manager: from the column table with the widths of the settings
  // section (null: none), then adjustColumns with the same table.
  ListViewWindow(const LVColDynamicGlobal* columns,
                 const char* settings,
                 LListFlags flags = {},
                 gfx::Rect frame = gfx::Rect(10, 10, 360, 240),
                 int id = 50) {
    Build(columns, settings, flags, id, frame, true);
  }
  ~ListViewWindow() {
    if (view->manager())
      view->manager()->setAsyncValid(false);
    if (window.GetView())
      window.Destroy();
    runloop::Main().RunUntilIdle();
  }
  ListViewWindow(const ListViewWindow&) = delete;
  ListViewWindow& operator=(const ListViewWindow&) = delete;

  // Appends rows with these texts in column 0 and shows them.
  void AddRows(const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
      manager->addRow(text.c_str(), "", false, false);
    runloop::Main().RunUntilIdle();
  }
  // The texts of the column in the rows the view shows, in order.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    const std::string& id = manager->arrColumnIDs.at(static_cast<size_t>(column));
    for (int row = 0; row < view->NumberOfRows(); ++row)
      texts.push_back(
          LCocoaOutlineViewManager::rowModelOf(view->ItemAtRow(row))->getColumnText(id));
    return texts;
  }

  RecordingWindow window;
  std::shared_ptr<LCustomCocoaScrollView> scroll;
  std::shared_ptr<CountingListView> view;
  LCocoaListViewManager* manager = nullptr;  // kept by the view

 private:
  void Build(const LVColDynamicGlobal* columns,
             const char* settings,
             LListFlags flags,
             int id,
             gfx::Rect frame,
             bool adjust) {
    window.CreateNativeWindow(std::max(400, static_cast<int>((frame.X() + frame.Width())) + 30),
                              std::max(300, static_cast<int>((frame.Y() + frame.Height())) + 50),
                              appkit::kWindowStyleTitled, false, nullptr);
    scroll = std::make_shared<LCustomCocoaScrollView>(frame, id);
    view =
        std::make_shared<CountingListView>(gfx::Rect(0, 0, frame.Width(), frame.Height()), &window);
    view->setID(id);
    view->setDefaultSettingsAndFlags(flags);
    scroll->setSubView(view);
    view->setScrollView(scroll.get());
    window.GetView()->AddSubview(scroll);
    auto made = std::make_shared<LCocoaListViewManager>(view.get(), columns, settings, &window);
    if (adjust)
      made->adjustColumns(columns);
    manager = made.get();
    view->setManager(made);
    window.Show(0, true);
    runloop::Main().RunUntilIdle();
    window.commands.clear();
    view->reloads = 0;
  }
};

}  // namespace tarvel::test
