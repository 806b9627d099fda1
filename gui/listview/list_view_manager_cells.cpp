// LCocoaListViewManager: the cell kinds of columns and their cell views (pull-down lists, combo
// boxes, editable texts, clickable buttons, check boxes), the pull-down and combo openings, and
// the reports of cell editing and clicks to the caller's handlers.

#include <string>

#include "gui/binding/association_keys.h"
#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/listview/list_view_cell_buttons.h"
#include "gui/listview/list_view_cell_target.h"
#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"
#include "gui/outline/outline_view_item_model.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/pulldown/pull_down_list.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"

namespace {

// On a pull-down cell's menu: the pull-down list it belongs to (the list owns the menu).
const LAssociationKey kPullDownCellKey{"list pull-down cell of a menu"};
// On a combo box cell: its observation of the list's opening and closing, ended with the box.
const LAssociationKey kComboBoxCellObservationKey{"list combo box cell observation"};

// Removes its observers when it goes.
class ObservationsOfView {
 public:
  ~ObservationsOfView() {
    for (appkit::ObserverId id : ids)
      appkit::NotificationCenter::Default().RemoveObserver(id);
  }
  std::vector<appkit::ObserverId> ids;
};

// The name is compared for equality, so an object of a derived class with its own class name does
// not match. The static_casts in this file rely on this check to know the view's type; a null view
// is no match.
bool IsClass(const appkit::View* view, const char* name) {
  return view && std::string(view->ClassName()) == name;
}

// The text of a cell field: what is being typed while it is edited.
std::string FieldText(const LCocoaOutlineViewTextField& field) {
  if (const appkit::FieldEditor* editor = field.CurrentEditor())
    return editor->Text();
  return field.StringValue();
}

}  // namespace

// --- Cell kinds.

int LCocoaListViewManager::cellKindOfColumn(const std::string& columnId) const {
  // A lookup without insertion: a column that was never given a kind, the check-box column
  // included, reads as plain text and leaves the map unchanged.
  const auto found = columnKinds_.find(columnId);
  return found == columnKinds_.end() ? kListCellText : found->second;
}

// Reads the table until a column number that is negative or past the table's last column. With
// three table columns, entries for 0, 5 and 1 apply only the first, because 5 ends the walk. Kinds
// are stored under the column's identifier, so they stay with a column that is moved later.
// Columns not listed keep their earlier kind, and a null table changes no kind but makes the list
// not editable.
void LCocoaListViewManager::setExtColumns(const LVExtCol* columns) {
  if (!listView_)
    return;
  bool anyEditable = false;
  const auto& tableColumns = listView_->TableColumns();
  for (const LVExtCol* entry = columns;
       entry && entry->column >= 0 && entry->column < static_cast<int>(tableColumns.size());
       ++entry) {
    appkit::TableColumn& column = *tableColumns[entry->column];
    column.SetEditable(entry->kind == kListCellEditableText);
    columnKinds_[column.Identifier()] = entry->kind;
    anyEditable = anyEditable || column.IsEditable();
  }
  listView_->setEditable(anyEditable);
}

// Ends at the first out-of-range column, as setExtColumns does. Both methods write to the same
// map, so a column has one kind and the later call decides it.
void LCocoaListViewManager::setDropDownColumns(const LVDropDownCol* columns) {
  if (!listView_)
    return;
  const auto& tableColumns = listView_->TableColumns();
  for (const LVDropDownCol* entry = columns;
       entry && entry->column >= 0 && entry->column < static_cast<int>(tableColumns.size());
       ++entry)
    columnKinds_[tableColumns[entry->column]->Identifier()] = kListCellPullDown;
}

// --- Cell views.

LListViewCellTarget& LCocoaListViewManager::cellTarget() {
  // Made at first use and not in the constructor, because shared_from_this works only once a
  // shared_ptr owns the manager. One target serves all pull-down and button cells. The manager
  // owns it while it holds the manager weakly, so the two do not keep each other alive.
  if (!cellTarget_)
    cellTarget_ = std::make_shared<LListViewCellTarget>(
        std::static_pointer_cast<LCocoaListViewManager>(shared_from_this()));
  return *cellTarget_;
}

