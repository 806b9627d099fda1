/*
 * Ties a text control's value to the field editor its window lends it while it has the focus.
 * BecomeFirstResponder takes the editor into `editor_`; while that is set, keys, clicks and
 * editing actions go to it and DrawRect leaves the text to it. EndEditing gives it up and commits
 * its text through the formatter, and Return, CommitEditing and the loss of focus all pass through
 * there. `committing_` marks value changes that come from the editor, so that
 * SetAttributedStringValue does not write them back into it. The numeric accessors also use the
 * formatter when there is one.
 */
#include "platform/appkit/text_field.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/event.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

namespace appkit {
namespace {

constexpr double kBezelInsetX = 3;  // text to the bezel's left and right edges
// The least height of a bezelled field: text 15 points high gives 21, text 20 points high gives
// 24.
constexpr double kTextFieldHeight = 21;

}  // namespace

TextField::TextField(const gfx::Rect& frame) : Control(frame) {
  SetFlipped(true);
  SetTextColor(GetSystemColor(SystemColor::kText));
  SetLineBreakMode(gfx::LineBreakMode::kClip);
}

TextField::~TextField() {
  // The editor is shared and may outlive the field it was started with, so it is stopped here.
  // Nothing is committed and the delegate is not told.
  if (editor_)
    editor_->StopEditing();
}

std::string TextField::InspectionText() const {
  return secure_ ? std::string() : StringValue();
}

void TextField::SetEditable(bool editable) {
  editable_ = editable;
  SetNeedsDisplay(true);
}

void TextField::SetBezeled(bool bezeled) {
  bezeled_ = bezeled;
  SetNeedsDisplay(true);
}

void TextField::SetDrawsBackground(bool draws) {
  drawsBackground_ = draws;
  SetNeedsDisplay(true);
}

void TextField::SetBackgroundColor(const gfx::Color& color) {
  backgroundColor_ = color;
  SetNeedsDisplay(true);
}

void TextField::SetSecure(bool secure) {
  secure_ = secure;
  SetNeedsDisplay(true);
}

void TextField::SetPlaceholderString(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  SetNeedsDisplay(true);
}

void TextField::SetAttributedStringValue(gfx::AttributedString value) {
  // Taken before `value` is moved from, as the editor needs the plain text afterwards.
  const std::string text = value.Text();
  Control::SetAttributedStringValue(std::move(value));
  // A value set from outside during an edit replaces the text being edited and selects it all.
  // Doing that for the editor's own changes would reselect the text at each keystroke.
  if (editor_ && !committing_) {
    editor_->SetText(text);
    editor_->SelectAll();
  }
}

gfx::Rect TextField::TextRect() const {
  const gfx::Rect b = Bounds();
  // A bezelled field of 100 by 21 gives a text rectangle of 94 by 19 at (3, 1). The floor at 0
  // keeps a field narrower than its insets from getting a negative width.
  return bezeled_ ? gfx::Rect(kBezelInsetX, 1, std::max(0.0, b.Width() - 2 * kBezelInsetX),
                              std::max(0.0, b.Height() - 2))
                  : b;
}

gfx::Size TextField::IntrinsicContentSize() const {
  const gfx::Size text = Control::IntrinsicContentSize();
  if (!bezeled_)
    return gfx::Size{text.width + 4, text.height};
  // Text 50 points wide asks for 58, of which TextRect takes 6 away again, so the text keeps 2
  // points to spare.
  return gfx::Size{text.width + 2 * kBezelInsetX + 2, std::max(kTextFieldHeight, text.height + 4)};
}

bool TextField::AcceptsFirstResponder() {
  return IsEnabled() && IsSelectable();
}

// Without a window the focus is refused; without an editor it is taken but no edit starts.
// `editor_` is set before the delegate and the observers hear of the edit, so CurrentEditor()
// already answers them.
bool TextField::BecomeFirstResponder() {
  Window* window = GetWindow();
  if (!window)
    return false;
  View* editorView = window->FieldEditor(this);
  if (!editorView)
    return true;
  // The editor is a FieldEditor (the window's own, or one its delegate made).
  editor_ = std::static_pointer_cast<FieldEditor>(editorView->shared_from_this());
  editor_->StartEditing(this);
  if (delegate_)
    delegate_->ControlTextDidBeginEditing(*this);
  NotificationCenter::Default().Post(kControlTextDidBeginEditingNotification, this);
  SetNeedsDisplay(true);
  return true;
}

bool TextField::EndEditing() {
  if (!editor_)
    return true;
  // Asked before anything changes, so a refusal leaves the edit running as it was.
  if (delegate_ && !delegate_->ControlTextShouldEndEditing(*this))
    return false;
  // Moving the editor out ends the edit for the field before the callbacks run: a nested
  // EndEditing finds nothing to end and returns true. The local pointer keeps the editor alive
  // through the calls below.
  std::shared_ptr<FieldEditor> editor = std::move(editor_);
  committing_ = true;
  SetStringValue(CommittedText(editor->Text()));
  committing_ = false;
  editor->StopEditing();
  if (delegate_)
    delegate_->ControlTextDidEndEditing(*this);
  editor->PostDidEndEditing(*this);
  NotificationCenter::Default().Post(kControlTextDidEndEditingNotification, this);
  SetNeedsDisplay(true);
  return true;
}

bool TextField::ResignFirstResponder() {
  return EndEditing();
}

// Called only during an edit, as `editor_` is read directly. The text goes in as typed, without
// the formatter, so a half-typed number is not rewritten under the caret.
void TextField::EditorTextChanged() {
  committing_ = true;
  SetStringValue(editor_->Text());
  committing_ = false;
}

std::string TextField::EditingString() const {
  if (!formatter_)
    return StringValue();
  ObjectValue value;
  if (!formatter_->GetObjectValue(StringValue(), &value, nullptr))
    return StringValue();
  return formatter_->EditingStringForObjectValue(value).value_or(StringValue());
}

// Typed text is read to an object and written back in the formatter's display form: if it reads
// "1234.5" as a number and shows it as "1,234.50", the latter is committed. An object that is not
// a number leaves the text as typed.
std::string TextField::CommittedText(const std::string& typed) const {
  if (!formatter_)
    return typed;
  ObjectValue value;
  if (!formatter_->GetObjectValue(typed, &value, nullptr))
    value = 0.0;  // a number the formatter cannot read ends as 0
  if (!std::holds_alternative<double>(value))
    return typed;
  return formatter_->StringForObjectValue(value).value_or(typed);
}

int TextField::IntValue() const {
  const double value = DoubleValue();
  // Converting a double outside int's range is undefined, so NaN, infinities and magnitudes from
  // 2^31 up give 0. The rest is cut towards zero: 2.9 gives 2.
  return std::isfinite(value) && std::abs(value) < 2147483648.0 ? static_cast<int>(value) : 0;
}

double TextField::DoubleValue() const {
  if (!formatter_)
    return Control::DoubleValue();
  ObjectValue value;
  if (!formatter_->GetObjectValue(StringValue(), &value, nullptr))
    return 0;
  if (const double* number = std::get_if<double>(&value))
    return *number;
  return std::holds_alternative<std::monostate>(value) ? 0 : Control::DoubleValue();
}

void TextField::SetIntValue(int value) {
  SetDoubleValue(value);
}

void TextField::SetDoubleValue(double value) {
  if (!formatter_) {
    Control::SetDoubleValue(value);
    return;
  }
  SetStringValue(formatter_->StringForObjectValue(value).value_or(NumberStringValue(value)));
}

void TextField::EditorDidReturn() {
  // The delegate or the action may drop the last outside reference to the field; this one keeps it
  // alive until the end. They may also move the focus or take the field off its window, hence the
  // checks before editing starts again.
  std::shared_ptr<View> hold = shared_from_this();
  if (!EndEditing())
    return;
  (void)SendAction();  // a field without an action just ends its edit
  // The field keeps the focus: editing starts again with the whole text selected.
  if (GetWindow() && GetWindow()->FirstResponder() == this)
    BecomeFirstResponder();
}

// Works as EditorDidReturn does but sends no action, and reports the delegate's refusal.
bool TextField::CommitEditing() {
  if (!editor_)
    return true;
  std::shared_ptr<View> hold = shared_from_this();
  if (!EndEditing())
    return false;
  if (GetWindow() && GetWindow()->FirstResponder() == this)
    BecomeFirstResponder();
  return true;
}

void TextField::KeyDown(const Event& event) {
  if (editor_ && editor_->HandleKey(event))
    return;
  Control::KeyDown(event);
}

void TextField::MouseDown(const Event& event) {
  if (editor_)
    editor_->MouseDown(event);
}

bool TextField::PerformKeyEquivalent(const Event& event) {
  Window* window = GetWindow();
  if (!editor_ || !window || window->FirstResponder() != this)
    return Control::PerformKeyEquivalent(event);
  // Other flag bits are masked off, so the exact comparisons below see just these four modifiers.
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  const std::string& key = event.CharactersIgnoringModifiers();
  if (held == kCommandModifier) {
    if (key == "x" || key == "c" || key == "v" || key == "a") {
      PerformAction(key == "x"   ? kActionCut
                    : key == "c" ? kActionCopy
                    : key == "v" ? kActionPaste
                                 : kActionSelectAll,
                    this);
      return true;
    }
    if (key == "z") {
      // The key counts as handled even with no undo manager or nothing to undo, so it goes no
      // further.
      if (UndoManager* undo = GetUndoManager())
        (void)undo->Undo();
      return true;
    }
  } else if (held == (kCommandModifier | kShiftModifier) && (key == "Z" || key == "z")) {
    if (UndoManager* undo = GetUndoManager())
      (void)undo->Redo();
    return true;
  }
  return Control::PerformKeyEquivalent(event);
}

bool TextField::RespondsToAction(std::string_view action) const {
  return editor_ && editor_->RespondsToAction(action);
}

void TextField::PerformAction(std::string_view action, Responder* sender) {
  if (editor_)
    editor_->PerformAction(action, sender);
}

void TextField::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  const gfx::Rect bounds = Bounds();
  // A bezelled field fills with whatever colour is set. A label skips the default text background,
  // so it shows what lies behind it although `drawsBackground_` starts out true.
  if (drawsBackground_ && bezeled_) {
    canvas.SetFillColor(backgroundColor_);
    canvas.FillRect(bounds);
  } else if (drawsBackground_ &&
             !(backgroundColor_ == GetSystemColor(SystemColor::kTextBackground))) {
    canvas.SetFillColor(backgroundColor_);  // a label with a background of its own
    canvas.FillRect(bounds);
  }
  if (bezeled_) {
    canvas.SetStrokeColor(gfx::Color{0.7, 0.7, 0.7, 1});
    canvas.SetLineWidth(1);
    // Strokes are centred on their path: half a point in keeps this line of 1 inside the bounds,
    // as 1.5 does for the focus ring of 3.
    canvas.StrokeRect(bounds.Inset(0.5, 0.5));
  }
  if (editor_) {
    Window* window = GetWindow();
    if (window && window->IsKeyWindow()) {
      canvas.SetStrokeColor(GetSystemColor(SystemColor::kKeyboardFocusIndicator));
      canvas.SetLineWidth(3);
      canvas.StrokeRect(bounds.Inset(1.5, 1.5));
    }
    return;  // the editor draws the text
  }
  if (StringValue().empty()) {
    if (!placeholder_.empty())
      DrawTextInRect(canvas, gfx::AttributedString(placeholder_), TextRect(),
                     GetSystemColor(SystemColor::kPlaceholderText));
    return;
  }
  if (secure_) {
    std::string bullets;
    // One bullet for each character, not each byte: UTF-8 continuation bytes have 10 as their top
    // bits and are skipped, so a two-byte "é" gives one bullet.
    for (char c : StringValue())
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
        bullets += "\xE2\x80\xA2";
    DrawTextInRect(canvas, gfx::AttributedString(bullets), TextRect(), EffectiveTextColor());
    return;
  }
  DrawTextInRect(canvas, AttributedStringValue(), TextRect(), EffectiveTextColor());
}

}  // namespace appkit
