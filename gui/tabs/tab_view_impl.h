#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/binding/association_keys.h"
#include "platform/appkit/tab_view.h"

class LMacWindow;

// One tab of the toolkit's tab view; its view holds the page's controls. Its label is drawn as
// the platform draws labels.
class LCocoaTabViewItemImpl : public appkit::TabViewItem {};

// The toolkit's tab control: tabs addressed by index with UTF-8 labels, each holding at most one
// page view, that reports selection changes to its window by command id: the selecting command
// before the change, the selected command after it (-1: none). It is its own delegate;
// subclasses (the property sheet's and the wizard's page holders) replace the selection events.
// Each page view is linked back to its tab (kTabStateKey, not keeping the item alive), so the
// window visibility test can tell a page on a hidden tab. Main thread only.
class LCocoaTabViewImpl : public appkit::TabView, public appkit::TabViewDelegate {
 public:
  // A tab view without a window or control id.
  LCocoaTabViewImpl();
  // Created by control id in a window.
  LCocoaTabViewImpl(const gfx::Rect& frame, int64_t controlId, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTabViewImpl"; }

  // Appends (inserts at the index) a tab with the label (null: none) and no page.
  void addTab(const char* label);
  void insertTab(const char* label, int index);
  // Takes the page view out of its superview and appends (inserts at the index) a tab holding
  // it, hidden until the tab is selected. The first tab added is selected.
  void addTab(const char* label, std::shared_ptr<appkit::View> page);
  void insertTab(const char* label, std::shared_ptr<appkit::View> page, int index);
  // The tab's page leaves the view with it.
  void removeTab(int index);
  // Nothing without tabs; an index at or past the end selects the last tab, a negative one
  // nothing.
  void selectTab(int index);
  // -1 when no tab is selected.
  int getCurrentTab() const;
  // "" for an index out of range.
  std::string getTabLabel(int index) const;
  void setTab(int index, const char* label);
  int count() const { return NumberOfTabViewItems(); }
  // Half of what the tabs and border take off the frame's height, cut to a whole number.
  int getTabHeight() const;
  LCocoaTabViewItemImpl* tabViewItemAtIndex(int index) const;

  int selectingCmd() const { return iSelectingCmd; }
  void setSelectingCmd(int command) { iSelectingCmd = command; }
  int selectedCmd() const { return iSelectedCmd; }
  void setSelectedCmd(int command) { iSelectedCmd = command; }

  void TabViewWillSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;
  void TabViewDidSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;

  // The owning window object; null for a view made without one.
  LMacWindow* pWindow = nullptr;
  int32_t iSelectingCmd = -1;
  int32_t iSelectedCmd = -1;
};