// Chooses the cell view by the column's kind, then gives it the list's enabled state. The row
// model or the cell may be missing; the text is then empty and the builders cope with a null cell
// or row. The check-box column is recognised by its identifier in the default branch, since it
// normally has no kind of its own.
std::shared_ptr<appkit::View> LCocoaListViewManager::ViewForTableColumn(appkit::OutlineView& view,
                                                                        appkit::TableColumn* column,
                                                                        appkit::TreeNode* item) {
  if (!listView_ || !column)
    return nullptr;
  const std::string& columnId = column->Identifier();
  LCocoaOutlineViewRowModel* row = rowModelOf(item);
  const LCocoaOutlineViewItemModel* cell = row ? row->getColumnItem(columnId) : nullptr;
  const std::string text = cell ? cell->text() : std::string();

  std::shared_ptr<appkit::View> result;
  switch (cellKindOfColumn(columnId)) {
    case kListCellPullDown:
      result = pullDownCell(columnId, cell);
      break;
    case kListCellComboBox:
      result = comboBoxCell(columnId, text);
      break;
    case kListCellButton:
      result = buttonCell(columnId, cell);
      break;
    case kListCellEditableText:
      // Each request for an editable cell turns editing on for the whole list, so switching it off
      // elsewhere lasts only until the next such cell is made.
      listView_->setEditable(true);
      result = LCocoaOutlineViewManager::ViewForTableColumn(view, column, item);
      break;
    default:
      result = columnId == kListViewCheckboxColumnId
                   ? checkBoxCell(row)
                   : LCocoaOutlineViewManager::ViewForTableColumn(view, column, item);
      break;
  }
  // Cell controls follow the list's state.
  if (auto* control = AsCellControl(result.get()))
    control->SetEnabled(listView_->IsEnabled());
  return result;
}

// Returns the view as a control when it is one of the four cell controls made here or an outline
// text field, and otherwise null, which leaves the view's enabled state alone. A new kind of cell
// control has to be added here to follow the list's state.
appkit::Control* LCocoaListViewManager::AsCellControl(appkit::View* view) {
  if (IsClass(view, "LCocoaPullDownListImpl") || IsClass(view, "LCocoaComboBoxImpl") ||
      IsClass(view, "LCocoaListViewClickableButton") || IsClass(view, "LCocoaListViewCheckButton"))
    return static_cast<appkit::Control*>(view);
  return AsOutlineViewTextField(view);
}

std::shared_ptr<appkit::View> LCocoaListViewManager::pullDownCell(
    const std::string& columnId,
    const LCocoaOutlineViewItemModel* cell) {
  const std::string text = cell ? cell->text() : std::string();
  std::shared_ptr<appkit::View> reused = listView_->MakeViewWithIdentifier(columnId);
  // A reused list already has its target, action, menu delegate and menu association from when it
  // was made, so only the title has to change. Its old items may stay, because menuWillOpen
  // replaces them before they are shown when a drop-down handler is set.
  if (IsClass(reused.get(), "LCocoaPullDownListImpl")) {
    static_cast<LCocoaPullDownListImpl*>(reused.get())->SetTitle(text);
    return reused;
  }
  auto list = std::make_shared<LCocoaPullDownListImpl>(
      gfx::Rect(0, 0, listView_->Frame().Width(), 1), pWindow);
  list->SetIdentifier(columnId);
  list->SetBordered(false);
  list->SetTarget(&cellTarget());
  list->SetAction(std::string(LListViewCellTarget::kPullDownAction));
  list->GetMenu().SetDelegate(&cellTarget());
  if (cell && !text.empty()) {
    list->addItem(text.c_str());
    list->selectAtIndex(0);  // the title shows the cell's text
  }
  // menuWillOpen is given only the menu and finds the list through this pointer; without it the
  // method returns before filling anything.
  list->GetMenu().SetAssociatedPointer(&kPullDownCellKey, list.get());
  return list;
}

