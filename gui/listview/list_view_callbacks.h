#pragma once

#include <cstdint>

#include "gui/byid/list_view_sorter.h"

class LCocoaListViewManager;
class LCocoaOutlineViewTextField;
class LDragSource;

// The objects through which dialog code takes part in a list view's sorting (LListViewSorter,
// gui/byid/list_view_sorter.h), editing, drop-down and combo cells and row drags. Each is the
// caller's: the list's manager only stores its address and calls it on the main thread, and the
// caller keeps it alive while it is set. Every operation does nothing unless a dialog overrides
// it. The control id passed is the list view's tag; columns are data column numbers.

// What a column's cells are.
enum LListCellKind : int32_t {
  kListCellText = 0,
  kListCellPullDown = 1,
  kListCellComboBox = 2,
  kListCellEditableText = 3,
  kListCellButton = 4,
};

// Told when the user starts and ends editing a text cell.
class LListViewLabelEditHandler {
 public:
  virtual ~LListViewLabelEditHandler() = default;
  virtual void OnBeginEdit(int /*controlId*/) {}
  virtual void OnEndEdit(int /*controlId*/, const char* /*text*/) {}
};

// Fills the pull-down lists of pull-down columns when they open and hears the choice.
class LListViewDropDownHandler {
 public:
  virtual ~LListViewDropDownHandler() = default;
  // The cell's list was emptied: add its items (LCocoaPullDownListImpl::addItem on the open list,
  // the manager's openedPDL).
  virtual void FillItems(int /*controlId*/, int /*column*/, int /*row*/) {}
  virtual void OnItemSelected(int /*controlId*/,
                              int /*row*/,
                              int /*column*/,
                              int /*itemIndex*/,
                              const char* /*title*/) {}

  // Stored by the toolkit when it installs the handler.
  LCocoaListViewManager* manager = nullptr;
};

// Takes part in the cells of extended columns: fills combo boxes, hears edits of text cells and
// clicks on button cells. The toolkit installs one such object also as the list's drop-down
// handler, so it hears its pull-down columns too; a pull-down fill reaches FillComboItems unless
// FillItems is overridden.
class LListViewExtColumnHandler : public LListViewDropDownHandler {
 public:
  void FillItems(int controlId, int column, int row) override {
    FillComboItems(controlId, row, column);
  }
  // The cell's combo box was emptied: add its items (the manager's openedComboBox).
  virtual void FillComboItems(int /*controlId*/, int /*row*/, int /*column*/) {}
  // `field` is the cell's text field.
  virtual void OnEndEdit(int /*controlId*/,
                         int /*row*/,
                         int /*column*/,
                         const char* /*text*/,
                         LCocoaOutlineViewTextField* /*field*/) {}
  virtual void OnCellClick(int /*row*/, int /*column*/) {}
  virtual void OnBeginEdit(int /*controlId*/, int /*column*/, int /*row*/) {}
  virtual void OnTextChange(int /*controlId*/, int /*row*/, int /*column*/, const char* /*text*/) {}
};

// Hears a drag of rows out of a list: its start, its moves, where it was dropped and where it
// ended (x and y in window pixels).
class LListViewDragHandler {
 public:
  virtual ~LListViewDragHandler() = default;
  // `row` is the list row under the drop point: 0 above the rows, the row count below them.
  virtual void OnDrop(int /*controlId*/, int /*row*/) {}
  virtual void OnDragStart(int /*controlId*/) {}
  virtual void OnDragEnd(int /*controlId*/, int /*x*/, int /*y*/) {}
  virtual void OnDragMove(int /*controlId*/, int /*x*/, int /*y*/) {}

  // Set by the toolkit when it installs the handler.
  int32_t controlId = 0;
  LCocoaListViewManager* manager = nullptr;
  // The window's drag source whose session the list clears when its own drag ends; may be null.
  LDragSource* dragSource = nullptr;
};
