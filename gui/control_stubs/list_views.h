#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/views/view_base.h"

// Stand-ins for the control library's list views (see README.md): the outline view, the list
// view (an outline view kind) and the list view manager. Main thread only.

class LCocoaListViewManager;

class LCocoaOutlineViewImpl : public LCocoaViewBase {
 public:
  LCocoaOutlineViewImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaOutlineViewImpl"; }
  bool AcceptsFirstResponder() override { return IsEnabled(); }

  void setID(int id) { SetTag(id); }
  // The column header strip along the top (a subview), or null.
  appkit::View* headerView() const { return header_.get(); }
  LCocoaListViewManager* manager() const { return manager_; }
  void setManager(LCocoaListViewManager* manager) { manager_ = manager; }

 private:
  std::shared_ptr<appkit::View> header_;
  LCocoaListViewManager* manager_ = nullptr;
};

class LCocoaListViewImpl : public LCocoaOutlineViewImpl {
 public:
  using LCocoaOutlineViewImpl::LCocoaOutlineViewImpl;
  const char* ClassName() const override { return "LCocoaListViewImpl"; }
};

// Whether the view is an outline view or one of its kinds.
bool IsOutlineView(const appkit::View* view);

// Keeps a list view's rows (one text per column here).
class LCocoaListViewManager {
 public:
  explicit LCocoaListViewManager(LCocoaListViewImpl* listView) : listView_(listView) {}
  // Appends a row with its first column's text; returns its index.
  int addRow(const std::string& text);
  void deleteAllRows() { rows_.clear(); }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  void setItemText(const std::string& text, int row, int column);
  // Empty for a row or column out of range.
  std::string getItemText(int row, int column) const;
  LCocoaListViewImpl* listView() const { return listView_; }

 private:
  LCocoaListViewImpl* listView_;
  std::vector<std::vector<std::string>> rows_;
};
