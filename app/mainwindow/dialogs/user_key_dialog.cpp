/*
 * Asks for a user ID and a key and writes the key to the secure settings under a name made from
 * the ID. ShowUserKeyDialog sets the initial ID and runs the template, whose controls
 * CreateControls makes and OnInit fills. UpdateUI only greys the OK button; CanOK checks both
 * inputs again and does the storing itself, so a true result means the key has already been handed
 * to the settings.
 */
#include "app/mainwindow/dialogs/user_key_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_dictation_load.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr int kUserIdId = 102;
// The text part of the user-ID up-down.
constexpr int kUserIdTextId = kUserIdId + 1;
constexpr int kKeyInputId = 105;
constexpr int kMaximumUserId = 99999999;

bool KeyIsEmpty(LMacWindow* window) {
  return GetTextUtf8Length(window, kKeyInputId) == 0;
}

}  // namespace

void UserKeyDlg::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 101, "User encryption key", 0, 18, 14, 364, 94);
  CreateStaticText(window, 104, "For user ID:", LStaticTextFormat{}, 30, 42, 226, 21);
  CreateUpDownInput(window, kUserIdId, LEditFlags{}, 264, 40, 104);
  CreateStaticText(window, 106, "Set key:", LStaticTextFormat{}, 30, 74, 162, 21);
  CreateTextInput(window, kKeyInputId, LEditFlags::TextInput(/*password=*/true, false, false), 200,
                  72, 168);
  CreateOkButton(window, 282, 118, 100, "Set key");
  CreateCancelButton(window, 168, 118, 100);
}

void UserKeyDlg::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  // The range is set before the value, so that the initial ID is placed within 0 to
  // kMaximumUserId.
  SetUpDownRange(this, kUserIdId, 0, kMaximumUserId, 1);
  SetUpDownValue(this, kUserIdId, initialUserId);
  UpdateUI();
  FitToVisibleFrame();
}

void UserKeyDlg::UpdateUI() {
  EnableControl(this, static_cast<int>(kCommandOk),
                GetUpDownValue(this, kUserIdId) >= 0 && !KeyIsEmpty(this));
  LTemplateDialogWindow::UpdateUI();
}

void UserKeyDlg::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kKeyInputId)
    return;  // the key input's change notice
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

bool UserKeyDlg::CanOK() {
  const int userId = GetUpDownValue(this, kUserIdId);
  char typed[260], number[32];
  GetControlText(this, kUserIdTextId, typed, sizeof typed);
  std::snprintf(number, sizeof number, "%d", userId);
  // Comparing the typed text with the printed number catches what the numeric value alone hides:
  // "7x" differs from "7", and so does "007", so just the plain decimal form passes.
  if (userId < 0 || std::strcmp(typed, number) != 0) {
    ::ShowBubbleTip(this, &bubbleTip, kUserIdId, "Invalid user ID");
    return false;
  }
  std::string key;
  GetTextInputText(this, kKeyInputId, &key);
  if (key.empty()) {
    ::ShowBubbleTip(this, &bubbleTip, kKeyInputId, "Invalid encryption key");
    return false;
  }
  char name[32];
  // User ID 7 gives the name "key7". The ID is part of the name, so each user has a separate entry
  // and setting a key again for the same ID replaces the former one.
  std::snprintf(name, sizeof name, "key%d", userId);
  SettingsRegistry::SetSecureString(kDctKeySection, name, key.c_str());
  return true;
}

bool ShowUserKeyDialog(LWindow* owner, int userId) {
  UserKeyDlg dialog;
  // Must be set before the modal call, because OnInit reads it.
  dialog.initialUserId = userId;
  LDialogGenData data;
  data.Set("User Encryption Key", 400, 155, &UserKeyDlg::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