std::shared_ptr<appkit::View> LCocoaListViewManager::comboBoxCell(const std::string& columnId,
                                                                  const std::string& text) {
  std::shared_ptr<appkit::View> reused = listView_->MakeViewWithIdentifier(columnId);
  if (LCocoaComboBoxImpl* box = AsComboBoxImpl(reused.get())) {
    box->SetStringValue(text);
    return reused;
  }
  auto box =
      std::make_shared<LCocoaComboBoxImpl>(gfx::Rect(0, 0, listView_->Frame().Width(), 1), pWindow);
  // Only a new box gets a manager and observers. A reused one keeps both, so adding them again
  // would report each opening twice.
  box->setManager(std::make_shared<LCocoaComboBoxManager>(box.get(), pWindow));
  box->SetIdentifier(columnId);
  box->SetStringValue(text);
  // The box's own manager stays its delegate; the list hears the opening and closing of its
  // list through their notifications, for as long as the box lives.
  auto observations = std::make_shared<ObservationsOfView>();
  std::weak_ptr<LCocoaOutlineViewManager> weakSelf = weak_from_this();
  LCocoaComboBoxImpl* observed = box.get();
  // The cast to the base comes before the conversion to void*, because the address of the ComboBox
  // part can differ from that of the whole object and the notifications are matched by address.
  const void* object = static_cast<const appkit::ComboBox*>(observed);
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  // The callbacks hold the manager weakly and the box by plain pointer. A shared pointer to the
  // box would keep it alive through its own observer, so the observer would never be removed; the
  // plain pointer is enough because the observers end with the box.
  observations->ids.push_back(center.AddObserver(
      appkit::kComboBoxWillPopUpNotification, object, [weakSelf, observed](const auto&) {
        if (auto self = weakSelf.lock())
          static_cast<LCocoaListViewManager*>(self.get())->comboBoxWillPopUp(observed);
      }));
  observations->ids.push_back(center.AddObserver(
      appkit::kComboBoxWillDismissNotification, object, [weakSelf, observed](const auto&) {
        if (auto self = weakSelf.lock())
          static_cast<LCocoaListViewManager*>(self.get())->comboBoxWillDismiss(observed);
      }));
  box->SetAssociatedObject(&kComboBoxCellObservationKey, observations);
  return box;
}

std::shared_ptr<appkit::View> LCocoaListViewManager::buttonCell(
    const std::string& columnId,
    const LCocoaOutlineViewItemModel* cell) {
  // No identifier: a new button for every request.
  auto button = std::make_shared<LCocoaListViewClickableButton>(
      gfx::Rect(0, 0, listView_->Frame().Width(), 1));
  gfx::TextAttributes attributes;
  attributes.foreground = appkit::GetSystemColor(appkit::SystemColor::kText);
  button->SetAttributedTitle(gfx::AttributedString(cell ? cell->text() : "", attributes));
  // The cell's own image comes first. Without one, a button in data column 0 shows the first image
  // of the list, and buttons in other columns show none.
  if (cell && cell->canShowImage() && cell->image())
    button->SetImage(cell->image());
  else if (!arrColumnIDs.empty() && columnId == arrColumnIDs.front() && !arrImages.empty())
    button->SetImage(arrImages.front());
  button->SetBordered(false);
  button->SetImageScaling(appkit::ImageScaling::kProportionallyDown);
  button->SetHighlightsBy(0);
  button->SetTarget(&cellTarget());
  button->SetAction(std::string(LListViewCellTarget::kCellClickAction));
  return button;
}

std::shared_ptr<appkit::View> LCocoaListViewManager::checkBoxCell(LCocoaOutlineViewRowModel* row) {
  std::shared_ptr<appkit::View> reused =
      listView_->MakeViewWithIdentifier(kListViewCheckboxColumnId);
  std::shared_ptr<LCocoaListViewCheckButton> button;
  if (IsClass(reused.get(), "LCocoaListViewCheckButton")) {
    button = std::static_pointer_cast<LCocoaListViewCheckButton>(reused);
  } else {
    button = std::make_shared<LCocoaListViewCheckButton>(gfx::Rect(0, 0, 14.0, 1.0), pWindow);
    button->SetIdentifier(kListViewCheckboxColumnId);
    button->setListViewManager(this);
  }
  // The row, state and visibility are set on every request, since a reused button may have
  // belonged to another row. Without a row the button is off and hidden.
  button->setRow(row);
  button->SetState(row && row->checkboxState() ? appkit::kOnState : appkit::kOffState);
  button->SetHidden(!row || !row->showCheckBox());
  return button;
}

