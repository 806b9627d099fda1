/*
 * Asks how dictations are to be forwarded, by e-mail, into a folder or by FTP, and sends them one
 * at a time under a progress window. Run shows the dialog, OnInit fills it from the stored
 * settings, and CanOK checks and stores the chosen method. For a folder or FTP, CanOK also does
 * the sending while the dialog is still open, so a failure keeps it there; for e-mail, Run sends
 * after the dialog has closed. The members method_ and template_ carry the choice from CanOK to
 * Run.
 */
#include "app/transfer/forward_dialog.h"

#include <cstring>
#include <string>

#include "app/preferences/preferences_page.h"
#include "app/transfer/email_settings_dialog.h"
#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/threads/progress_task.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/bubble_tips.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_panels.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/result/operation_result.h"
#include "transfer/forward/dictation_forward.h"
#include "transfer/mail/email_address.h"

namespace {

// Cuts spaces and tabs at both ends but not inside: in two spaces, "a b" and a tab, the first kept
// position is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain.
std::string Trimmed(LMacWindow* window, int id) {
  std::string text;
  GetTextInputText(window, id, &text);
  const size_t first = text.find_first_not_of(" \t");
  // Blank input must leave here, because substr throws when its start is npos.
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string SendValue(const char* name, const char* defaultValue) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSendSection, name, defaultValue, value);
  return value;
}

void Store(const char* name, const std::string& value) {
  SettingsRegistry::SetUserString(kSendSection, name, value.c_str());
}

// Wraps the forwarding of one dictation as a progress task. It keeps plain pointers to the record
// and the template and owns neither, so both must stay valid until RunModal returns.
class ForwardTask : public LProgressTask {
 public:
  ForwardTask(Dictation* record, const char* fileNameTemplate)
      : LProgressTask("Sending Dictation"), record_(record), template_(fileNameTemplate) {}
  int Operation() override { return ForwardDictation(this, record_, template_); }

 private:
  Dictation* record_;
  const char* template_;
};

}  // namespace

// The task lives on this stack frame and is finished when RunModal returns. Callers take
// kResultDone as success and any other result as not sent.
int ForwardUnderProgress(LWindow* owner, Dictation* record, const char* fileNameTemplate) {
  ForwardTask task(record, fileNameTemplate);
  return task.RunModal(owner);
}

// The ids created here are the ones OnInit, OnCommand and CanOK look up. The layout is tied to the
// size set in Run: a margin of 14, a box of 612 and another 14 make the width of 640.
void ForwardDictationsDialog::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 101, "Forward Method", 0, 14, 10, 612, 330);
  CreateRadioGroup(window);
  CreateRadioButton(window, kEmailId, "Email attachment", 30, 32, 570, 21);
  CreateStaticText(window, 103, "Email address:", LStaticTextFormat{}, 54, 60, 130, 21);
  CreateTextInput(window, kEmailToId, LEditFlags{}, 190, 58, 270);
  CreatePushButton(window, kEmailSettingsId, "Email settings...", 470, 56, 130, 24);
  CreateRadioButton(window, kFolderMethodId, "Forward to folder on this computer or LAN", 30, 92,
                    570, 21);
  CreateStaticText(window, 108, "Folder:", LStaticTextFormat{}, 54, 120, 130, 21);
  CreateTextInput(window, kFolderId, LEditFlags{}, 190, 118, 270);
  CreatePushButton(window, kBrowseId, "Browse...", 470, 116, 130, 24);
  CreateRadioButton(window, kFtpId, "Upload to server (FTP)", 30, 152, 570, 21);
  AddPageCheckBox(window, kSecureId, "Use secure FTP connection (SSL/TLS)", 54, 180, 546);
  CreateStaticText(window, 115, "Server name:", LStaticTextFormat{}, 54, 208, 130, 21);
  CreateTextInput(window, kServerId, LEditFlags{}, 190, 206, 410);
  CreateStaticText(window, 117, "User name:", LStaticTextFormat{}, 54, 236, 130, 21);
  CreateTextInput(window, kUserId, LEditFlags{}, 190, 234, 410);
  CreateStaticText(window, 119, "Password:", LStaticTextFormat{}, 54, 264, 130, 21);
  CreateTextInput(window, kPasswordId, LEditFlags::TextInput(true, false, false), 190, 262, 410);
  CreateStaticText(window, 121, "Directory:", LStaticTextFormat{}, 54, 292, 130, 21);
  CreateTextInput(window, kDirectoryId, LEditFlags{}, 190, 290, 410);
  CreateGroupBox(window, 122, "Encryption", 0, 14, 350, 612, 60);
  AddPageCheckBox(window, kReencryptId, "Re-encrypt dictation", 30, 374, 210);
  CreateStaticText(window, 124, "(if a key is available for the original sender)",
                   LStaticTextFormat{}, 250, 374, 350, 21);
  CreateGroupBox(window, 126, "File name format", 0, 14, 420, 612, 60);
  CreateTextInput(window, kTemplateId, LEditFlags{}, 30, 444, 450);
  CreatePushButton(window, kDefaultId, "Default", 490, 442, 110, 24);
  CreateCancelButton(window, 404, 512, 100);
  CreateOkButton(window, 518, 512, 100, "Forward");
}

