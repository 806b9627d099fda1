#pragma once

#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"

class LWindow;

// "Dock (Audio File Transfer)": the folder that a recorder dock fills and how the dock command
// loads from it. Reads the section "Dock" when shown and writes "Folder", "Recursive",
// "DeleteFiles", "OnlyNewFiles", "LastDate" and "AutoSend" only on a valid OK. Main thread only.
class DockFileTransferDialog : public LTemplateDialogWindow {
 public:
  DockFileTransferDialog();

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  // "Modified since:" and its date follow "Only load files newer than those previously loaded".
  void UpdateUI() override;
  // "Browse..." chooses the folder; checking "Automatically send files to default recipient
  // after loading" without a default recipient says why and clears the box again.
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // The folder must be given and exist; then the six keys are written.
  bool CanOK() override;

 private:
  int64_t lastDate_ = 0;
};

// Runs the dialog modally over `owner`; true when OK stored the options. The runner that the
// main window's "Audio File Transfer Method..." calls.
bool RunDockOptionsDialog(LWindow* owner);
