#pragma once

#include <cstdint>

#include "app/preferences/email_settings_dialog.h"
#include "gui/dialogs/template_dialog_window.h"

class LWindow;

// "Email Settings": how the program sends e-mail (the desktop mail program, sendmail, straight to
// the recipients' mail exchangers, or an SMTP relay) with the relay, its account, TLS and the
// default reply address, in the section "Email". Nothing is stored until OK passes every check;
// relays of the OAuth families are signed in to first. Main thread only.
class EmailSettingsDialog : public LTemplateDialogWindow {
 public:
  EmailSettingsDialog();

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  // The relay's controls only with the SMTP method; the reply address with SMTP or direct sending.
  void UpdateUI() override;
  // A chosen or typed relay ticks the TLS box unless its host carries ":25".
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Checks the reply address and, for SMTP, signs in to an OAuth relay, then checks the host, user
  // name and password; then stores every key.
  bool CanOK() override;

  // Runs the dialog modally over `owner`; true when OK stored the settings.
  static bool Run(LWindow* owner);
};

// Makes sure the OAuth family of `relayHost` has a usable token, under a progress window
// "Authenticating User", signing in interactively when it has none. 0 signed in, 1 cancelled, 2
// failed or a relay of no family.
[[nodiscard]] int AuthenticateMailHost(LWindow* owner, const char* relayHost);

// The runner that start-up installs for the preferences' "Other" page.
class EmailSettingsRunner : public LEmailSettingsDialog {
 public:
  void Run(LWindow* owner) override { (void)EmailSettingsDialog::Run(owner); }
};

// The provider rows of the relay list, in order, separators as null entries; `count` is set.
const char* const* EmailRelayPresets(int* count);
