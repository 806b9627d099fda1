// The main window's data folders, the welcome dictation and the age rule for finished dictations.

#include "app/mainwindow/dialog/main_dialog_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/files/app_data_folders.h"
#include "core/files/app_folders.h"
#include "core/files/copy_or_replace_file.h"
#include "core/files/file_system.h"
#include "core/settings/settings_registry.h"
#include "core/system/main_bundle.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/testing/scoped_restore.h"

namespace {

uint64_t (*g_freeBytes)(const char*) = &GetFreeDiskSpace;
time_t (*g_now)() = [] { return time(nullptr); };

constexpr mode_t kDataFolderMode = 0700;
constexpr int kSecondsPerDay = 86400;
constexpr int kOfferedDays = 30;
constexpr int kDefaultWarningMiB = 300;

constexpr char kAutoDeleteQuestion[] =
    "Your hard drive space is low. Do you want to set Tarvel to auto-delete 'done' files more "
    "than 30 days old?";
constexpr char kAutoDeleteCaption[] = "Auto-Delete Old Files";

// `folder`/`name` made private to the user when missing; `out` its path (empty when too long).
void MakeDataSubfolder(const char* folder, const char* name, char (&out)[kPathSize]) {
  if (!PathJoin(out, folder, name, ""))
    return;
  mkdir(out, kDataFolderMode);  // an existing folder is fine; other failures show when used
}

bool IsAccessibleFolder(const char* path) {
  return *path && access(path, R_OK | W_OK | X_OK) == 0;
}

// Welcome.wav and Welcome.dat from the shared "Current" into the data folder; failures ignored.
void CopyWelcomeDictation(const char* dataFolder) {
  char shared[kPathSize];
  if (!GetSharedSubfolder(kDataFolderCurrentName, shared))
    return;
  char from[kPathSize], to[kPathSize];
  for (const char* extension : {".wav", ".dat"})
    if (PathJoin(from, shared, "Welcome", extension) &&
        PathJoin(to, dataFolder, "Welcome", extension))
      (void)CopyOrReplaceFile(from, to);
}

// The word template in the application-support "Status", copied from the resources when missing.
void InstallWordTemplate(const char* statusFolder) {
  char target[kPathSize], resources[kPathSize] = {}, source[kPathSize];
  if (!*statusFolder || !PathJoin(target, statusFolder, kWordTemplateName, "") ||
      FileExists(target))
    return;
  GetResourcesFolderPath(resources, sizeof resources);
  if (*resources && PathJoin(source, resources, kWordTemplateResource, ""))
    (void)CopyOrReplaceFile(source, target);
}

}  // namespace

uint64_t FreeDiskSpaceBytes(const char* path) {
  return g_freeBytes(path);
}

ScopedRestore SetFreeDiskSpaceForTesting(uint64_t (*freeBytes)(const char* path)) {
  uint64_t (*previous)(const char*) = g_freeBytes;
  g_freeBytes = freeBytes;
  return ScopedRestore([previous] { g_freeBytes = previous; });
}

ScopedRestore SetWallClockForTesting(time_t (*now)()) {
  time_t (*previous)() = g_now;
  g_now = now;
  return ScopedRestore([previous] { g_now = previous; });
}

