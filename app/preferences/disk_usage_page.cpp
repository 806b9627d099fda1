/*
 * Edits the age for deleting finished files, the low-disk warning level and the data folder.
 * OnInit loads the stored values, the two folder buttons change just the text field, and CanOK
 * does the storing. The folder is stored once it has been found to exist and to accept a file. A
 * folder other than the previous one brings up a restart message, which does not stop OK.
 */
#include "app/preferences/disk_usage_page.h"

#include <cstring>
#include <string>

#include "core/files/app_folders.h"
#include "core/files/file_system.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_panels.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr int kDeleteDaysId = 21601;
constexpr int kWarningId = 21604;
constexpr int kFolderId = 21609;
constexpr int kFolderBrowseId = 21610;
constexpr int kFolderDefaultId = 21611;

}  // namespace

void DiskUsagePage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 21600, "Disk usage", 0, 18, 14, 648, 93);
  CreateStaticText(window, 21603, "Delete old 'done' files after number of days (0 is never):",
                   LStaticTextFormat{}, 30, 40, 480, 21);
  CreateUpDownInput(window, kDeleteDaysId, LEditFlags{}, 520, 40, 120);
  CreateStaticText(window, 21606,
                   "Warn me when my hard drive space is below (MB):", LStaticTextFormat{}, 30, 72,
                   480, 21);
  CreateUpDownInput(window, kWarningId, LEditFlags{}, 520, 72, 120);
  CreateGroupBox(window, 21607, "Data folder", 0, 18, 121, 648, 89);
  CreateTextInput(window, kFolderId, LEditFlags{}, 30, 147, 566);
  CreatePushButton(window, kFolderBrowseId, "...", 606, 147, 48, 21);
  CreatePushButton(window, kFolderDefaultId, "Set to default", 30, 177, 160, 21);
}

void DiskUsagePage::OnInit() {
  // With nothing stored, the page shows 0 days, which means finished files are not deleted, and a
  // warning level of 300 MB.
  LoadUpDown(kDeleteDaysId, 0, 60, 1, ReadInt("deletedays", 0));
  LoadUpDown(kWarningId, 5, 50000, 5, ReadInt("WarningMB", 300));
  // Zeroed first because the call's result is ignored; without a home folder the default is then
  // an empty text.
  char defaultFolder[kPathSize] = {};
  (void)GetAppSupportFolder(defaultFolder);  // empty without a home folder
  char folder[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, "DataFolderCurrent", defaultFolder, folder);
  SetControlText(this, kFolderId, folder);
}

void DiskUsagePage::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kFolderBrowseId) {
    // The buffer carries the field's text into the panel and the chosen folder back out. If the
    // panel is cancelled, the field stays as it was.
    char folder[kPathSize] = {};
    GetControlText(this, kFolderId, folder, sizeof folder);
    if (ChooseFolderPanel(GetView(), folder,
                          "Please browse to select the folder you want to save files into.",
                          /*canCreateFolders=*/true, nullptr, nullptr))
      SetControlText(this, kFolderId, folder);
    return;
  }
  // Puts the default in the field without storing it, so Cancel on the sheet still keeps the old
  // folder.
  if (command == kFolderDefaultId) {
    char folder[kPathSize] = {};
    (void)GetAppSupportFolder(folder);
    SetControlText(this, kFolderId, folder);
    return;
  }
  PreferencesPage::OnCommand(command, extraDetail);
}

// The numbers are written before the folder is checked and stay written when it is refused. A bad
// folder therefore costs the user the folder change alone.
bool DiskUsagePage::CanOK() {
  WriteInt("deletedays", GetUpDownValue(this, kDeleteDaysId));
  WriteInt("WarningMB", GetUpDownValue(this, kWarningId));
  std::string folder;
  GetTextInputText(this, kFolderId, &folder);
  // FileExists asks access() and, when it refuses, whether stat() still reaches the path.
  if (folder.empty() || !FileExists(folder.c_str()))
    return Refuse(kFolderId, "Folder could not be found or created");
  // A folder can exist and still not take files, as /proc does, so a real write is tried before
  // the path is stored.
  if (!WriteThreadTempFile(folder.c_str()))
    return Refuse(kFolderId, "Unable to set Read Only folder as a Data folder");
  WriteText("DataFolderCurrent", folder.c_str());
  char defaultFolder[kPathSize] = {};
  (void)GetAppSupportFolder(defaultFolder);
  char previous[SettingsRegistry::kValueSize];
  // The comparison is with "DataFolderPrevious", since "DataFolderCurrent" was overwritten just
  // above. When no previous folder is stored, the default takes its place: confirming the default
  // folder then stays silent, while "/data" would bring up the message.
  SettingsRegistry::GetUserString(kPreferencesSection, "DataFolderPrevious", defaultFolder,
                                  previous);
  if (folder != previous)
    ShowMessage(this,
                "Changes to the working data folder will only take effect the next time you run "
                "Tarvel Transcription.",
                "Tarvel Transcription");
  return true;
}
