#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "gui/dialogs/template_dialog_window.h"

// Counts of a text as the Word / Line Counter shows them. Stateless; any thread.

// Words: maximal runs of word bytes (ASCII letters and digits, every byte of 0x80 or above, the
// apostrophe, the period and the colon); anything else separates words.
int CountWords(const char* text);
// Lines the text fills when wrapped after exactly `width` characters: runs of blanks open no line,
// CR and LF end a line. A width below 1 never wraps.
int CountLines(const char* text, int width);
// UTF-8 code points (bytes that are not continuation bytes), a CR followed by LF counting as one.
int CountCharacters(const char* text);
// `text` without its leading bytes of codes 1 to 32 and its trailing bytes below 33.
void TrimCounterText(const char* text, LLongString* out);

// Control ids and commands of the counter.
inline constexpr int kCounterTextId = 102;
inline constexpr int kCounterWidthId = 105;
inline constexpr int kCounterCharactersId = 107;
inline constexpr int kCounterWordsId = 109;
inline constexpr int kCounterLinesId = 111;
inline constexpr int kCounterRecalculateId = 113;
inline constexpr uint32_t kCounterTextChanged = 2000;
inline constexpr uint32_t kCounterWidthChanged = 2001;

// The "Word / Line Counter": the text (editable) and the characters, words and lines it makes at
// a number of characters per line. Editing either clears the results and enables "Recalculate".
// Made on the caller's stack, which keeps the text; main thread only.
class WordLineCounterDlg : public LTemplateDialogWindow {
 public:
  explicit WordLineCounterDlg(const LLongString* text) : text_(text) {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Counts the text of the view at the characters per line; a width below 1 is refused with a
  // bubble tip at its input and counts nothing.
  void Calculate();

 private:
  void ClearResults();

  const LLongString* text_;
};

// Runs the counter modally over `owner` on `text` (template 720 x 471).
void ShowWordLineCounter(LWindow* owner, const LLongString* text);
