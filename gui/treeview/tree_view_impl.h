#pragma once

#include <memory>

#include "gui/outline/outline_view_impl.h"
#include "gui/treeview/tree_flags.h"

class LCocoaTreeViewManager;

// The tree view: a single-column outline view whose rows nest to any depth. A press first ends
// text editing in the window; a right press sends the view's right-click command and only
// without one goes on to the table. It holds its manager (released with the view). Main thread.
class LCocoaTreeViewImpl : public LCocoaOutlineViewImpl {
 public:
  using LCocoaOutlineViewImpl::LCocoaOutlineViewImpl;
  const char* ClassName() const override { return "LCocoaTreeViewImpl"; }

  // No column selection, the first column alone resizing with the view, hierarchical, no focus
  // ring; editable with kTreeFlagEditLabels, check boxes with kTreeFlagCheckBoxes.
  void setDefaultSettingsAndFlags(LTreeFlags flags);

  // The tree manager the view holds (not the outline view's manager link, which the manager
  // sets on itself).
  LCocoaTreeViewManager* manager() const { return _manager.get(); }
  void setManager(std::shared_ptr<LCocoaTreeViewManager> manager);

  void textFieldReceivedFocus(LCocoaOutlineViewTextField* textField) override;
  void MouseDown(const appkit::Event& event) override;
  void RightMouseDown(const appkit::Event& event) override;

 private:
  std::shared_ptr<LCocoaTreeViewManager> _manager;
};
