#pragma once

#include <string_view>

#include "gui/controls/button_impl.h"

class LCocoaOutlineViewRowModel;
class LCocoaTreeViewManager;

// The check box in a tree row's cell: a click stores the new state in the row model and tells
// the manager. The row model and the manager are not owned. Main thread.
class LCocoaTreeViewCheckButton : public LCocoaButtonImpl {
 public:
  // A check box with an empty title whose click comes to handleCheckboxClick.
  LCocoaTreeViewCheckButton(const gfx::Rect& rect, LMacWindow* llibWindow);
  const char* ClassName() const override { return "LCocoaTreeViewCheckButton"; }

  // The row model's check state follows the button's (on: YES); then the manager hears of it.
  void handleCheckboxClick();

  LCocoaOutlineViewRowModel* row() const { return _row; }
  void setRow(LCocoaOutlineViewRowModel* row) { _row = row; }
  LCocoaTreeViewManager* treeViewManager() const { return _treeViewManager; }
  void setTreeViewManager(LCocoaTreeViewManager* manager) { _treeViewManager = manager; }

  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

 private:
  LCocoaOutlineViewRowModel* _row = nullptr;
  LCocoaTreeViewManager* _treeViewManager = nullptr;
};

// The view as a tree check button, or null.
LCocoaTreeViewCheckButton* AsTreeViewCheckButton(appkit::View* view);
