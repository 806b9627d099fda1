#pragma once

#include <cstdint>
#include <vector>

#include "gui/dialogs/template_dialog_window.h"

class Dictation;
class LWindow;

// "Forward Dictation(s)": the forward method (e-mail, folder or FTP) with its settings, the
// re-encryption switch and the file-name template, stored in the "Send" settings when "Forward" is
// pressed; then each dictation is forwarded under its own progress window. Main thread.
class ForwardDictationsDialog : public LTemplateDialogWindow {
 public:
  explicit ForwardDictationsDialog(const std::vector<Dictation*>& records) : records_(records) {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Checks and stores the settings; folder and FTP forwards run here, stopping at the first
  // failure with the dialog open.
  bool CanOK() override;

  // Runs the dialog over `owner` and forwards; true when every forward succeeded.
  static bool Run(LWindow* owner, const std::vector<Dictation*>& records);

 private:
  const std::vector<Dictation*>& records_;
  int method_ = 0;
  std::vector<char> template_;
};

// Forwards one record under the progress window "Sending Dictation"; its result.
int ForwardUnderProgress(LWindow* owner, Dictation* record, const char* fileNameTemplate);
