/*
 * Edits one line of text in place for a text field. Typing, deleting, cutting and pasting become a
 * byte range and a replacement, which pass the formatter and the delegate before ApplyText changes
 * the text and registers the undo step. The selection is two byte offsets, an anchor that stays
 * and a caret that moves, shared by keys, mouse and drawing. For a secure field, drawing and hit
 * testing work on a string of bullets, so offsets are translated between real and shown text.
 * StartEditing has to come first: without a client, keys and edits are turned down.
 */
#include "platform/appkit/text/field_editor.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text/word_edges.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"

namespace appkit {
namespace {

constexpr char kBullet[] = "\xE2\x80\xA2";  // U+2022, what a secure field shows per character

// Keys that Ctrl turns into a move or deletion by word, or into the whole line's edge.
bool IsWordKey(uint16_t keyCode) {
  switch (keyCode) {
    case kKeyLeftArrow:
    case kKeyRightArrow:
    case kKeyHome:
    case kKeyEnd:
    case kKeyUpArrow:
    case kKeyDownArrow:
    case kKeyDelete:
    case kKeyForwardDelete:
    // Listed so that Ctrl+Insert gets past the shortcut check in HandleKey and reaches its copy
    // branch.
    case kKeyHelp:
      return true;
    default:
      return false;
  }
}

// Counts the characters that begin before byte `end` by skipping continuation bytes. In "aé" (3
// bytes) an end of 1 gives 1 and an end of 3 gives 2.
size_t CharacterCount(const std::string& text, size_t end) {
  size_t n = 0;
  for (size_t i = 0; i < end && i < text.size(); ++i)
    n += !IsContinuationByte(text[i]);
  return n;
}

// Sets the field's text (in its editor while it edits) and registers the step back.
void ApplyText(const std::weak_ptr<View>& weakField, const std::string& text, size_t caret) {
  // An undo step may outlive its field, so it holds only a weak reference and does nothing once
  // the field is gone.
  std::shared_ptr<View> view = weakField.lock();
  if (!view || !view->AsControl())
    return;
  auto* field = static_cast<TextField*>(view->AsControl());
  FieldEditor* editor = field->CurrentEditor();
  // Text and caret are read before anything changes, since the undo step restores exactly these.
  // Without an editor the caret is put at the end of the old text.
  const std::string before = editor ? editor->Text() : field->StringValue();
  const size_t beforeCaret = editor ? editor->SelectedRange().End() : before.size();
  if (UndoManager* undo = field->GetUndoManager()) {
    // The step calls ApplyText again, which registers the opposite step in turn, so one function
    // serves both directions. It goes around ReplaceCharacters, so the formatter and delegate are
    // not asked again.
    undo->RegisterUndo(
        [weakField, before, beforeCaret] { ApplyText(weakField, before, beforeCaret); });
  }
  if (editor) {
    editor->SetText(text);
    editor->SetSelectedRange(gfx::TextRange{std::min(caret, text.size()), 0});
    field->EditorTextChanged();
  } else {
    field->SetStringValue(text);
  }
}

}  // namespace

FieldEditor::FieldEditor() : View(gfx::Rect()) {
  SetFlipped(true);
}

FieldEditor::~FieldEditor() = default;

std::string FieldEditor::InspectionText() const {
  return client_ && client_->IsSecure() ? std::string() : text_;
}

void FieldEditor::StartEditing(TextField* client) {
  APPKIT_CHECK_MAIN_THREAD();
  // The old field is left while client_ still points to it, because EditingWillStop runs before
  // the pointer is cleared. Starting again on the same field skips this and just reloads the text.
  if (client_ && client_ != client)
    StopEditing();
  client_ = client;
  text_ = client->EditingString();
  SelectAll();
  SetFrame(client->TextRect());
  // shared_from_this requires that a shared_ptr already owns the editor.
  client->AddSubview(shared_from_this());
  EditingDidStart();
}

void FieldEditor::StopEditing() {
  if (client_)
    EditingWillStop();
  client_ = nullptr;
  RemoveFromSuperview();
}

void FieldEditor::PostDidEndEditing(TextField& field) {
  NotificationCenter::Default().Post(kTextDidEndEditingNotification, &field);
}

void FieldEditor::SetText(std::string text) {
  text_ = std::move(text);
  // Both offsets are clamped after the new text is in place, so they never point past its end.
  // With the caret at 8, a new text of 5 bytes moves it to 5.
  anchor_ = std::min(anchor_, text_.size());
  caret_ = std::min(caret_, text_.size());
  SetNeedsDisplay(true);
}

gfx::TextRange FieldEditor::SelectedRange() const {
  // The anchor lies after the caret when the selection was extended backwards, so the smaller
  // offset is the start.
  const size_t start = std::min(anchor_, caret_);
  return gfx::TextRange{start, std::max(anchor_, caret_) - start};
}

void FieldEditor::SetSelectedRange(gfx::TextRange range) {
  anchor_ = std::min(range.location, text_.size());
  caret_ = std::min(range.End(), text_.size());
  SetNeedsDisplay(true);
}

bool FieldEditor::ReplaceCharacters(gfx::TextRange range, std::string_view replacement) {
  APPKIT_CHECK_MAIN_THREAD();
  // A field that is not editable refuses here without a word to the delegate; selecting and
  // copying still work.
  if (!client_ || !client_->IsEditable())
    return false;
  // The location is clamped first so that the subtraction below cannot wrap around. In a text of 5
  // bytes, {3, 9} becomes {3, 2} and {9, 1} becomes {5, 0}, an insertion at the end.
  range.location = std::min(range.location, text_.size());
  range.length = std::min(range.length, text_.size() - range.location);
  // The formatter judges the whole text as it would become, so the edit is tried on a copy and
  // text_ stays untouched if refused.
  std::string changed = text_;
  changed.replace(range.location, range.length, replacement);
  TextField& field = *client_;
  if (Formatter* formatter = field.GetFormatter()) {
    std::string error;
    if (!formatter->IsPartialStringValid(changed, &error)) {
      if (field.Delegate())
        field.Delegate()->DidFailToValidatePartialString(field, changed, error);
      return false;
    }
  }
  if (field.Delegate() &&
      !field.Delegate()->ControlTextShouldChange(field, range, std::string(replacement)))
    return false;
  // The caret lands just after the inserted text: replacing {1, 3} of "hello" with "a" gives "hao"
  // and caret 2.
  ApplyText(field.weak_from_this(), changed, range.location + replacement.size());
  if (field.Delegate())
    field.Delegate()->ControlTextDidChange(field);
  NotificationCenter::Default().Post(kControlTextDidChangeNotification, &field);
  return true;
}

bool FieldEditor::InsertText(std::string_view text) {
  return ReplaceCharacters(SelectedRange(), text);
}

void FieldEditor::Paste() {
  // A refused paste has been reported to the field's delegate already.
  if (std::optional<std::string> text = Pasteboard::General().StringForType())
    (void)InsertText(*text);
}

void FieldEditor::Copy() {
  const gfx::TextRange r = SelectedRange();
  if (r.length > 0 && client_ && !client_->IsSecure())
    Pasteboard::General().SetString(text_.substr(r.location, r.length));
}

void FieldEditor::Cut() {
  // The secure check is needed here too: Copy would put nothing on the pasteboard, yet the
  // deletion would still go ahead and lose the text.
  if (!client_ || client_->IsSecure() || SelectedRange().length == 0)
    return;
  Copy();
  (void)ReplaceCharacters(SelectedRange(), "");
}

void FieldEditor::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  SetNeedsDisplay(true);
}

