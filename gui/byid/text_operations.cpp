/*
 * Reads and changes the text, selection and editing state of a control found by window and id. A
 * call looks the control up, finds out its kind and passes the work on: to the edit view itself,
 * to the text field, or to the field editor that a field has while it is being edited. If the
 * control is missing or of a kind the call doesn't handle, nothing happens or the answer is empty,
 * 0 or false. Selection positions are UTF-8 byte offsets for callers and UTF-16 units in the edit
 * view, and are converted here.
 */
#include "gui/byid/text_operations.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/text/text_routines.h"
#include "core/text/utf.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/controls/text_field_additions.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_static.h"
#include "gui/edit/edit_view.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"

namespace {

// The bytes, closing zero included, that a caller of GetControlText260 or GetTrimmedText must
// provide, as neither is told a size.
constexpr size_t kControlTextSize = 260;

// Edit views are not text fields and give null here, so callers that support them ask for them
// separately.
appkit::TextField* TextFieldOf(LMacWindow* window, int id) {
  appkit::View* view = GetControlView(window, id);
  if (appkit::TextField* input = AsTextInput(view))
    return input;
  return AsStaticText(view);
}

// Counts the bytes that don't have the form 10xxxxxx, which in UTF-8 continue a character. Of the
// two bytes of "é", C3 A9, only C3 counts, so the result is 1.
int CountCodePoints(const std::string& text) {
  int count = 0;
  for (unsigned char c : text)
    count += (c & 0xC0) != 0x80;
  return count;
}

void CopyCut(const std::string& text, char* buffer, size_t size) {
  if (size > 0)
    CopyUtf8Truncated(buffer, text.c_str(), size);
}

}  // namespace

void SetStaticTextBackground(LMacWindow* window, int id, const LTextBackgroundStyle& style) {
  LCocoaTextStaticImpl* label = AsStaticText(GetControlView(window, id));
  if (!label)
    return;
  // Alpha is just a switch here: 1 and 0xFFFF have the same effect, and its value does not go into
  // the colour.
  label->SetDrawsBackground(style.alpha != 0);
  if (style.alpha != 0)
    label->SetBackgroundColor(
        gfx::Color::FromRgba8(style.red >> 8, style.green >> 8, style.blue >> 8));
  // A copy, so the text passed to setStaticText doesn't depend on the label's own string while
  // that call changes it.
  const std::string text = label->StringValue();
  if (!text.empty())
    LTextFieldAdditions::setStaticText(*label, text.c_str());
}

void SetControlTextString(LMacWindow* window, int id, const std::string* text) {
  SetControlText(window, id, text ? text->c_str() : "");
}

void GetControlText(LMacWindow* window, int id, char* buffer, size_t size) {
  if (!buffer || size == 0)
    return;
  // Emptied first, so that a missing control or one without text leaves "" and not the buffer's
  // old contents.
  buffer[0] = '\0';
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id)) {
    // Cut to the caller's size like any other text (never 260 bytes into a smaller buffer).
    edit->getText(buffer, size);
    return;
  }
  // getText takes its size as an int; a size above INT_MAX is lowered to it, as the plain cast
  // could turn negative.
  if (appkit::TextField* field = TextFieldOf(window, id))
    LTextFieldAdditions::getText(*field, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
}

void GetTextInputText(LMacWindow* window, int id, std::string* out) {
  if (!out)
    return;
  out->clear();
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    *out = edit->String();
  else if (appkit::TextField* field = TextFieldOf(window, id))
    *out = field->StringValue();
}

// Bytes without a closing zero. Buttons count by their title; a static text gives 0 here, although
// GetTextInputText reads it.
int GetTextUtf8Length(LMacWindow* window, int id) {
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    return static_cast<int>(edit->String().size());
  appkit::View* view = GetControlView(window, id);
  if (LCocoaButtonImpl* button = AsButtonImpl(view))
    return static_cast<int>(button->Title().size());
  if (LCocoaTextInputBase* input = AsTextInput(view))
    return static_cast<int>(input->StringValue().size());
  return 0;
}

