#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"

// A column that a search may look in: its index in the list, its title, and whether it is shown
// (only shown columns are offered).
struct FindColumn {
  uint32_t column = 0;
  char title[260] = {};
  uint8_t shown = 0;
};

// The search's two settings in "Settings", named by a prefix put in front of "Column" and
// "Text" ("FindMainColumn", "FindMainText"); the text is stored in lower case.
int ReadFindColumn(const char* prefix);
void ReadFindText(const char* prefix, char (&out)[260]);

// "Find A Dictation": which column to look in (pull-down 101 of the shown columns, their index as
// item data) and the text to find (input 103). OK stores both in the settings under the prefix.
// Made on the caller's stack, which keeps the prefix and the table; main thread only.
class FindDlg : public LTemplateDialogWindow {
 public:
  FindDlg(const char* prefix, const FindColumn* columns, size_t count)
      : prefix_(prefix), columns_(columns), count_(count) {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  bool CanOK() override;

 private:
  const char* prefix_;
  const FindColumn* columns_;
  size_t count_;
};

// Runs the Find dialog modally over `owner` (480 x 129, help "hlpLFIND"); true on "Find".
bool ShowFindDialog(LWindow* owner, const char* prefix, const FindColumn* columns, size_t count);
