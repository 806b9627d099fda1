#pragma once

#include "platform/appkit/table_header_view.h"

class LMacWindow;

// The column header of a list view: a right click sends the header's secondary-click command to
// its window (ListSetHeaderCommand stores it); only when none was sent does the platform handle
// the click. The window is not owned. Main thread only.
class LCocoaListViewHeader : public appkit::TableHeaderView {
 public:
  LCocoaListViewHeader(const gfx::Rect& frame, LMacWindow* llibWindow);
  const char* ClassName() const override { return "LCocoaListViewHeader"; }

  LMacWindow* llibWindow() const { return pWindow; }
  void RightMouseDown(const appkit::Event& event) override;

 private:
  LMacWindow* pWindow;
};
