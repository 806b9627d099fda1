#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "gui/binding/association_keys.h"
#include "platform/appkit/outline_view.h"

class LCocoaOutlineViewManager;
class LCocoaOutlineViewTextField;
class LCustomCocoaScrollView;
class LMacWindow;

// The key under which an outline view looks up the command it sends to its window when it takes
// the focus (SetCommandId); without one the window only refreshes its controls.
extern const LAssociationKey kOutlineViewFocusKey;

// The outline view behind every list-like control of the toolkit (the list and tree views derive
// from it): a control of a window (its id as tag, commands to its window), with nested redraw
// suspension, the control's focus command, keys that never type-select while a modifier is held,
// and rows numbered by its manager, which is its delegate and data source. The window, the scroll
// view and the manager are not owned. Main thread only.
class LCocoaOutlineViewImpl : public appkit::OutlineView {
 public:
  LCocoaOutlineViewImpl(const gfx::Rect& frame, LMacWindow* llibWindow);
  ~LCocoaOutlineViewImpl() override;
  const char* ClassName() const override { return "LCocoaOutlineViewImpl"; }

  void setID(int id) { SetTag(id); }
  LMacWindow* llibWindow() const { return pWindow; }
  // Set by the manager when it takes the view on (null when it goes).
  LCocoaOutlineViewManager* manager() const { return manager_; }
  void setManager(LCocoaOutlineViewManager* manager) { manager_ = manager; }

  // --- Redraw suspension, nested: only the outermost begin and end reach the table; an end
  // without a begin reaches it at once and is not counted below 0.
  void beginUpdates();
  void endUpdates();
  bool isRedrawSuspended() const { return nBeginUpdatesCntr > 0; }
  uint64_t beginUpdatesCount() const { return nBeginUpdatesCntr; }
  // Runs the block with redrawing on; a suspension in force is lifted around it and put back.
  void runBlockEvenIfSuspended(const std::function<void()>& block);

  // A cell text field took the focus; the list and tree views act on it.
  virtual void textFieldReceivedFocus(LCocoaOutlineViewTextField* /*textField*/) {}
  // The first selected row; -1 when none.
  int firstSelectedRow() const;
  // Scrolls by one row height from the visible rectangle's origin, down or up; x stays.
  void scrollByOneRow(bool down);
  // Scrolls to (0, row x row height).
  void scrollToRow(int row);
  // The view itself when it is a cell text field, else its first direct subview that is one.
  static LCocoaOutlineViewTextField* getTextFieldForCellView(appkit::View* view);

  LCustomCocoaScrollView* scrollView() const { return _scrollView; }
  void setScrollView(LCustomCocoaScrollView* scrollView) { _scrollView = scrollView; }
  bool editable() const { return _editable; }
  void setEditable(bool editable) { _editable = editable; }
  bool singleRowSelection() const { return _singleRowSelection; }
  void setSingleRowSelection(bool single) { _singleRowSelection = single; }
  bool sortableHeader() const { return _sortableHeader; }
  void setSortableHeader(bool sortable) { _sortableHeader = sortable; }
  bool hierarchical() const { return _hierarchical; }
  void setHierarchical(bool hierarchical) { _hierarchical = hierarchical; }
  bool hasCheckboxes() const { return _hasCheckboxes; }
  void setHasCheckboxes(bool hasCheckboxes) { _hasCheckboxes = hasCheckboxes; }

  // Rows by the manager's numbering (nothing without a manager).
  appkit::TreeNode* ItemAtRow(int row) override;
  // The item the view showed at the row when it last laid its rows out (it differs from
  // ItemAtRow while the tree has changed and the view is not reloaded yet).
  appkit::TreeNode* shownItemAtRow(int row) { return appkit::OutlineView::ItemAtRow(row); }
  // Rows drag only while some row is selected.
  bool CanDragRowsWithIndexes(const appkit::IndexSet& rows, gfx::Point point) override;
  void KeyDown(const appkit::Event& event) override;
  bool BecomeFirstResponder() override;
  // An editable view with rows rebuilds its cells for the new state.
  void SetEnabled(bool enabled) override;

 protected:
  // The table's own update grouping, which the suspension reaches at its edges.
  virtual void tableBeginUpdates() { BeginUpdates(); }
  virtual void tableEndUpdates() { EndUpdates(); }

 private:
  LMacWindow* pWindow;
  uint64_t nBeginUpdatesCntr = 0;
  bool _editable = false;
  bool _singleRowSelection = false;
  bool _sortableHeader = false;
  bool _hierarchical = false;
  bool _hasCheckboxes = false;
  LCustomCocoaScrollView* _scrollView = nullptr;
  LCocoaOutlineViewManager* manager_ = nullptr;
};