// --- Pull-down and combo openings.

void LCocoaListViewManager::menuWillOpen(appkit::Menu& menu) {
  if (!listView_)
    return;
  // Any cell edit ends: the open pull-down (none unless another menu is open) or the window
  // takes the focus.
  if (appkit::Window* window = listView_->GetWindow();
      window && window->FirstResponder() != _openedPDL)
    (void)window->MakeFirstResponder(_openedPDL);
  // The focus has already moved by now, so a cell edit ends even when no handler is set or the
  // menu belongs to no cell.
  auto* list = static_cast<LCocoaPullDownListImpl*>(menu.AssociatedPointer(&kPullDownCellKey));
  if (!pDropDownHandler || !list)
    return;
  // Set before FillItems, which receives only the tag, column and row; the handler can reach the
  // list to fill through openedPDL().
  _openedPDL = list;
  const int row = listView_->RowForView(list);
  const int column = dataColumnForView(list);
  // Copied before the items are deleted, then put back, so that opening the menu does not change
  // the text the cell shows. If "Red" was shown and the refilled items include "Red", that item is
  // selected again.
  const std::string title = list->Title();
  list->deleteAllItems();
  pDropDownHandler->FillItems(listView_->Tag(), column, row);
  list->SetTitle(title);
  if (!title.empty())
    (void)list->SelectItemWithTitle(title);
}

void LCocoaListViewManager::menuDidClose(appkit::Menu& /*menu*/) {
  if (pDropDownHandler)
    _openedPDL = nullptr;
}

void LCocoaListViewManager::handlePDLItemSelection(LCocoaPullDownListImpl* list) {
  if (!pDropDownHandler || !list || !listView_)
    return;
  // The title is brought up to date with the choice before the handler is told, so a handler that
  // reads the list sees the new text.
  list->updateTitle();
  const uint32_t index = list->getSelectedItem();
  pDropDownHandler->OnItemSelected(listView_->Tag(), listView_->RowForView(list),
                                   dataColumnForView(list), static_cast<int>(index),
                                   list->getItemTitleAtIndex(index).c_str());
}

void LCocoaListViewManager::comboBoxWillPopUp(LCocoaComboBoxImpl* box) {
  if (!pExtColumnsHandler || !listView_)
    return;
  // As with pull-downs, the opened box is recorded before the handler runs, because FillComboItems
  // is not passed the box. The old items go first so that repeated openings do not pile them up.
  _openedComboBox = box;
  if (box->manager())
    box->manager()->deleteAllItems();
  pExtColumnsHandler->FillComboItems(listView_->Tag(), listView_->RowForView(box),
                                     dataColumnForView(box));
}

void LCocoaListViewManager::comboBoxWillDismiss(LCocoaComboBoxImpl* /*box*/) {
  if (pExtColumnsHandler)
    _openedComboBox = nullptr;
}

// --- Editing and clicks.

bool LCocoaListViewManager::cellOf(const appkit::View* view, int* row, int* column) const {
  *row = listView_ ? listView_->RowForView(view) : -1;
  *column = dataColumnForView(view);
  // Both outputs are written even when the answer is false. The check-box column has data column
  // -1, so its views never count as a cell here.
  return *row >= 0 && *column >= 0;
}

void LCocoaListViewManager::handleBeginEditing(LCocoaOutlineViewTextField* field) {
  if (!listView_ || !field)
    return;
  // The edit handler hears of every edit by the list's tag alone, while the extended-column
  // handler is told only when the field's row and data column can be found.
  if (pEditHandler)
    pEditHandler->OnBeginEdit(listView_->Tag());
  int row = -1, column = -1;
  if (pExtColumnsHandler && cellOf(field, &row, &column)) {
    // The argument order differs between these calls: OnBeginEdit takes the column before the row,
    // OnTextChange the row before the column. Both are ints, so the compiler does not catch a
    // swap. The text follows at once so that the handler knows what the edit starts from.
    pExtColumnsHandler->OnBeginEdit(listView_->Tag(), column, row);
    pExtColumnsHandler->OnTextChange(listView_->Tag(), row, column, FieldText(*field).c_str());
  }
}

