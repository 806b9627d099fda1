/*
 * Builds and runs the modal dialog with the options for loading files from a folder, kept as text
 * in the settings section "Dock". OnInit fills the controls from the settings, OnCommand and
 * UpdateUI keep them consistent while the dialog is open, and CanOK checks the folder and writes
 * everything back. No setting is touched before the folder is accepted, so a cancel or a refused
 * OK leaves the stored values as they were. The last date is only shown here and goes back as the
 * number that was read.
 */
#include "app/transfer/dock_options_dialog.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/preferences/preferences_page.h"
#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/bubble_tips.h"
#include "gui/panels/file_panels.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr char kDockOptionsSection[] = "Dock";
constexpr char kDockOptionsTitle[] = "Dock (Audio File Transfer)";
constexpr char kDockOptionsHelpTopic[] = "dock";
constexpr int kDockOptionsWidth = 480;
constexpr int kDockOptionsHeight = 232;

constexpr int kFolderGroupId = 101;
constexpr int kFolderEditId = 102;
constexpr int kBrowseId = 103;
constexpr int kRecursiveId = 104;
constexpr int kDeleteFilesId = 105;
constexpr int kOnlyNewFilesId = 106;
constexpr int kModifiedLabelId = 107;
constexpr int kModifiedDateId = 108;
constexpr int kAutoSendId = 109;

constexpr char kNoDateText[] = "N/A";
constexpr char kModifiedDateFormat[] = "%Y-%m-%d %H:%M:%S";
constexpr char kChooseFolderTitle[] = "Locate folder to load files from...";
constexpr char kNoFolderText[] = "Please select the folder you want to dock files from.";
constexpr char kMissingFolderText[] = "This folder does not exist, please select a valid folder";
constexpr char kNoRecipientText[] = "You must create a recipient for the Auto Send feature to work";

// A key that is not set reads as an empty string, which the two helpers below turn into opposite
// defaults.
std::string DockValue(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kDockOptionsSection, name, "", value);
  return value;
}

// A box that is on unless its value is "0", or on only for "1".
bool OnUnlessZero(const char* name) {
  // A missing key reads as "", so the box is on by default.
  return DockValue(name) != "0";
}
bool OnOnlyForOne(const char* name) {
  // A missing key, or a value other than "1", leaves the box off.
  return DockValue(name) == "1";
}

void WriteBox(LMacWindow* window, const char* name, int id) {
  SettingsRegistry::SetUserString(kDockOptionsSection, name,
                                  IsButtonChecked(window, id) ? "1" : "0");
}

// The recipient that auto-send sends to.
bool HasDefaultRecipient() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Send", "Default", "", value);
  // Only whether a name is stored counts; whether a recipient of that name exists is not looked
  // up.
  return value[0] != '\0';
}

bool IsReachableFolder(const char* path) {
  struct stat info {};
  // stat follows links, so a link to a folder passes, while a file, a missing path or one that
  // cannot be looked up does not.
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

DockFileTransferDialog::DockFileTransferDialog() {
  helpTopic = kDockOptionsHelpTopic;
}

void DockFileTransferDialog::CreateControls(LWindow* window,
                                            intptr_t,
                                            intptr_t,
                                            intptr_t withHelp) {
  CreateGroupBox(window, kFolderGroupId, "Load audio files from folder", 0, 18, 14, 444, 58);
  CreateTextInput(window, kFolderEditId, LEditFlags{}, 30, 38, 310);
  CreatePushButton(window, kBrowseId, "Browse...", 348, 38, 102, 21);
  AddPageCheckBox(window, kRecursiveId, "Load files from sub-folders", 18, 84, 444);
  AddPageCheckBox(window, kDeleteFilesId, "Delete files after loading", 18, 108, 444);
  AddPageCheckBox(window, kOnlyNewFilesId, "Only load files newer than those previously loaded", 18,
                  132, 444);
  // Indented to 42, under the box at 18 that switches this label and its date on and off.
  CreateStaticText(window, kModifiedLabelId, "Modified since:", LStaticTextFormat{}, 42, 156, 120,
                   21);
  CreateStaticText(window, kModifiedDateId, "", LStaticTextFormat{}, 166, 156, 296, 21);
  AddPageCheckBox(window, kAutoSendId,
                  "Automatically send files to default recipient after loading", 18, 184, 444);
  if (withHelp)
    CreateHelpButton(window, 18, 222);
  CreateCancelButton(window, 248, 222, 100);
  CreateOkButton(window, 362, 222, 100, "OK");
}

void DockFileTransferDialog::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  std::string folder = DockValue("Folder");
  if (folder.empty()) {
    char documents[kPathSize];
    // Without a documents folder the field stays empty, and CanOK then asks for a folder.
    if (GetDocumentsFolder(documents))
      folder = documents;
  }
  SetControlText(this, kFolderEditId, folder.c_str());
  SetButtonCheck(this, kRecursiveId, OnUnlessZero("Recursive"));
  SetButtonCheck(this, kDeleteFilesId, OnOnlyForOne("DeleteFiles"));
  // Kept as a number because the control shows only formatted text, from which CanOK could not
  // write the value back.
  lastDate_ = SettingsRegistry::GetUserInt64(kDockOptionsSection, "LastDate", 0);
  // Without a date there is nothing to compare files with, so the box is cleared and cannot be
  // checked.
  if (lastDate_ == 0) {
    SetStaticText(this, kModifiedDateId, kNoDateText);
    SetButtonCheck(this, kOnlyNewFilesId, false);
    EnableControl(this, kOnlyNewFilesId, false);
  } else {
    // The number is taken as seconds since 1970 and shown in local time: 86400 is 1970-01-02
    // 00:00:00 where local time is UTC.
    const time_t when = static_cast<time_t>(lastDate_);
    struct tm local {};
    char text[64] = {};
    // If the time cannot be converted, the text stays empty.
    if (localtime_r(&when, &local))
      std::strftime(text, sizeof text, kModifiedDateFormat, &local);
    SetStaticText(this, kModifiedDateId, text);
    SetButtonCheck(this, kOnlyNewFilesId, OnUnlessZero("OnlyNewFiles"));
  }
  // A stored "1" is shown as off when there is no default recipient, the same rule that OnCommand
  // applies to a click.
  SetButtonCheck(this, kAutoSendId, OnOnlyForOne("AutoSend") && HasDefaultRecipient());
  // Runs after the boxes are set, because it reads one of them to enable the date line.
  UpdateUI();
  FitToVisibleFrame();
}

