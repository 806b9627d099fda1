/*
 * Adds a pop-up list and completion while typing to a text field, with rows read from a data
 * source. PopUp calls ComboBoxList::Track, which blocks in a nested run loop until the list is
 * finished, and passes a chosen row to ListDidChooseRow. KeyDown lets the text field handle the
 * key first, then gives Complete the earlier text and selection to compare. Index checks rest on
 * NumberOfItems, which is 0 without a data source in use.
 */
#include "platform/appkit/combo_box.h"

#include <algorithm>
#include <memory>

#include "platform/appkit/combo_box_list.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/graphics/canvas.h"

namespace appkit {

// The match is case-sensitive. An empty partial text is excluded because it would match the first
// row. With rows "Alpha" and "Beta", "Be" gives "Beta".
std::string ComboBoxDataSource::CompletedString(ComboBox& comboBox, const std::string& partial) {
  const int count = NumberOfItemsInComboBox(comboBox);
  for (int i = 0; i < count && !partial.empty(); ++i) {
    std::string row = ObjectValueForItemAtIndex(comboBox, i);
    if (row.compare(0, partial.size(), partial) == 0)
      return row;
  }
  return std::string();
}

ComboBox::ComboBox(const gfx::Rect& frame) : TextField(frame) {}

void ComboBox::SetComboDelegate(ComboBoxDelegate* delegate) {
  comboDelegate_ = delegate;
  SetDelegate(delegate);
}

// The selection is dropped without an announcement, unlike in DeselectItemAtIndex.
void ComboBox::ReloadData() {
  if (selected_ >= NumberOfItems())
    selected_ = -1;
  SetNeedsDisplay(true);
}

int ComboBox::NumberOfItems() {
  return usesDataSource_ && dataSource_ ? std::max(0, dataSource_->NumberOfItemsInComboBox(*this))
                                        : 0;
}

std::string ComboBox::ItemObjectValueAtIndex(int index) {
  // Also guards the pointer: with no data source the count is 0 and every index stops here.
  if (index < 0 || index >= NumberOfItems())
    return std::string();
  return dataSource_->ObjectValueForItemAtIndex(*this, index);
}

void ComboBox::SelectItemAtIndex(int index) {
  const int before = selected_;
  SetSelectedIndex(index);
  if (selected_ != before)
    NoteSelectionDidChange();
}

void ComboBox::DeselectItemAtIndex(int index) {
  // Without the second test, -1 would match an empty selection and announce a change.
  if (index == selected_ && index >= 0) {
    selected_ = -1;
    NoteSelectionDidChange();
  }
}

void ComboBox::SetSelectedIndex(int index) {
  selected_ = index >= 0 && index < NumberOfItems() ? index : -1;
}

void ComboBox::NoteSelectionDidChange() {
  if (comboDelegate_)
    comboDelegate_->ComboBoxSelectionDidChange(*this);
  NotificationCenter::Default().Post(kComboBoxSelectionDidChangeNotification, this);
}

void ComboBox::PopUp() {
  APPKIT_CHECK_MAIN_THREAD();
  if (open_ || NumberOfItems() == 0 || ComboBoxList::Current())
    return;
  std::shared_ptr<View> keep = weak_from_this().lock();  // the choice may close its window
  NotificationCenter& center = NotificationCenter::Default();
  // Set before the delegate is told, so a PopUp call made from there returns at once.
  open_ = true;
  if (comboDelegate_)
    comboDelegate_->ComboBoxWillPopUp(*this);
  center.Post(kComboBoxWillPopUpNotification, this);
  const int chosen = ComboBoxList::Track(*this);
  if (chosen >= 0)
    ListDidChooseRow(chosen);
  open_ = false;
  if (comboDelegate_)
    comboDelegate_->ComboBoxWillDismiss(*this);
  center.Post(kComboBoxWillDismissNotification, this);
}

// Text and row are both set before listeners hear of the change. Choosing the row already selected
// is announced too, unlike in SelectItemAtIndex.
void ComboBox::ListDidChooseRow(int row) {
  SetStringValue(ItemObjectValueAtIndex(row));
  SetSelectedIndex(row);
  NoteSelectionDidChange();
}

void ComboBox::MouseDown(const Event& event) {
  const gfx::Point at = ConvertPointFromView(event.LocationInWindow(), nullptr);
  if (IsEnabled() && at.x >= Bounds().MaxX() - kArrowWidth) {
    PopUp();
    return;
  }
  TextField::MouseDown(event);
}

void ComboBox::KeyDown(const Event& event) {
  FieldEditor* editor = CurrentEditor();
  // Copied, because the base class changes the editor's text; the editor is fetched again
  // afterwards since the key may have ended editing.
  const std::string before = editor ? editor->Text() : std::string();
  const gfx::TextRange beforeSelection = editor ? editor->SelectedRange() : gfx::TextRange{};
  TextField::KeyDown(event);
  editor = CurrentEditor();
  if (completes_ && editor && editor->Text() != before)
    Complete(*editor, before, beforeSelection);
}

// The replaced selection does not count as earlier text. With "Beta" and its "ta" selected, typing
// t leaves "Bet" and 3 > 4 - 2 completes; Backspace leaves "Be" and 2 > 2 fails.
void ComboBox::Complete(FieldEditor& editor,
                        const std::string& before,
                        gfx::TextRange beforeSelection) {
  const std::string typed = editor.Text();
  const gfx::TextRange selection = editor.SelectedRange();
  // Only an insertion that leaves the caret at the end completes; deleting never does.
  const bool inserted = typed.size() > before.size() - beforeSelection.length;
  if (!inserted || selection.length != 0 || selection.location != typed.size() || !dataSource_ ||
      !usesDataSource_)
    return;
  const std::string row = dataSource_->CompletedString(*this, typed);
  // A data source may override CompletedString, so its row is checked to be longer than the typed
  // text and to start with it.
  if (row.size() <= typed.size() || row.compare(0, typed.size(), typed) != 0)
    return;
  if (Formatter* formatter = GetFormatter()) {
    std::string error;
    if (!formatter->IsPartialStringValid(row, &error))
      return;
  }
  editor.SetText(row);
  // "Bet" completed to "Beta" selects 1 from position 3, so the next character typed replaces the
  // suggestion.
  editor.SetSelectedRange(gfx::TextRange{typed.size(), row.size() - typed.size()});
  EditorTextChanged();
}

gfx::Rect ComboBox::TextRect() const {
  gfx::Rect text = TextField::TextRect();
  // Keeps the text out of the arrow strip; a field narrower than the strip gets width 0.
  text.size.width = std::max(0.0, text.Width() - kArrowWidth);
  return text;
}

void ComboBox::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  const gfx::Rect b = Bounds();
  // Painted before the base class draws, so the text ends up on top.
  if (IsBezeled() && !DrawsBackground()) {
    canvas.SetFillColor(GetSystemColor(SystemColor::kTextBackground));
    canvas.FillRect(b);
  }
  TextField::DrawRect(canvas, dirtyRect);
  // The arrow: a small triangle pointing down, centred in its strip beside a separating line.
  canvas.SetFillColor(GetSystemColor(SystemColor::kSeparator));
  canvas.FillRect(gfx::Rect(b.MaxX() - kArrowWidth, b.Y() + 3, 1, std::max(0.0, b.Height() - 6)));
  const double cx = b.MaxX() - kArrowWidth / 2, cy = b.MidY();
  canvas.SetFillColor(
      GetSystemColor(IsEnabled() ? SystemColor::kControlText : SystemColor::kDisabledControlText));
  canvas.BeginPath();
  canvas.MoveTo(gfx::Point{cx - 4, cy - 2});
  canvas.LineTo(gfx::Point{cx + 4, cy - 2});
  canvas.LineTo(gfx::Point{cx, cy + 3});
  canvas.ClosePath();
  canvas.FillPath();
}

}  // namespace appkit
