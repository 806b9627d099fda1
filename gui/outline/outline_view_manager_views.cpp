// LCocoaOutlineViewManager: cell and row views, expansion, selection, click commands and the
// window's pixels.

#include <cmath>

#include "gui/binding/list_control_click_handler.h"
#include "gui/commands/command_delivery.h"
#include "gui/fonts/character_unit.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_item_model.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_row_impl.h"
#include "gui/outline/outline_view_row_model.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/table_cell_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/tree_node.h"
#include "platform/appkit/window.h"

namespace {

// The image slot of an image cell and the text beside it.
constexpr double kImageX = 10;
constexpr double kImageWidth = 16;
// The image slot spans 10 to 26, so the text starts 5 points after it.
constexpr double kImageCellTextX = 31;

// A null view gives false, so the result of a failed reuse lookup can be passed in directly. The
// downcasts of reused views below rest on this test, which wants the exact class name: a subclass
// that reports another name does not match.
bool IsClass(const appkit::View* view, const char* name) {
  return view && std::string(view->ClassName()) == name;
}

}  // namespace

// Takes a view queued under the column's identifier or makes a new one, then sets text, image and
// colour on each call, because a reused view still shows those of the row it last served. The
// alignment is given only to new fields; that is enough, since views are reused within one column.
std::shared_ptr<appkit::View> LCocoaOutlineViewManager::ViewForTableColumn(
    appkit::OutlineView& /*view*/,
    appkit::TableColumn* column,
    appkit::TreeNode* item) {
  if (!outlineView_ || !column)
    return nullptr;
  LCocoaOutlineViewRowModel* row = rowModelOf(item);
  const std::string& columnId = column->Identifier();
  // An item without a row model, or a column without a cell, is no error: the text becomes empty
  // and the plain text branch below is taken.
  LCocoaOutlineViewItemModel* cell = row ? row->getColumnItem(columnId) : nullptr;
  const std::string text = cell ? cell->text() : std::string();
  std::optional<int> alignment;
  if (auto found = dictAlign.find(columnId); found != dictAlign.end())
    alignment = found->second;
  const double width = outlineView_->Frame().Width();
  const double height = outlineView_->RowHeight();

  std::shared_ptr<appkit::View> result;
  LCocoaOutlineViewTextField* field = nullptr;
  bool madeField = false;
  // Both layouts queue their views under the same column identifier, so the lookup can return a
  // view of the other kind. The class test in each branch rejects it, and a new view is made
  // instead.
  if (cell && cell->canShowImage() && !arrImages.empty()) {
    std::shared_ptr<appkit::View> reused = outlineView_->MakeViewWithIdentifier(columnId);
    auto* cellView = IsClass(reused.get(), "TableCellView")
                         ? static_cast<appkit::TableCellView*>(reused.get())
                         : nullptr;
    if (cellView) {
      field = AsOutlineViewTextField(cellView->GetTextField());
      // If the cell view holds some other kind of text field, field stays null and the colour, row
      // node and observer steps at the end are skipped.
      if (field) {
        field->SetEnabled(outlineView_->IsEnabled());
        field->setText(text.c_str());
      }
      result = reused;
    } else {
      auto made = std::make_shared<appkit::TableCellView>(gfx::Rect(0, 0, width, height));
      // This identifier is what MakeViewWithIdentifier looks for when the column next needs a
      // view.
      made->SetIdentifier(columnId);
      auto imageView =
          std::make_shared<appkit::ImageView>(gfx::Rect(kImageX, 0, kImageWidth, height));
      // The subview list holds the shared pointer, while SetImageView gets only the raw one, so
      // the image view has to be added as a subview to stay alive. The text field below follows
      // the same pattern.
      made->AddSubview(imageView);
      made->SetImageView(imageView.get());
      // The text gets what is left of the width: in an outline view 200 points wide the field
      // starts at 31 and is 169 wide.
      auto textField = LCocoaOutlineViewTextField::textFieldWithString(
          text.c_str(), gfx::Rect(kImageCellTextX, 0, width - kImageCellTextX, height),
          outlineView_, columnId, alignment);
      made->AddSubview(textField);
      made->SetTextField(textField.get());
      field = textField.get();
      madeField = true;
      cellView = made.get();
      result = std::move(made);
    }
    if (appkit::ImageView* imageView = cellView->GetImageView()) {
      // A negative row means the item has no row in the view at present; it then counts as not
      // selected. A selected row whose cell has no selected image falls back to the normal one.
      const int at = outlineView_->RowForItem(item);
      const bool selected = at >= 0 && outlineView_->IsRowSelected(at);
      imageView->SetImage(selected && cell->selectedImage() ? cell->selectedImage()
                                                            : cell->image());
    }
  } else {
    std::shared_ptr<appkit::View> reused = outlineView_->MakeViewWithIdentifier(columnId);
    if (LCocoaOutlineViewTextField* old = AsOutlineViewTextField(reused.get())) {
      old->SetEnabled(outlineView_->IsEnabled());  // a reused field follows the view's state
      old->setText(text.c_str());
      field = old;
      result = std::move(reused);
    } else {
      auto made = LCocoaOutlineViewTextField::textFieldWithString(
          text.c_str(), gfx::Rect(0, 0, width, 1), outlineView_, columnId, alignment);
      field = made.get();
      madeField = true;
      result = std::move(made);
    }
  }
  if (field) {
    // The system colour is set even when the row has none of its own, otherwise a reused field
    // would keep the colour of its previous row.
    field->SetTextColor(row && row->textColor()
                            ? *row->textColor()
                            : appkit::GetSystemColor(appkit::SystemColor::kText));
    // An editable field reads this node back to find its row when it is clicked or takes the
    // focus. It has to be renewed on reuse, or the field would select the row it served before.
    if (field->IsEditable() && item)
      field->setRowNode(item->shared_from_this());
    // A reused field still has its observers; adding them again would run each handler twice for
    // one notification.
    if (madeField)
      observeEditing(*field);
  }
  return result;
}

