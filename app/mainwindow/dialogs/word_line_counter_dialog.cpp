/*
 * Counts characters, words and wrapped lines of a text and shows them in a modal dialog. The
 * counting functions make one pass over UTF-8 bytes and treat a null text as empty. OnInit trims
 * the caller's text into the view and calls Calculate, which from then on reads the controls, so
 * edits never reach the caller's text. An edit clears the results and enables Recalculate; a
 * successful Calculate fills them and disables it again.
 */
#include "app/mainwindow/dialogs/word_line_counter_dialog.h"

#include <cstdio>
#include <string>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/edit/edit_view.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace {

constexpr int kTextGroupId = 101;
constexpr int kResultsGroupId = 103;
constexpr char kInvalidWidth[] = "Invalid number of characters per line";
constexpr int kDefaultWidth = 80;

// Bytes of 0x80 and above count as word bytes so that an accented letter does not split its word.
bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
         c == '\'' || c == '.' || c == ':';
}

bool IsContinuationByte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

int CountWords(const char* text) {
  int words = 0;
  bool inWord = false;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
    const bool word = IsWordByte(*c);
    // A word is counted at its first byte, so one that runs up to the end of the text needs no
    // extra step.
    if (word && !inWord)
      ++words;
    inWord = word;
  }
  return words;
}

int CountLines(const char* text, int width) {
  int lines = 0;
  int column = 0;
  bool inLine = false;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
    if (IsContinuationByte(*c))
      continue;  // the rest of a code point its lead byte already counted
    if (*c == '\r' || *c == '\n') {
      column = 0;
      inLine = false;
      continue;
    }
    // A blank takes up a column but opens no line; a tab or other control byte does neither.
    if (*c >= 32)
      ++column;
    if (*c > 32 && !inLine) {
      ++lines;
      inLine = true;
    }
    // The wrap only resets the state, and the next visible character opens the line. So "abcde" at
    // width 5 stays one line, while "abcdef" makes two.
    if (width > 0 && column >= width) {
      column = 0;
      inLine = false;
    }
  }
  return lines;
}

int CountCharacters(const char* text) {
  int characters = 0;
  unsigned char previous = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
    // The LF of a CR LF pair is skipped because its CR was already counted: "a\r\nb" gives 3, but
    // "a\n\rb" gives 4.
    const bool crLf = *c == '\n' && previous == '\r';
    previous = *c;
    if (!IsContinuationByte(*c) && !crLf)
      ++characters;
  }
  return characters;
}

void TrimCounterText(const char* text, LLongString* out) {
  out->Empty();
  if (!text)
    return;
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(text);
  while (*begin >= 1 && *begin <= 32)
    ++begin;
  // Starts at `begin`, so a text of nothing but blanks yields length 0. Below, it moves past each
  // visible byte, which keeps inner blanks and drops trailing ones.
  const unsigned char* end = begin;
  for (const unsigned char* c = begin; *c; ++c) {
    if (*c >= 33)
      end = c + 1;
  }
  out->AppendBytes(reinterpret_cast<const char*>(begin), static_cast<uint64_t>(end - begin));
}

void WordLineCounterDlg::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, kTextGroupId, "Text", 0, 18, 14, 684, 210);
  LEditFlags textFlags;
  textFlags.vertScroll = true;
  textFlags.border = true;
  CreateEditView(window, kCounterTextId, textFlags, 30, 40, 640, 170);
  CreateGroupBox(window, kResultsGroupId, "Results", 0, 18, 234, 684, 190);
  struct Row {
    int labelId;
    const char* label;
    int fieldId;
    bool readOnly;
  };
  const Row rows[] = {{106, "Characters per line:", kCounterWidthId, false},
                      {108, "Characters:", kCounterCharactersId, true},
                      {110, "Words:", kCounterWordsId, true},
                      {112, "Lines:", kCounterLinesId, true}};
  int y = 262;
  // Rows sit 32 apart, at y 262, 294, 326 and 358. Just the width input can be edited, and it
  // takes numbers only.
  for (const Row& row : rows) {
    CreateStaticText(window, row.labelId, row.label, LStaticTextFormat{}, 190, y, 250, 21);
    CreateTextInput(window, row.fieldId,
                    LEditFlags::TextInput(false, /*numbersOnly=*/!row.readOnly, row.readOnly), 448,
                    y - 2, 80);
    y += 32;
  }
  CreatePushButton(window, kCounterRecalculateId, "Recalculate", 190, 388, 338, 21);
  CreateHelpButton(window, 18, 436);
  CreateCancelButton(window, 602, 436, 100);
  SetButtonText(window, static_cast<int>(kCommandCancel), "Close");
}

void WordLineCounterDlg::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  SetControlCommand(this, kCounterTextId, kCounterTextChanged);
  SetControlCommand(this, kCounterWidthId, kCounterWidthChanged);
  LLongString trimmed;
  TrimCounterText(text_ ? text_->c_str() : "", &trimmed);
  SetControlText(this, kCounterTextId, trimmed.c_str());
  SetControlInt(this, kCounterWidthId, kDefaultWidth);
  // Calculate reads the text and the width back from the controls, so both must be filled before
  // this call.
  Calculate();
  FitToVisibleFrame();
}

void WordLineCounterDlg::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kCounterTextChanged:
    case kCounterWidthChanged:
      ClearResults();
      EnableControl(this, kCounterRecalculateId, true);
      return;
    case kCounterRecalculateId:
      Calculate();
      return;
    default:
      LTemplateDialogWindow::OnCommand(command, extraDetail);
  }
}

void WordLineCounterDlg::Calculate() {
  const int width = GetControlIntValue(this, kCounterWidthId);
  // Checked before any result is written, so a refused width leaves the result fields as they are
  // and Recalculate enabled.
  if (width < 1) {
    ::ShowBubbleTip(this, &bubbleTip, kCounterWidthId, kInvalidWidth);
    return;
  }
  std::string text;
  GetTextInputText(this, kCounterTextId, &text);
  char number[32];
  std::snprintf(number, sizeof number, "%d", CountCharacters(text.c_str()));
  SetControlText(this, kCounterCharactersId, number);
  std::snprintf(number, sizeof number, "%d", CountWords(text.c_str()));
  SetControlText(this, kCounterWordsId, number);
  std::snprintf(number, sizeof number, "%d", CountLines(text.c_str(), width));
  SetControlText(this, kCounterLinesId, number);
  // After a count the keyboard focus goes to the text view, provided the view is in a window.
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(this, kCounterTextId)) {
    if (appkit::Window* native = edit->GetWindow())
      native->MakeFirstResponder(edit);
  }
  EnableControl(this, kCounterRecalculateId, false);
}

void WordLineCounterDlg::ClearResults() {
  for (int id : {kCounterCharactersId, kCounterWordsId, kCounterLinesId})
    SetControlText(this, id, "");
}

void ShowWordLineCounter(LWindow* owner, const LLongString* text) {
  // The dialog keeps just the pointer, so `text` must stay alive during the modal call; null opens
  // an empty counter.
  WordLineCounterDlg dialog(text);
  dialog.helpTopic = "wordlinecount";
  LDialogGenData data;
  data.Set("Word / Line Counter", 720, 471, &WordLineCounterDlg::CreateControls, 0);
  (void)dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