void FieldEditor::MoveCaret(size_t to, bool extend) {
  caret_ = std::min(to, text_.size());
  // Without extend the anchor follows the caret, which empties the selection; with it the anchor
  // stays and the range grows or shrinks.
  if (!extend)
    anchor_ = caret_;
  SetNeedsDisplay(true);
}

bool FieldEditor::HandleKey(const Event& event) {
  if (!client_)
    return false;
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  const bool extend = (held & kShiftModifier) != 0;
  // Ctrl (the Command flag) with a moving or deleting key works by word, as Linux editing keys
  // do; Ctrl with anything else is a shortcut for the field or the menus.
  const bool byWord = (held & ~kShiftModifier) == kCommandModifier;
  if ((held & (kCommandModifier | kControlModifier)) && !(byWord && IsWordKey(event.KeyCode())))
    return false;
  const gfx::TextRange selection = SelectedRange();
  switch (event.KeyCode()) {
    case kKeyReturn:
    case kKeyKeypadEnter:
      client_->EditorDidReturn();
      return true;
    case kKeyTab:
    case kKeyEscape:
      return false;
    case kKeyLeftArrow:
      if (byWord)
        MoveCaret(PreviousWordEdge(text_, caret_), extend);
      else
        MoveCaret(selection.length > 0 && !extend ? selection.location
                                                  : PreviousCharacterEdge(text_, caret_),
                  extend);
      return true;
    case kKeyRightArrow:
      if (byWord)
        MoveCaret(NextWordEdge(text_, caret_), extend);
      else
        MoveCaret(
            selection.length > 0 && !extend ? selection.End() : NextCharacterEdge(text_, caret_),
            extend);
      return true;
    case kKeyHome:
    case kKeyUpArrow:
      MoveCaret(0, extend);
      return true;
    case kKeyEnd:
    case kKeyDownArrow:
      MoveCaret(text_.size(), extend);
      return true;
    case kKeyDelete:
      // A selection is deleted as a whole, even with Ctrl. At the start of the text nothing
      // happens, but the key still counts as taken.
      if (selection.length > 0) {
        (void)ReplaceCharacters(selection, "");
      } else if (caret_ > 0) {
        const size_t from =
            byWord ? PreviousWordEdge(text_, caret_) : PreviousCharacterEdge(text_, caret_);
        (void)ReplaceCharacters(gfx::TextRange{from, caret_ - from}, "");
      }
      return true;
    case kKeyForwardDelete:
      if (extend && !byWord) {  // Shift+Delete cuts
        Cut();
      } else if (selection.length > 0) {
        (void)ReplaceCharacters(selection, "");
      } else if (caret_ < text_.size()) {
        const size_t to = byWord ? NextWordEdge(text_, caret_) : NextCharacterEdge(text_, caret_);
        (void)ReplaceCharacters(gfx::TextRange{caret_, to - caret_}, "");
      }
      return true;
    case kKeyHelp:  // the Insert key of PC keyboards: Shift+Insert pastes, Ctrl+Insert copies
      if (byWord && !extend)
        Copy();
      else if (extend && !byWord)
        Paste();
      return true;
    default:
      break;
  }
  const std::string& typed = event.Characters();
  // The cast matters where char is signed: bytes of multi-byte characters would be negative there
  // and be rejected as control characters.
  if (typed.empty() || static_cast<unsigned char>(typed[0]) < 0x20 || typed[0] == 0x7F)
    return false;
  // Characters of the function keys (U+F700..U+F8FF) are not text.
  if (static_cast<unsigned char>(typed[0]) == 0xEF && typed.size() >= 3 &&
      (static_cast<unsigned char>(typed[1]) & 0xFC) == 0x9C)
    return false;
  (void)InsertText(typed);  // a refusal has been reported to the field's delegate
  return true;
}