bool MainDialog::SetDataFolders(StoreSettings& folders, bool firstRunNow) {
  // 1. The configured root, by default the application-support folder.
  char defaultRoot[kPathSize] = {};
  (void)GetAppSupportFolder(defaultRoot);  // empty without a home folder
  char previous[SettingsRegistry::kValueSize] = {};
  char root[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kMainSettingsKey, "DataFolderPrevious", defaultRoot, previous);
  SettingsRegistry::GetUserString(kMainSettingsKey, "DataFolderCurrent", defaultRoot, root);
  // 2. A root that moved leaves its queues behind; they are deleted while it is reachable.
  if (std::strcmp(previous, root) != 0)
    RemoveJobQueues(previous);
  // 3. The root with its parents; one that cannot be reached gives way to the default.
  bool kept = true;
  if (*root)
    (void)CreateFolderPath(root);  // false also when it existed
  if (!IsAccessibleFolder(root) && (!*root || !FileExists(root))) {
    std::snprintf(root, sizeof root, "%s", defaultRoot);
    (void)CreateFolderPath(root);
    kept = false;
  }
  if (!*root)
    return false;  // no home folder: no data folders at all, rather than folders at "/"
  // 4.
  SettingsRegistry::SetUserString(kMainSettingsKey, "DataFolderPrevious", root);
  SettingsRegistry::SetUserString(kMainSettingsKey, "DataFolderCurrent", root);
  std::snprintf(folders.dataRoot, sizeof folders.dataRoot, "%s", root);
  // 5, 6. "Current", "Done" and "Status"; the welcome dictation and the word settings at first.
  MakeDataSubfolder(root, kDataFolderCurrentName, folders.currentFolder);
  if (firstRunNow)
    CopyWelcomeDictation(folders.currentFolder);
  MakeDataSubfolder(root, kDataFolderDoneName, folders.oldFolder);
  MakeDataSubfolder(root, kDataFolderStatusName, folders.otherFolder);
  char appStatus[kPathSize] = {};
  (void)MakeAppDataSubfolder(kDataFolderStatusName, appStatus);  // empty without a home folder
  if (firstRunNow) {
    SettingsRegistry::SetUserString(kMainSettingsKey, "WordDefault", "0");
    SettingsRegistry::SetUserString(kMainSettingsKey, "UseWordProc", "1");
    SettingsRegistry::SetUserString(kMainSettingsKey, "WordCount", "1");
    char word[kPathSize];
    if (PathJoin(word, appStatus, kWordTemplateName, ""))
      SettingsRegistry::SetUserString(kMainSettingsKey, "Word0", word);
  }
  // 7.
  InstallWordTemplate(appStatus);
  return kept;
}

void MainDialog::AutoDeleteOldDictations() {
  const StoreSettings& folders = StoreSettings::Instance();
  int days = SettingsRegistry::GetUserInt(kMainSettingsKey, "deletedays", 0);
  if (days == 0) {
    const char* measured = FileExists(folders.oldFolder) ? folders.oldFolder : "/";
    const uint64_t freeMiB = g_freeBytes(measured) >> 20;
    char asked[SettingsRegistry::kValueSize] = {};
    SettingsRegistry::GetUserString(kMainSettingsKey, "AutoDeletePrompt", "", asked);
    const int warningMiB =
        SettingsRegistry::GetUserInt(kMainSettingsKey, "WarningMB", kDefaultWarningMiB);
    if (freeMiB < static_cast<uint64_t>(warningMiB > 0 ? warningMiB : 0) &&
        (asked[0] == '\0' || asked[0] == '0')) {
      if (LMessageBox::ShowWithButtons(GetView(), kAutoDeleteQuestion, kAutoDeleteCaption,
                                       "Set Auto-Delete", "Cancel")) {
        SettingsRegistry::SetUserString(kMainSettingsKey, "deletedays", "30");
        days = kOfferedDays;
      }
      SettingsRegistry::SetUserString(kMainSettingsKey, "AutoDeletePrompt", "1");
    }
  }
  if (days <= 0)
    return;
  const time_t now = g_now();
  const int64_t maxAgeSeconds = int64_t{days} * kSecondsPerDay;
  DictationList old;
  old.LoadFromFolder(kOldFolderMode);
  for (Dictation* record = old.head; record; record = record->next) {
    if (!*record->path || !FileExists(record->path))
      continue;
    char sound[kPathSize];
    struct stat info {};
    if (!PathChangeExtension(sound, record->path, ".wav") || stat(sound, &info) != 0)
      continue;  // without its sound a record is never deleted by age
    if (int64_t{now} - int64_t{info.st_mtime} > maxAgeSeconds) {
      record->Save();
      record->DeleteFiles();
    }
  }
  old.Clear();
}
