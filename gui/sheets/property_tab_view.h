#pragma once

#include "gui/tabs/tab_view_impl.h"

class LPropertyPage;
class LPropertySheet;

// The tab strip of a property sheet: one page window's view per tab. Tabs change only while the
// sheet is on screen and not closing; the page being left is deactivated and hidden, the page
// being selected is shown, activated, marked visited and refreshed, and the sheet fits itself to
// it. Main thread only.
class LPropertyTabViewImpl : public LCocoaTabViewImpl {
 public:
  // initWithPropertySheet:
  explicit LPropertyTabViewImpl(LPropertySheet* sheet);
  const char* ClassName() const override { return "LPropertyTabViewImpl"; }

  // The view of the selected tab, or of the tab at the index; null when there is none.
  appkit::View* getWindowHandleForCurrentPage() const;
  appkit::View* getWindowHandleForPageAtIndex(int index) const;
  // The page bound to the view of the selected tab, or of the tab at the index; null when none.
  LPropertyPage* CurrentPage() const;
  LPropertyPage* PageAtIndex(int index) const;

  bool TabViewShouldSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;
  void TabViewWillSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;
  void TabViewDidSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;

  LPropertySheet* pSheet;
};

// The page window bound to a tab's view; null for a view without one. Only pages are bound to the
// views of a sheet's or a wizard's tabs.
LPropertyPage* PageOfView(appkit::View* view);