bool FieldEditor::RespondsToAction(std::string_view action) const {
  return client_ && (action == kActionCut || action == kActionCopy || action == kActionPaste ||
                     action == kActionSelectAll);
}

void FieldEditor::PerformAction(std::string_view action, Responder* /*sender*/) {
  if (action == kActionCut)
    Cut();
  else if (action == kActionCopy)
    Copy();
  else if (action == kActionPaste)
    Paste();
  else if (action == kActionSelectAll)
    SelectAll();
}

std::string FieldEditor::Shown() const {
  if (!client_ || !client_->IsSecure())
    return text_;
  std::string bullets;
  for (size_t i = 0, n = CharacterCount(text_, text_.size()); i < n; ++i)
    bullets += kBullet;
  return bullets;
}

size_t FieldEditor::ShownOffset(size_t offset) const {
  if (!client_ || !client_->IsSecure())
    return offset;
  // sizeof counts the terminating null, hence the minus one: 3 bytes per bullet. For "abé", offset
  // 4 is 3 characters and so shown offset 9.
  return CharacterCount(text_, offset) * (sizeof(kBullet) - 1);
}

size_t FieldEditor::OffsetAtPoint(gfx::Point local) const {
  if (!client_)
    return 0;
  const gfx::TextLayout layout(Shown(), client_->EffectiveFont());
  size_t offset = 0;
  // The boxes belong to the shown text while `offset` steps through the real one, one character
  // per box, so the result fits text_ even behind bullets. A point left of a box's middle goes
  // before that character: with boxes 10 wide, x = 14 gives the offset of the second.
  for (const gfx::TextLayout::CharacterBox& box : layout.CharacterBoxes()) {
    if (local.x < box.rect.MidX())
      return offset;
    offset = NextCharacterEdge(text_, offset);
  }
  return text_.size();
}

void FieldEditor::MouseDown(const Event& event) {
  MoveCaret(OffsetAtPoint(ConvertPointFromView(event.LocationInWindow(), nullptr)),
            (event.ModifierFlags() & kShiftModifier) != 0);
}

void FieldEditor::MouseDragged(const Event& event) {
  // Always extends, so the anchor set by the press stays put while the caret follows the pointer.
  MoveCaret(OffsetAtPoint(ConvertPointFromView(event.LocationInWindow(), nullptr)), true);
}

void FieldEditor::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  if (!client_)
    return;
  const std::string shown = Shown();
  const gfx::TextLayout layout(shown, client_->EffectiveFont());
  const double height = layout.Measure().height;
  const double top = std::round((Bounds().Height() - height) / 2);
  // The right edge of the last box that begins before the offset. With three bullets at bytes 0, 3
  // and 6, offset 6 gives the right edge of the second.
  auto xAt = [&](size_t shownOffset) {
    if (shownOffset == 0)
      return 0.0;
    double x = 0;
    for (const gfx::TextLayout::CharacterBox& box : layout.CharacterBoxes())
      if (box.byteIndex < shownOffset)
        x = box.rect.MaxX();
    return x;
  };
  const gfx::TextRange selection = SelectedRange();
  const double x0 = xAt(ShownOffset(selection.location));
  // The highlight is filled before the text is drawn, or it would cover the letters.
  if (selection.length > 0) {
    const double x1 = xAt(ShownOffset(selection.End()));
    canvas.SetFillColor(GetSystemColor(SystemColor::kSelectedTextBackground));
    canvas.FillRect(gfx::Rect(x0, top, x1 - x0, height));
  }
  canvas.DrawText(layout, gfx::Point{0, top}, GetSystemColor(SystemColor::kText));
  // The caret bar shows only when nothing is selected, at a whole coordinate and one unit wide.
  if (selection.length == 0) {
    canvas.SetFillColor(GetSystemColor(SystemColor::kText));
    canvas.FillRect(gfx::Rect(std::floor(xAt(ShownOffset(caret_))), top, 1, height));
  }
}

}  // namespace appkit
