#pragma once

#include <memory>

#include "gui/byid/control_records.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_columns.h"
#include "gui/listview/list_view_manager.h"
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

// A shown window with a list view in a scroll container with id `id`, set up as the toolkit's
// creation and attach functions do (flags, then the manager from the column table with the widths
// of `settings`, adjustColumns, the view keeping the manager). Commands the window received while
// it was set up are cleared.
class ListViewWindow {
 public:
  explicit ListViewWindow(const LVColDynamicGlobal* columns,
                          const char* settings = nullptr,
                          LListFlags flags = LListFlags{},
                          gfx::Rect frame = gfx::Rect(10, 10, 300, 200),
                          int id = 40) {
    window.CreateNativeWindow(static_cast<int>(frame.Right()) + 20,
                              static_cast<int>(frame.Bottom()) + 20, appkit::kWindowStyleTitled,
                              false, nullptr);
    scroll = std::make_shared<LCustomCocoaScrollView>(frame, id);
    auto made =
        std::make_shared<CountingListView>(gfx::Rect(0, 0, frame.Width(), frame.Height()), &window);
    list = made.get();
    list->setID(id);
    list->setDefaultSettingsAndFlags(flags);
    scroll->setSubView(made);
    list->setScrollView(scroll.get());
    window.GetView()->AddSubview(scroll);
    auto attached = std::make_shared<LCocoaListViewManager>(list, columns, settings, &window);
    attached->adjustColumns(columns);
    manager = attached.get();
    list->setManager(std::move(attached));
    window.Show(0, true);
    runloop::Main().RunUntilIdle();
    window.commands.clear();
    list->reloads = 0;
  }
  ~ListViewWindow() {
    if (window.GetView())
      window.Destroy();
    runloop::Main().RunUntilIdle();
  }
  ListViewWindow(const ListViewWindow&) = delete;
  ListViewWindow& operator=(const ListViewWindow&) = delete;

  RecordingWindow window;
  std::shared_ptr<LCustomCocoaScrollView> scroll;
  CountingListView* list = nullptr;          // owned by the scroll view
  LCocoaListViewManager* manager = nullptr;  // owned by the list
};

}  // namespace tarvel::test
