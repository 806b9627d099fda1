/*
 * Implements the text field of an outline view cell, from its set-up by view and column to the end
 * of an edit in place. In an editable list view a mouse press first selects the field's row,
 * because the field refuses the focus while another row is selected. On taking the focus it saves
 * its text, which Escape puts back, and the end of the edit restores a saved colour. The field is
 * its own delegate and reaches its row through a weak link to the tree node, so it keeps no row
 * alive.
 */
#include "gui/outline/outline_view_text_field.h"

#include <cstring>

#include "gui/controls/text_field_additions.h"
#include "gui/outline/outline_alignment.h"
#include "gui/outline/outline_view_impl.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/graphics/font.h"

const LAssociationKey kOutlineViewRowNodeKey{"outline view row node"};

namespace {

constexpr const char* kListViewClassName = "LCocoaListViewImpl";

// Searches depth first, starting with the view itself, which must not be null.
appkit::View* FindResponderView(appkit::View* view, const appkit::Responder* responder) {
  if (static_cast<const appkit::Responder*>(view) == responder)
    return view;
  for (const std::shared_ptr<appkit::View>& subview : view->Subviews())
    if (appkit::View* found = FindResponderView(subview.get(), responder))
      return found;
  return nullptr;
}

}  // namespace

LCocoaOutlineViewTextField::LCocoaOutlineViewTextField(LCocoaOutlineViewImpl* outlineView,
                                                       const std::string& columnId,
                                                       std::optional<int> alignment,
                                                       const gfx::Rect& rect)
    : appkit::TextField(rect), outlineView_(outlineView) {
  APPKIT_CHECK_MAIN_THREAD();
  SetIdentifier(columnId);
  const appkit::TableColumn* column =
      outlineView ? outlineView->TableColumnWithIdentifier(columnId) : nullptr;
  // The view and the column must both allow editing, and an unknown column counts as not editable.
  // This is read once, so a later change of either does not reach an existing field by itself.
  SetEditable(outlineView && outlineView->editable() && column && column->IsEditable());
  appkit::TextField::SetEnabled(!outlineView || outlineView->IsEnabled());
  SetDrawsBackground(false);
  SetBezeled(false);
  SetAutoresizingMask(appkit::kViewWidthSizable | appkit::kViewHeightSizable);
  if (alignment)
    SetAlignment(TextAlignmentFromNumber(*alignment));
  SetLineBreakMode(gfx::LineBreakMode::kTruncateMiddle);
  SetFont(gfx::Font::LabelFont(gfx::kSystemFontSize - 1));
  SetTextColor(appkit::GetSystemColor(appkit::SystemColor::kText));
  // As its own delegate the field gets ControlTextDidEndEditing, where the colour is restored.
  SetDelegate(this);
}

// Observers may hold the field as a plain pointer, so they must not outlive it.
LCocoaOutlineViewTextField::~LCocoaOutlineViewTextField() {
  for (appkit::ObserverId id : observations_)
    appkit::NotificationCenter::Default().RemoveObserver(id);
}

std::shared_ptr<LCocoaOutlineViewTextField> LCocoaOutlineViewTextField::textFieldWithString(
    const char* text,
    const gfx::Rect& rect,
    LCocoaOutlineViewImpl* outlineView,
    const std::string& columnId,
    std::optional<int> alignment) {
  auto field = std::make_shared<LCocoaOutlineViewTextField>(outlineView, columnId, alignment, rect);
  field->setText(text ? text : "");
  return field;
}

void LCocoaOutlineViewTextField::setText(const char* utf8) {
  // DrawRect chooses by the same test, so the text is stored in the form in which it will be
  // drawn.
  if (IsEditable())
    LTextFieldAdditions::setText(*this, utf8);
  else
    LTextFieldAdditions::setStaticText(*this, utf8);
}

// Null when no node was set or when the node has gone since.
std::shared_ptr<appkit::TreeNode> LCocoaOutlineViewTextField::rowNode() const {
  auto link = AssociatedObjectAs<std::weak_ptr<appkit::TreeNode>>(&kOutlineViewRowNodeKey);
  return link ? link->lock() : nullptr;
}

void LCocoaOutlineViewTextField::setRowNode(const std::shared_ptr<appkit::TreeNode>& node) {
  // The association takes a shared object, so the weak pointer is wrapped in one. A null node
  // clears the link.
  SetAssociatedObject(&kOutlineViewRowNodeKey,
                      node ? std::make_shared<std::weak_ptr<appkit::TreeNode>>(node) : nullptr);
}

void LCocoaOutlineViewTextField::addObservation(appkit::ObserverId id) {
  observations_.push_back(id);
}

void LCocoaOutlineViewTextField::removeObservations() {
  for (appkit::ObserverId id : observations_)
    appkit::NotificationCenter::Default().RemoveObserver(id);
  // Without this the destructor would remove the same ids a second time.
  observations_.clear();
}

