#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"
#include "gui/timers/timer_map.h"

class Dictation;

// "Dictation Information": the number and total length of the listed records, their time offset
// and their sender's details. A value that differs between records shows "[Various]" in a disabled
// field. Only a single record's offset can be changed: OK writes it to the record. Made on the
// caller's stack, which keeps the records; main thread only.
class DictationInfoDlg : public LTemplateDialogWindow, public LTimerMap {
 public:
  DictationInfoDlg(Dictation* const* records, size_t count) : records_(records), count_(count) {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  // The offset must be a time of 0 or more, else the bubble tip "Invalid offset" at its field.
  bool CanOK() override;
  void OnTimer(int32_t id) override;

 private:
  Dictation* const* records_;
  size_t count_;
};

// Runs the dialog modally over `owner` for the records (in list order); true on OK, when the
// offset was written.
bool ShowDictationInfoDialog(LWindow* owner, Dictation* const* records, size_t count);