void ForwardDictationsDialog::OnInit() {
  SetControlText(this, kEmailToId, SendValue("EmailTo", "").c_str());
  char documents[kPathSize] = {};
  // If the documents folder can't be found, the default becomes empty rather than whatever the
  // call left in the buffer.
  if (!GetDocumentsFolder(documents))
    documents[0] = 0;
  SetControlText(this, kFolderId, SendValue("Folder", documents).c_str());
  SetButtonCheck(this, kSecureId, SendValue("FTPSecure", "0") == "1");
  SetControlText(this, kServerId, SendValue("FtpServer", "").c_str());
  SetControlText(this, kUserId, SendValue("FtpUserName", "").c_str());
  char password[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetSecureString(kSendSection, "FtpPassword", password);
  SetControlText(this, kPasswordId, password);
  memset(password, 0, sizeof password);
  SetControlText(this, kDirectoryId, SendValue("FtpDirectory", "/").c_str());
  char reencrypt[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "Reencrypt", "0", reencrypt);
  // Ticked for any stored value other than "0" or empty; CanOK itself writes just "0" or "1".
  SetButtonCheck(this, kReencryptId, strcmp(reencrypt, "0") != 0 && reencrypt[0]);
  SetControlText(this, kTemplateId, SendValue("FileNameFormat", kDefaultForwardNameFormat).c_str());
  // Falls through to FTP for a number that is neither e-mail nor folder, so one button is ticked
  // whatever is stored.
  const int method = SettingsRegistry::GetUserInt(kSendSection, "SendMethod", 0);
  SetButtonCheck(this,
                 method == kForwardByEmail    ? kEmailId
                 : method == kForwardToFolder ? kFolderMethodId
                                              : kFtpId,
                 true);
  FitToVisibleFrame();
}

// Handles the dialog's own three buttons and returns; other commands, OK and Cancel among them,
// must reach the base class or the dialog could not be closed.
void ForwardDictationsDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kEmailSettingsId) {
    (void)EmailSettingsDialog::Run(this);
    return;
  }
  if (command == kDefaultId) {
    SetControlText(this, kTemplateId, kDefaultForwardNameFormat);
    return;
  }
  if (command == kBrowseId) {
    // One buffer serves both ways: it hands the panel the folder now in the field and takes back
    // the chosen one. The field changes only when the panel returns true.
    char folder[kPathSize] = {};
    GetControlText(this, kFolderId, folder, sizeof folder);
    if (ChooseFolderPanel(GetView(), folder, "Locate folder:", true, nullptr, nullptr))
      SetControlText(this, kFolderId, folder);
    return;
  }
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