void LCocoaOutlineViewTextField::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (IsEditable())
    appkit::TextField::DrawRect(canvas, dirtyRect);
  else
    LTextFieldAdditions::drawStatic(*this, canvas);
}

// The class name must match exactly, so fields in any other kind of outline view keep the
// platform's mouse and focus behaviour.
bool LCocoaOutlineViewTextField::inEditableList() const {
  return IsEditable() && IsEnabled() && outlineView_ &&
         std::strcmp(outlineView_->ClassName(), kListViewClassName) == 0;
}

void LCocoaOutlineViewTextField::MouseDown(const appkit::Event& event) {
  if (inEditableList()) {
    // The selection is replaced by this row before the base class sees the press, as
    // BecomeFirstResponder would refuse the focus while another row is selected. If the row is not
    // found, nothing stays selected.
    outlineView_->DeselectAll();
    const int row = outlineView_->RowForItem(rowNode().get());
    if (row >= 0)
      outlineView_->SelectRowIndexes({row}, false);
    // The press reaches the base class in either case. The difference is that a list without the
    // focus, on itself or on a view inside it, is made first responder beforehand.
    if (FirstResponderViewIn(outlineView_)) {
      appkit::TextField::MouseDown(event);
      return;
    }
    if (appkit::Window* window = outlineView_->GetWindow())
      (void)window->MakeFirstResponder(outlineView_);
  }
  appkit::TextField::MouseDown(event);
}

void LCocoaOutlineViewTextField::RightMouseDown(const appkit::Event& event) {
  // A right click acts on the row and the list.
  if (appkit::Responder* next = NextResponder())
    next->RightMouseDown(event);
}

bool LCocoaOutlineViewTextField::BecomeFirstResponder() {
  if (inEditableList()) {
    // With row 3 clicked and row 1 selected the focus is refused. With no selection, or with a row
    // that is not found, the index is negative and the field goes on to ask the base class.
    const int row = outlineView_->RowForItem(rowNode().get());
    const int selected = outlineView_->SelectedRow();
    // A click on a cell of another row selects that row first.
    if (row >= 0 && selected >= 0 && row != selected)
      return false;
  }
  const bool accepted = appkit::TextField::BecomeFirstResponder();
  // Saved only once the focus is accepted and before anything is typed, so Escape has the unedited
  // text to return to.
  if (accepted)
    textBeforeEdit_ = StringValue();
  if (accepted && outlineView_)
    outlineView_->textFieldReceivedFocus(this);
  return accepted;
}

void LCocoaOutlineViewTextField::KeyDown(const appkit::Event& event) {
  // Only these four modifiers count, so Caps Lock does not stop Return from ending the edit, while
  // Shift with Return goes on to the base class.
  const uint64_t held =
      event.ModifierFlags() & (appkit::kShiftModifier | appkit::kControlModifier |
                               appkit::kOptionModifier | appkit::kCommandModifier);
  const uint16_t key = event.KeyCode();
  appkit::FieldEditor* editor = CurrentEditor();
  appkit::Window* window = outlineView_ ? outlineView_->GetWindow() : nullptr;
  // An edit in place ends by Return, which keeps the text, or by Escape, which gives the cell
  // its text back; either way the keys go back to the list.
  if (editor && window && held == 0 &&
      (key == appkit::kKeyEscape || key == appkit::kKeyReturn || key == appkit::kKeyKeypadEnter)) {
    // Moving the focus can lead to the field being released, so this reference keeps it alive
    // until the method returns.
    std::shared_ptr<appkit::View> hold = shared_from_this();
    // The old text has to be in the editor before the focus moves, because the end of the edit
    // takes over what the editor holds.
    if (key == appkit::kKeyEscape)
      editor->SetText(textBeforeEdit_);
    (void)window->MakeFirstResponder(outlineView_);
    return;
  }
  appkit::TextField::KeyDown(event);
}

// Without a saved colour the current one stays.
void LCocoaOutlineViewTextField::ControlTextDidEndEditing(appkit::TextField& /*field*/) {
  if (_textColorSave)
    SetTextColor(*_textColorSave);
}

// Accepts null, and returns null for any view whose class name is not exactly this one.
LCocoaOutlineViewTextField* AsOutlineViewTextField(appkit::View* view) {
  return view && std::strcmp(view->ClassName(), "LCocoaOutlineViewTextField") == 0
             ? static_cast<LCocoaOutlineViewTextField*>(view)
             : nullptr;
}

// The result can be the container itself. It is null without a container, a window or a first
// responder, and also when the focus lies outside the container.
appkit::View* FirstResponderViewIn(appkit::View* container) {
  appkit::Window* window = container ? container->GetWindow() : nullptr;
  const appkit::Responder* first = window ? window->FirstResponder() : nullptr;
  return first ? FindResponderView(container, first) : nullptr;
}
