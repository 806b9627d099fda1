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
  // Control ids.
  static constexpr int kEmailId = 102;
  static constexpr int kEmailToId = 104;
  static constexpr int kEmailSettingsId = 105;
  static constexpr int kFolderMethodId = 107;
  static constexpr int kFolderId = 109;
  static constexpr int kBrowseId = 110;
  static constexpr int kFtpId = 112;
  static constexpr int kSecureId = 113;
  static constexpr int kServerId = 114;
  static constexpr int kUserId = 116;
  static constexpr int kPasswordId = 118;
  static constexpr int kDirectoryId = 120;
  static constexpr int kReencryptId = 123;
  static constexpr int kTemplateId = 127;
  static constexpr int kDefaultId = 128;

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