void LCocoaListViewManager::handleEditChanging(LCocoaOutlineViewTextField* field) {
  int row = -1, column = -1;
  if (listView_ && field && pExtColumnsHandler && cellOf(field, &row, &column))
    pExtColumnsHandler->OnTextChange(listView_->Tag(), row, column, FieldText(*field).c_str());
}

void LCocoaListViewManager::textFieldReceivedFocus(LCocoaOutlineViewTextField* field) {
  // Gaining focus is reported as a text change, which gives the handler the field's current text
  // before anything is typed.
  handleEditChanging(field);
}

void LCocoaListViewManager::handleEndEditing(LCocoaOutlineViewTextField* field) {
  if (!listView_ || !field)
    return;
  // Read once before either handler runs, so both get the same text even if the first one changes
  // the field. The pointer they receive is valid only during the call; a handler that keeps the
  // text must copy it.
  const std::string text = FieldText(*field);
  if (pEditHandler)
    pEditHandler->OnEndEdit(listView_->Tag(), text.c_str());
  int row = -1, column = -1;
  // Tested after the edit handler has run: a field that is no longer inside the list has no row or
  // column to report.
  if (pExtColumnsHandler && field->IsDescendantOf(listView_) && cellOf(field, &row, &column))
    pExtColumnsHandler->OnEndEdit(listView_->Tag(), row, column, text.c_str(), field);
}

void LCocoaListViewManager::handleCellClick(appkit::View* button) {
  int row = -1, column = -1;
  // A missing list view needs no test of its own, because cellOf then gives row -1 and answers
  // false.
  if (pExtColumnsHandler && button && cellOf(button, &row, &column))
    pExtColumnsHandler->OnCellClick(row, column);
}

void LCocoaListViewManager::showExtControlForRow(int row, int column, bool click) {
  if (!listView_ || column < 0 || column >= dataColumnCount())
    return;
  // Added rows reach the view only with a queued reload, so it is done now; otherwise a row added
  // just before this call could not be edited yet.
  ReloadAndRestoreSelectionsNow(false);
  const std::string& columnId = arrColumnIDs[column];
  switch (cellKindOfColumn(columnId)) {
    case kListCellButton:
      if (click && pExtColumnsHandler)
        pExtColumnsHandler->OnCellClick(row, column);
      break;
    case kListCellEditableText:
      if (pExtColumnsHandler) {
        // editItem wants the position in the table, not the data column. With the check-box column
        // in front and no columns moved, data column 0 is at display column 1.
        const int displayColumn = listView_->ColumnWithIdentifier(columnId);
        listView_->editItem(row, displayColumn);
        pExtColumnsHandler->OnBeginEdit(listView_->Tag(), displayColumn, row);
      }
      break;
    default:
      break;
  }
}

// --- The cell target.

bool LListViewCellTarget::RespondsToAction(std::string_view action) const {
  return action == kPullDownAction || action == kCellClickAction;
}

void LListViewCellTarget::PerformAction(std::string_view action, appkit::Responder* sender) {
  // The shared pointer keeps the manager alive until the action is finished, even if a handler
  // drops the last other reference. Cells may outlive the manager, and their actions then do
  // nothing.
  std::shared_ptr<LCocoaListViewManager> manager = manager_.lock();
  // Only the cells this target was given to send these actions, and they are views.
  auto* view = static_cast<appkit::View*>(sender);
  if (!manager || !view)
    return;
  // The class is checked before the cast. A pull-down action from any other kind of view is
  // dropped, as it does not match the click branch either.
  if (action == kPullDownAction && IsClass(view, "LCocoaPullDownListImpl"))
    manager->handlePDLItemSelection(static_cast<LCocoaPullDownListImpl*>(view));
  else if (action == kCellClickAction)
    manager->handleCellClick(view);
}

void LListViewCellTarget::MenuWillOpen(appkit::Menu& menu) {
  if (std::shared_ptr<LCocoaListViewManager> manager = manager_.lock())
    manager->menuWillOpen(menu);
}

void LListViewCellTarget::MenuDidClose(appkit::Menu& menu) {
  if (std::shared_ptr<LCocoaListViewManager> manager = manager_.lock())
    manager->menuDidClose(menu);
}