bool IsTextControl(LMacWindow* window, int id) {
  return AsTextInput(GetControlView(window, id)) || GetEditViewOfControl(window, id);
}

void ReplaceSelectedText(LMacWindow* window, int id, const char* text) {
  const std::string replacement = text ? text : "";
  if (LCocoaTextInputBase* input = AsTextInput(GetControlView(window, id))) {
    // Without an editor the field has no selection to replace, so neither text nor command
    // results.
    appkit::FieldEditor* editor = input->CurrentEditor();
    if (!editor)
      return;
    // A replacement the editor refuses sends no command, so listeners hear of real changes only.
    if (editor->ReplaceCharacters(editor->SelectedRange(), replacement))
      SendCommandWithKey(*input, &kValueChangeKey, window);
    return;
  }
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id)) {
    edit->InsertText(replacement);
    // Sent here because inserting into the edit view does not by itself report the value change;
    // InsertEditText leaves it out.
    SendCommandWithKey(*edit, &kValueChangeKey, window);
  }
}

void SetControlInt(LMacWindow* window, int id, int value) {
  SetControlText(window, id, std::to_string(value).c_str());
}

int GetControlIntValue(LMacWindow* window, int id) {
  char text[kControlTextSize];
  GetControlText(window, id, text, sizeof(text));
  // strtol skips leading blanks, stops at the first character that doesn't fit and gives 0 without
  // a number: "12 dB" reads as 12, "" as 0.
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

int GetTextLength(LMacWindow* window, int id) {
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    return CountCodePoints(edit->String());
  if (LCocoaTextInputBase* input = AsTextInput(GetControlView(window, id)))
    return CountCodePoints(input->StringValue());
  return 0;
}

void GetSelectedRange(LMacWindow* window, int id, int* start, int* end) {
  LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id);
  // On this way out neither output is written, so callers should give both a value beforehand.
  if (!edit || !start || !end)
    return;
  // In "héllo" the é is location 1, length 1 in UTF-16 units and comes out as bytes 1 to 3.
  const gfx::TextRange range = edit->Storage().ByteRange(edit->SelectedRange());
  *start = static_cast<int>(range.location);
  *end = static_cast<int>(range.End());
}

void SetCaret(LMacWindow* window, int id, int position) {
  LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id);
  if (!edit || position < 0)
    return;
  // Has to be read before the range changes: if something was selected, one UTF-16 unit stays
  // selected at the new place, otherwise a caret is set.
  const bool selection = edit->SelectedRange().length > 0;
  const size_t at = edit->Storage().Utf16Index(static_cast<size_t>(position));
  edit->SetSelectedRange({at, selection ? 1u : 0u});
}

void SetSelectedRange(LMacWindow* window, int id, int start, int end) {
  // Empty ranges follow SetCaret's rule, so (7, 7) may end up selecting one unit.
  if (start == end) {
    SetCaret(window, id, end);
    return;
  }
  LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id);
  // Negative or reversed ranges end here, which keeps the casts to size_t below from wrapping
  // round to huge values.
  if (!edit || start < 0 || end < start)
    return;
  edit->SetSelectedRange(edit->Storage().Utf16Range(
      gfx::TextRange{static_cast<size_t>(start), static_cast<size_t>(end - start)}));
}

void InsertEditText(LMacWindow* window, int id, const char* text) {
  const std::string inserted = text ? text : "";
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id)) {
    edit->InsertText(inserted);
    return;
  }
  if (LCocoaTextInputBase* input = AsTextInput(GetControlView(window, id)))
    if (appkit::FieldEditor* editor = input->CurrentEditor())
      (void)editor->InsertText(inserted);  // a refusal went to the field's delegate
}

void EditCut(LMacWindow* window, int id) {
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    edit->Cut();
}

void EditPaste(LMacWindow* window, int id) {
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    edit->Paste();
}

