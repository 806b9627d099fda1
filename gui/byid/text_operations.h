#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/control_stubs/text_controls.h"
#include "gui/controls/edit_control_formatter.h"

class LMacWindow;

// Text operations on a window's controls by id: text inputs (the password input too), static
// texts, buttons and edit views (the document view of the id's scroll container). Each finds the
// control by id, checks its kind and does nothing (or answers 0, -1, false or "") otherwise.
// Offsets and lengths of texts are UTF-8 bytes unless said otherwise; a range read back with
// GetSelectedRange can be set again with SetSelectedRange. Main thread only.

// A background style: drawn when `alpha` is not 0, in the high bytes of the 16-bit channels.
struct LTextBackgroundStyle {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  uint8_t alpha = 0;
};

// Static text: a background from the style, then the same text again (a redraw) unless empty.
void SetStaticTextBackground(LMacWindow* window, int id, const LTextBackgroundStyle& style);
// SetControlText from a string object; null sets "".
void SetControlTextString(LMacWindow* window, int id, const std::string* text);
// Empties the buffer, then copies the text of an edit view or a text field, cut to `size` bytes
// (at a character boundary).
void GetControlText(LMacWindow* window, int id, char* buffer, size_t size);
// The whole text of an edit view or a text field; "" otherwise.
void GetTextInputText(LMacWindow* window, int id, std::string* out);
// Bytes of the text of a button, text input or edit view.
int GetTextUtf8Length(LMacWindow* window, int id);
bool IsTextControl(LMacWindow* window, int id);
// In the field editor of a text field being edited, else in the edit view: the selection becomes
// the text, then the control sends its value-change command (kValueChangeKey) to the window.
void ReplaceSelectedText(LMacWindow* window, int id, const char* text);
void SetControlInt(LMacWindow* window, int id, int value);
// The text (up to 260 bytes) read as a base-10 integer.
int GetControlIntValue(LMacWindow* window, int id);
// Characters (code points) of an edit view's text or a text input's value.
int GetTextLength(LMacWindow* window, int id);
void GetSelectedRange(LMacWindow* window, int id, int* start, int* end);
// Selects (position, 1) when the edit view had a non-empty selection, else places the caret.
void SetCaret(LMacWindow* window, int id, int position);
// Equal start and end act as SetCaret(end).
void SetSelectedRange(LMacWindow* window, int id, int start, int end);
// Into the edit view; into a text input only while its field editor is active.
void InsertEditText(LMacWindow* window, int id, const char* text);
void EditCut(LMacWindow* window, int id);
void EditPaste(LMacWindow* window, int id);
void EditUndo(LMacWindow* window, int id);
void EditRedo(LMacWindow* window, int id);
void SetEditReadOnly(LMacWindow* window, int id, bool readOnly);
// The placeholder of an edit view or text input.
void SetEditPrompt(LMacWindow* window, int id, const char* text);
// A text field whose formatter is not a number formatter gets a new filter formatter with the
// window's filter function, asked with every proposed text.
void SetInputFilter(LMacWindow* window, int id, LEditControlFormatter::Filter filter);
// A text input or edit view while the window's first responder is its text view; any other
// control while it is the first responder.
bool ControlHasFocus(LMacWindow* window, int id);

void SetInputPrompt(LMacWindow* window, int id, const char* text);
// setText: of an edit view, else of a text field.
void SetInputText(LMacWindow* window, int id, const char* text);
// A text input's whole text (through its field editor when edited), else an edit view's.
void SelectAllText(LMacWindow* window, int id);
// The length limit of a text input (its setMaximumTextLength) or of an edit view (edits are
// accepted while the length stays below it); UTF-16 units.
void SetMaxTextLength(LMacWindow* window, int id, int length);
// The control's text, at most 260 bytes (`buffer` holds 260); then trimmed of spaces.
void GetControlText260(LMacWindow* window, int id, char* buffer);
void GetTrimmedText(LMacWindow* window, int id, char* buffer);
