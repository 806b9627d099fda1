#pragma once

#include <cstdint>
#include <memory>

#include "gui/binding/association_keys.h"
#include "platform/appkit/tab_view.h"

class LMacWindow;

// One tab of the toolkit's tab view; its view holds the page's controls.
class LCocoaTabViewItemImpl : public appkit::TabViewItem {};

// The toolkit's tab control: tabs addressed by index with UTF-8 labels, each holding one page
// view. It is its own delegate; subclasses (the property sheet's and the wizard's page holders)
// replace the selection events. Each page view is linked back to its tab (kTabStateKey, not
// keeping the item alive), so the window visibility test can tell a page on a hidden tab.
// Main thread only.
class LCocoaTabViewImpl : public appkit::TabView, public appkit::TabViewDelegate {
 public:
  // A tab view without a window or control id.
  LCocoaTabViewImpl();
  // Created by control id in a window.
  LCocoaTabViewImpl(const gfx::Rect& frame, int controlId, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTabViewImpl"; }

  // Takes the page view out of its superview and appends a tab (label may be null) holding it,
  // hidden until the tab is selected. The first tab added is selected.
  void addTab(const char* label, std::shared_ptr<appkit::View> page);
  // A tab with an empty page at the index (appended beyond the end).
  void insertTab(const char* label, int index);
  void removeTab(int index);
  // Nothing without tabs; an index at or past the end selects the last tab, a negative one
  // nothing.
  void selectTab(int index);
  // -1 when no tab is selected.
  int getCurrentTab() const;
  int count() const { return NumberOfTabViewItems(); }
  LCocoaTabViewItemImpl* tabViewItemAtIndex(int index) const;

  // The owning window object; null for a view made without one.
  LMacWindow* pWindow = nullptr;

 private:
  void AddPageItem(const char* label, std::shared_ptr<appkit::View> page, int index);
};