void EditUndo(LMacWindow* window, int id) {
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    (void)edit->undoManager()->Undo();
}

void EditRedo(LMacWindow* window, int id) {
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    (void)edit->undoManager()->Redo();
}

void SetEditReadOnly(LMacWindow* window, int id, bool readOnly) {
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    edit->setReadonly(readOnly);
}

void SetEditPrompt(LMacWindow* window, int id, const char* text) {
  const std::string prompt = text ? text : "";
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id)) {
    edit->setPrompt(prompt);
  } else if (LCocoaTextInputImpl* input = AsPlainTextInput(GetControlView(window, id))) {
    input->setPrompt(prompt);
    input->SetNeedsDisplay(true);
  }
}

void SetInputFilter(LMacWindow* window, int id, LEditControlFormatter::Filter filter) {
  appkit::TextField* field = TextFieldOf(window, id);
  // A number field, known by its formatter's class name, keeps that formatter, since a field has
  // just one and the filter would take its place. An earlier filter is replaced.
  const appkit::Formatter* installed = field ? field->GetFormatter() : nullptr;
  if (!field || (installed && std::strcmp(installed->ClassName(), "LNumberValueFormatter") == 0))
    return;
  auto formatter = std::make_shared<LEditControlFormatter>();
  formatter->setFilterFunction(filter);
  formatter->setLlibWindow(window);
  field->SetFormatter(formatter);
}

bool ControlHasFocus(LMacWindow* window, int id) {
  appkit::View* view = GetControlView(window, id);
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (!native)
    return false;
  const appkit::Responder* first = native->FirstResponder();
  if (LCocoaTextInputBase* input = AsTextInput(view)) {
    // The field stays first responder while its field editor edits it.
    const appkit::FieldEditor* editor = input->CurrentEditor();
    // A field that is first responder but has no editor doesn't count as focused.
    return editor && (first == input || first == editor);
  }
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    return first == edit;
  return first == view;
}

// Unlike SetEditPrompt, this leaves edit views alone and asks for no redraw.
void SetInputPrompt(LMacWindow* window, int id, const char* text) {
  if (LCocoaTextInputImpl* input = AsPlainTextInput(GetControlView(window, id)))
    input->setPrompt(text ? text : "");
}

void SetInputText(LMacWindow* window, int id, const char* text) {
  const char* value = text ? text : "";
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    edit->setText(value);
  else if (appkit::TextField* field = TextFieldOf(window, id))
    LTextFieldAdditions::setText(*field, value);
}

void SelectAllText(LMacWindow* window, int id) {
  if (LCocoaTextInputBase* input = AsTextInput(GetControlView(window, id))) {
    // A field that isn't being edited has no editor and stays as it is.
    if (appkit::FieldEditor* editor = input->CurrentEditor())
      editor->SelectAll();
    return;
  }
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    edit->SelectAll();
}

// The limit is passed on unsigned, so -1 arrives as 4294967295.
void SetMaxTextLength(LMacWindow* window, int id, int length) {
  if (LCocoaTextInputBase* input = AsTextInput(GetControlView(window, id)))
    input->setMaximumTextLength(static_cast<uint32_t>(length));
  else if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id))
    edit->setMaximumTextLength(static_cast<uint32_t>(length));
}

void GetControlText260(LMacWindow* window, int id, char* buffer) {
  if (!buffer)
    return;
  buffer[0] = '\0';
  // Buttons are handled here because GetControlText doesn't know them and would leave "".
  if (LCocoaButtonImpl* button = AsButtonImpl(GetControlView(window, id))) {
    CopyCut(button->Title(), buffer, kControlTextSize);
    return;
  }
  GetControlText(window, id, buffer, kControlTextSize);
}

void GetTrimmedText(LMacWindow* window, int id, char* buffer) {
  // A null buffer is accepted by this call, but the trimming works in place and needs a real one.
  GetControlText260(window, id, buffer);
  if (buffer)
    TrimSpaces(buffer);
}