// The observer ids go to the field, whose destructor removes them, and that is why the handlers
// can hold the field as a plain pointer. The manager is held weakly, so a notification that comes
// after its end does nothing. The manager must be owned by a shared_ptr by now, or the weak
// pointer is empty and no handler runs.
void LCocoaOutlineViewManager::observeEditing(LCocoaOutlineViewTextField& field) {
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  std::weak_ptr<LCocoaOutlineViewManager> weakSelf = weak_from_this();
  LCocoaOutlineViewTextField* observed = &field;
  using Handler = void (LCocoaOutlineViewManager::*)(LCocoaOutlineViewTextField*);
  auto observe = [&](const char* name, Handler handler) {
    field.addObservation(center.AddObserver(
        name, &field, [weakSelf, observed, handler](const appkit::Notification&) {
          if (std::shared_ptr<LCocoaOutlineViewManager> self = weakSelf.lock())
            (self.get()->*handler)(observed);
        }));
  };
  observe(appkit::kControlTextDidBeginEditingNotification,
          &LCocoaOutlineViewManager::handleBeginEditing);
  observe(appkit::kControlTextDidEndEditingNotification,
          &LCocoaOutlineViewManager::handleEndEditing);
  observe(appkit::kControlTextDidChangeNotification, &LCocoaOutlineViewManager::handleEditChanging);
}

// The item plays no part in the choice, as row views are interchangeable; DidAddRowView gives each
// one its row's colour afterwards.
std::shared_ptr<appkit::TableRowView> LCocoaOutlineViewManager::RowViewForItem(
    appkit::OutlineView& /*view*/,
    appkit::TreeNode* /*item*/) {
  std::shared_ptr<appkit::View> reused =
      outlineView_ ? outlineView_->MakeViewWithIdentifier(LCocoaOutlineViewRowImpl::kIdentifier)
                   : nullptr;
  if (IsClass(reused.get(), "LCocoaOutlineViewRowImpl"))
    return std::static_pointer_cast<LCocoaOutlineViewRowImpl>(reused);
  return std::make_shared<LCocoaOutlineViewRowImpl>(outlineView_);
}

void LCocoaOutlineViewManager::DidAddRowView(appkit::OutlineView& view,
                                             appkit::TableRowView& rowView,
                                             int row) {
  // A reused row view takes the row's colour or none, never the colour of its last row.
  const LCocoaOutlineViewRowModel* model = rowModelOf(view.ItemAtRow(row));
  rowView.SetBackgroundColor(model ? model->backgroundColor() : std::nullopt);
}