void DockFileTransferDialog::UpdateUI() {
  const bool onlyNew = IsButtonChecked(this, kOnlyNewFilesId);
  EnableControl(this, kModifiedLabelId, onlyNew);
  EnableControl(this, kModifiedDateId, onlyNew);
  LTemplateDialogWindow::UpdateUI();
}

void DockFileTransferDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kBrowseId) {
    char folder[kPathSize] = {};
    GetControlText(this, kFolderEditId, folder, sizeof folder);
    // The field changes only when the panel reports a choice; otherwise the typed text stays.
    if (ChooseFolderSimple(GetView(), folder, kChooseFolderTitle))
      SetControlText(this, kFolderEditId, folder);
  } else if (command == kAutoSendId && IsButtonChecked(this, kAutoSendId) &&
             !HasDefaultRecipient()) {
    ::ShowBubbleTip(this, &bubbleTip, kAutoSendId, kNoRecipientText);
    // The click has already checked the box, so it has to be cleared again here.
    SetButtonCheck(this, kAutoSendId, false);
  } else if (command == kFolderEditId) {
    return;  // the folder's change notice
  }
  // Browse and the boxes go on to the base class after their own work; the folder's change notice
  // does not.
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

// Returning false keeps the dialog open with a tip at the folder field. Both checks come before
// the first write, so a refused folder never leaves some keys new and others old.
bool DockFileTransferDialog::CanOK() {
  char folder[kPathSize] = {};
  GetControlText(this, kFolderEditId, folder, sizeof folder);
  if (!folder[0]) {
    ::ShowBubbleTip(this, &bubbleTip, kFolderEditId, kNoFolderText);
    return false;
  }
  if (!IsReachableFolder(folder)) {
    ::ShowBubbleTip(this, &bubbleTip, kFolderEditId, kMissingFolderText);
    return false;
  }
  SettingsRegistry::SetUserString(kDockOptionsSection, "Folder", folder);
  WriteBox(this, "Recursive", kRecursiveId);
  WriteBox(this, "DeleteFiles", kDeleteFilesId);
  WriteBox(this, "OnlyNewFiles", kOnlyNewFilesId);
  // Room enough for any 64-bit number, which needs at most 20 characters and the closing zero.
  char date[32];
  std::snprintf(date, sizeof date, "%" PRId64, lastDate_);
  SettingsRegistry::SetUserString(kDockOptionsSection, "LastDate", date);
  WriteBox(this, "AutoSend", kAutoSendId);
  return true;
}

bool RunDockOptionsDialog(LWindow* owner) {
  // Can live on the stack because the modal call returns only when the dialog has ended.
  DockFileTransferDialog dialog;
  LDialogGenData data;
  data.Set(kDockOptionsTitle, kDockOptionsWidth, kDockOptionsHeight,
           &DockFileTransferDialog::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
