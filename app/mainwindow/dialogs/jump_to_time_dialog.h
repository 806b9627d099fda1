#pragma once

#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"

class Dictation;

// "Jump to Time": the position to jump to, typed as the time the program shows for it (by the
// time mode and the record's offset), between the shown times of the start and the end. "Jump"
// is allowed only for a time text whose position lies within the length; the position then goes
// to the caller's time. Made on the caller's stack, which keeps the three values; main thread.
class JumpToTimeDlg : public LTemplateDialogWindow {
 public:
  JumpToTimeDlg(int64_t* timeMs, const Dictation* record, const int64_t* lengthMs)
      : timeMs_(timeMs), record_(record), lengthMs_(lengthMs) {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  // Refused with the bubble tip "Invalid time" at the input.
  bool CanOK() override;

 private:
  int64_t* timeMs_;
  const Dictation* record_;
  const int64_t* lengthMs_;
};

// Runs the dialog modally over `owner`; true on "Jump", with the position in `timeMs`.
bool ShowJumpToTimeDialog(LWindow* owner,
                          int64_t* timeMs,
                          const Dictation* record,
                          int64_t lengthMs);