void LCocoaOutlineViewManager::ItemDidExpand(appkit::OutlineView& /*view*/,
                                             appkit::TreeNode* item) {
  // Keeps the model's flag in step with what the view shows. Row editing is ended even for an item
  // without a row model.
  if (LCocoaOutlineViewRowModel* model = rowModelOf(item))
    model->setExpanded(true);
  endRowEditing();
}

void LCocoaOutlineViewManager::ItemDidCollapse(appkit::OutlineView& /*view*/,
                                               appkit::TreeNode* item) {
  if (LCocoaOutlineViewRowModel* model = rowModelOf(item))
    model->setExpanded(false);
  endRowEditing();
}

void LCocoaOutlineViewManager::SelectionDidChange(appkit::OutlineView& /*view*/) {
  // While the flag is set a change is only noted, and no command goes out. The note is not cleared
  // here, so the code that set the flag can read it afterwards and must reset it itself.
  if (bIgnoreSelectionChangeNotification) {
    bReceivedSelectionChangeNotification = true;
    return;
  }
  if (outlineView_)
    SendCommand(*outlineView_, static_cast<uint32_t>(_selectionChangeCommand), 0, pWindow);
}

// Does nothing when a handler exists, so the three setters can each call it first. The view's tag
// is read at this moment, so it has to be set before the first click command.
void LCocoaOutlineViewManager::createClickHandler() {
  if (!pWindow || clickHandler_ || !outlineView_)
    return;
  clickHandler_ = std::make_unique<LCocoaListControlClickHandler>(
      static_cast<uint32_t>(outlineView_->Tag()), static_cast<LWindow*>(pWindow));
}

// The commands are lost with the handler: the getters return -1 from here on, and the next setter
// starts with a new handler.
void LCocoaOutlineViewManager::destroyClickHandler() {
  if (clickHandler_)
    clickHandler_->Invalidate();
  clickHandler_.reset();
}

// Without a window or an outline view no handler can be made and the command is dropped, not kept
// for later. The same holds for the other two setters.
void LCocoaOutlineViewManager::setClickCommand(int command) {
  createClickHandler();
  if (clickHandler_)
    clickHandler_->clickCommand = static_cast<uint32_t>(command);
}

void LCocoaOutlineViewManager::setDoubleClickCommand(int command) {
  createClickHandler();
  if (clickHandler_)
    clickHandler_->doubleClickCommand = static_cast<uint32_t>(command);
}

void LCocoaOutlineViewManager::setRightClickCommand(int command) {
  createClickHandler();
  if (clickHandler_)
    clickHandler_->rightClickCommand = static_cast<uint32_t>(command);
}

// -1 means that there is no handler. A command set to -1 also comes back as -1, so the two cases
// look the same to the caller.
int LCocoaOutlineViewManager::clickCommand() const {
  return clickHandler_ ? static_cast<int>(clickHandler_->clickCommand) : -1;
}

int LCocoaOutlineViewManager::doubleClickCommand() const {
  return clickHandler_ ? static_cast<int>(clickHandler_->doubleClickCommand) : -1;
}

int LCocoaOutlineViewManager::rightClickCommand() const {
  return clickHandler_ ? static_cast<int>(clickHandler_->rightClickCommand) : -1;
}

// Goes from screen to window to content view and then to pixels. Without a window the result is
// (0, 0), which a caller cannot tell from the real origin.
gfx::Point LCocoaOutlineViewManager::screenPointsToWindowPixels(gfx::Point screenPoint) const {
  LCocoaWindowContentView* windowView = pWindow ? pWindow->GetView() : nullptr;
  appkit::Window* window = windowView ? windowView->GetWindow() : nullptr;
  if (!window)
    return gfx::Point{0, 0};
  const gfx::Point inWindow = window->ConvertPointFromScreen(screenPoint);
  // A null source view stands for the window's own coordinates.
  const gfx::Point inView = windowView->ConvertPointFromView(inWindow, nullptr);
  const double scale = GetBackingScaleFactor(*windowView);
  // Adding 0.5 before cutting off the fraction rounds coordinates from 0 up to the nearest pixel:
  // 10.3 points at scale 2 give 20.6, then 21.1, then 21.
  return gfx::Point{std::trunc(inView.x * scale + 0.5), std::trunc(inView.y * scale + 0.5)};
}
