// LCocoaListViewManager: row colours and the check boxes of the check-box column.

#include <cstring>

#include "gui/commands/command_delivery.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_cell_buttons.h"
#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"

// Keeps row colours in the row models and check states in the button views. The colour setters and
// resets change an optional colour in the model and then reload with the selection restored. A
// check state is read from and written to the button itself, so those calls may have to create the
// cell view first. Whether a box is shown is stored in the model and copied to a button that
// already exists.
gfx::Color LCocoaListViewManager::colorOf(const LGuiColor& color) {
  // Each channel drops its low 8 bits, so 0x8000 becomes 0x80 and 0xFFFF becomes 0xFF.
  return gfx::Color::FromRgba8(color.red >> 8, color.green >> 8, color.blue >> 8);
}

void LCocoaListViewManager::setBackgroundColor(int row, const LGuiColor& color) {
  // A row index without a model changes nothing and triggers no reload; the other colour calls
  // follow the same rule.
  if (LCocoaListViewRowModel* model = rowAtIndex(row)) {
    model->setBackgroundColor(colorOf(color));
    reloadAndRestoreSelections();
  }
}

void LCocoaListViewManager::setTextColor(int row, const LGuiColor& color) {
  if (LCocoaListViewRowModel* model = rowAtIndex(row)) {
    model->setTextColor(colorOf(color));
    reloadAndRestoreSelections();
  }
}

void LCocoaListViewManager::resetBackgroundColor(int row) {
  if (LCocoaListViewRowModel* model = rowAtIndex(row)) {
    // No value differs from any real colour: after this isBackgroundColorSet is false, whereas a
    // row set to black still reports true.
    model->setBackgroundColor(std::nullopt);
    reloadAndRestoreSelections();
  }
}

void LCocoaListViewManager::resetTextColor(int row) {
  if (LCocoaListViewRowModel* model = rowAtIndex(row)) {
    model->setTextColor(std::nullopt);
    reloadAndRestoreSelections();
  }
}

bool LCocoaListViewManager::isBackgroundColorSet(int row) const {
  LCocoaListViewRowModel* model = rowAtIndex(row);
  return model && model->backgroundColor().has_value();
}

bool LCocoaListViewManager::isTextColorSet(int row) const {
  LCocoaListViewRowModel* model = rowAtIndex(row);
  return model && model->textColor().has_value();
}

namespace {

// The check button of the row (its cell view made when needed), or null.
LCocoaListViewCheckButton* CheckButton(LCocoaListViewImpl* list, int row, bool make) {
  // Looked up by identifier, so the result does not depend on where the column stands. A missing
  // list gives -1 and ends at the next check.
  const int column = list ? list->ColumnWithIdentifier(kListViewCheckboxColumnId) : -1;
  if (column < 0 || row < 0 || row >= list->NumberOfRows())
    return nullptr;
  appkit::View* cell = list->ViewAtColumnRow(column, row, make);
  // The cast is unchecked, so the class name is compared first. The match is exact: a subclass
  // reporting another name yields null.
  return cell && std::strcmp(cell->ClassName(), "LCocoaListViewCheckButton") == 0
             ? static_cast<LCocoaListViewCheckButton*>(cell)
             : nullptr;
}

}  // namespace

void LCocoaListViewManager::changeCheckState(int row, bool check) {
  if (!_hasCheckboxColumn)
    return;
  // Asks for the view to be made, so a row that has no cell view yet can still take the state,
  // which is set on the button and not in the row model.
  if (LCocoaListViewCheckButton* button = CheckButton(listView_, row, true))
    button->SetState(check ? appkit::kOnState : appkit::kOffState);
}

bool LCocoaListViewManager::isRowChecked(int row) {
  if (!_hasCheckboxColumn)
    return false;
  // The button is the source of the answer, so this too may create the cell view, which is why the
  // method is not const. No button reads as unchecked.
  const LCocoaListViewCheckButton* button = CheckButton(listView_, row, true);
  return button && button->State() == appkit::kOnState;
}

void LCocoaListViewManager::showCheck(int row, bool show) {
  if (!_hasCheckboxColumn)
    return;
  LCocoaListViewRowModel* model = rowAtIndex(row);
  if (!model)
    return;
  // The model is updated first and keeps the choice for a row without a button. The lookup below
  // passes false, so no view is created just to be hidden.
  model->setShowCheckBox(show);
  if (LCocoaListViewCheckButton* button = CheckButton(listView_, row, false))
    button->SetHidden(!show);
}

void LCocoaListViewManager::handleCheckboxClick() {
  if (listView_)
    SendCommand(*listView_, static_cast<uint32_t>(_checkStateChangeCommand), 0, pWindow);
}