// Validates and stores the fields of the ticked method alone, so the settings of the other two
// survive. Settings are written before the sending starts, so a failed transfer does not lose what
// was typed.
bool ForwardDictationsDialog::CanOK() {
  if (IsButtonChecked(this, kEmailId)) {
    const std::string to = Trimmed(this, kEmailToId);
    if (to.empty()) {
      ShowMessage(this, "Please enter the recipient's email address.", "Email required");
      return false;
    }
    if (!IsValidEmailAddressList(to.c_str())) {
      ShowMessage(this, "Please enter a valid email address", "Invalid email address");
      return false;
    }
    Store("EmailTo", to);
    method_ = kForwardByEmail;
  } else if (IsButtonChecked(this, kFolderMethodId)) {
    const std::string folder = Trimmed(this, kFolderId);
    if (folder.empty()) {
      ShowMessage(this, "Please browse to select the folder you want to save files into.",
                  "Folder location required");
      return false;
    }
    Store("Folder", folder);
    method_ = kForwardToFolder;
  } else if (IsButtonChecked(this, kFtpId)) {
    const std::string server = Trimmed(this, kServerId);
    const std::string user = Trimmed(this, kUserId);
    // Only these two are required, although the message also names the password and directory: an
    // empty password is accepted, and an empty directory becomes "/".
    if (server.empty() || user.empty()) {
      ShowMessage(this, "Please enter the FTP server name, user name, password and directory.",
                  "FTP Server Details Required.");
      return false;
    }
    std::string directory = Trimmed(this, kDirectoryId);
    if (directory.empty())
      directory = "/";
    Store("FTPSecure", IsButtonChecked(this, kSecureId) ? "1" : "0");
    Store("FtpServer", server);
    Store("FtpUserName", user);
    // Read without Trimmed, since blanks at either end may belong to the password.
    std::string password;
    GetTextInputText(this, kPasswordId, &password);
    SettingsRegistry::SetSecureString(kSendSection, "FtpPassword", password.c_str());
    Store("FtpDirectory", directory);
    method_ = kForwardByFtp;
  } else {
    // Reached when none of the three buttons is ticked, so method_ is set on each path that goes
    // on.
    ShowMessage(this, "Please select a forward method.", "Method required");
    return false;
  }
  // Stored as a decimal number, which OnInit reads back to tick the same button.
  Store("SendMethod", std::to_string(method_));
  SettingsRegistry::SetUserString("Settings", "Reencrypt",
                                  IsButtonChecked(this, kReencryptId) ? "1" : "0");
  const std::string format = Trimmed(this, kTemplateId);
  Store("FileNameFormat", format);
  if (format.empty()) {
    ::ShowBubbleTip(this, &bubbleTip, kTemplateId, "Invalid file name format");
    return false;
  }
  // Replaces the contents, so a second OK after a failed transfer starts afresh. The zero added
  // next ends the text, because data() is later passed as a C string: a format of 5 characters
  // takes 6 elements.
  template_.assign(format.begin(), format.end());
  template_.push_back(0);
  // E-mail stops here with the dialog free to close; Run does the sending.
  if (method_ == kForwardByEmail)
    return true;
  // Stops at the first failure: if the second of three records fails, the third is not tried and
  // the dialog stays open.
  for (Dictation* record : records_) {
    if (ForwardUnderProgress(this, record, template_.data()) != kResultDone)
      return false;
  }
  return true;
}

// Returns true when everything was sent, and false when the dialog was cancelled or an e-mail
// failed. The owner may be null.
bool ForwardDictationsDialog::Run(LWindow* owner, const std::vector<Dictation*>& records) {
  ForwardDictationsDialog dialog(records);
  LDialogGenData data;
  data.Set("Forward Dictation(s)", 640, 551, &ForwardDictationsDialog::CreateControls, 0);
  if (!dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data))
    return false;
  // For a folder or FTP, CanOK let the dialog close only after each record had gone, so nothing is
  // left to do.
  if (dialog.method_ != kForwardByEmail)
    return true;
  // E-mail: every dictation is tried, also after a failure.
  bool all = true;
  // The dialog is no longer on screen, so the progress window belongs to the owner. The object
  // itself still lives and holds the template text. If the second of three records fails, the
  // third is still sent and the result is false.
  for (Dictation* record : records) {
    if (ForwardUnderProgress(owner, record, dialog.template_.data()) != kResultDone)
      all = false;
  }
  return all;
}
