#pragma once

#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"

// "User Encryption Key": the key with which the encrypted dictations of one user ID are opened.
// OK stores it, scrambled, in the settings where the dictation store looks it up (section
// "encrypt", name "key<user ID>"). The key is typed into a password input and never logged.
// Main thread only.
class UserKeyDlg : public LTemplateDialogWindow {
 public:
  // The user ID the dialog opens with.
  int initialUserId = 0;

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  // OK only with a user ID of 0 or more and a key.
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // The user ID's text must be exactly its number ("Invalid user ID") and the key not empty
  // ("Invalid encryption key"); then the key is stored.
  bool CanOK() override;
};

// Runs the dialog modally over `owner` (400 x 155) with `userId` filled in; true when a key was
// stored.
bool ShowUserKeyDialog(LWindow* owner, int userId = 0);
