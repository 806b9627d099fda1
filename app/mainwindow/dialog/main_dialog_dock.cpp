// The main window's dock commands (the Dock button's menu, the audio cable recorder and loading
// from the dock's file-transfer folder) and the manual sync of the incoming sources.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/store_settings.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/popup_menu.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr char kDockSection[] = "Dock";
constexpr int kDockCableCommand = 1026;
constexpr int kDockFolderCommand = 1027;
constexpr int kDockButton = 1014;
constexpr char kDockRecorderCaption[] = "Dock (Audio Cable)";
constexpr int kDockRecorderWidth = 560;
constexpr int kDockRecorderHeight = 458;

constexpr int kSyncButton = 1021;
constexpr int kIncomingPreferencesPage = 3;

// A dock option that is on unless empty or beginning with '0'.
bool DockOptionOn(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kDockSection, name, "", value);
  return value[0] != '\0' && value[0] != '0';
}

// Entries the dock walk never takes: hidden ones and the archive tool's "__MACOSX".
bool IsSkippedDockEntry(const char* name) {
  return name[0] == '.' || std::strcmp(name, "__MACOSX") == 0;
}

// The entries of a folder by name, sorted; for a path that names a file, that file's name alone
// (with its folder in `folder`).
std::vector<std::string> DockFolderEntries(const char* path, char (&folder)[kPathSize]) {
  std::vector<std::string> names;
  struct stat info {};
  if (stat(path, &info) != 0)
    return names;
  if (!S_ISDIR(info.st_mode)) {
    char name[kPathSize];
    if (PathGetFolder(folder, path) && PathGetFileName(name, path))
      names.emplace_back(name);
    return names;
  }
  std::snprintf(folder, sizeof folder, "%s", path);
  if (DIR* listing = opendir(path)) {
    while (const dirent* entry = readdir(listing))
      names.emplace_back(entry->d_name);
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void MainDialog::ShowDockMenu() {
  LPopupMenu menu;
  menu.Create(this, "");
  menu.AddItem(kDockCableCommand, "Audio Cable Method...");
  menu.AddItem(kDockFolderCommand, "Audio File Transfer Method...");
  int rect[4] = {};
  appkit::View* content = window ? window->ContentView() : nullptr;
  if (largeToolbar.GetDropDownItemRect(kDockButton, rect) && content) {
    // The button's rectangle is measured from the top of the toolbar strip, which lies above the
    // content view: the menu's corner is the content view's top edge below the button's left.
    const double stripBottom = rect[3] / BackingScale() - window->ToolbarHeight();
    const double y = content->IsFlipped() ? stripBottom : content->Bounds().Height() - stripBottom;
    ShowPopupMenuAtMouse(&menu, this, content, false, rect[0] / BackingScale(), y);
  }
  menu.Release();
}

void MainDialog::OpenDockCableRecorder() {
  CloseDockRecorder();
  dockRecordingDialog = DockAudioRecordDlg::Make(this);
  if (dockRecordingDialog && !dockRecordingDialog->OpenModeless(
                                 kDockRecorderCaption, kDockRecorderWidth, kDockRecorderHeight))
    dockRecordingDialog.reset();
}

void MainDialog::CloseDockRecorder() {
  if (!dockRecordingDialog)
    return;
  dockRecordingDialog->Close();
  // The window may be what sent the current event: it goes once that event is over.
  std::shared_ptr<DockAudioRecordDlg> closing(std::move(dockRecordingDialog));
  runloop::Main().Post([closing]() mutable { closing.reset(); });
}

void MainDialog::LoadDockFolder() {
  HotKeysPausedForModal hotKeysOff(this);
  DockFolders folders;
  if (DockOptionsDialog::Run(this)) {
    char top[SettingsRegistry::kValueSize] = {};
    SettingsRegistry::GetUserString(kDockSection, "Folder", "", top);
    if (top[0] != '\0')
      CollectFolders(top, DockOptionOn("Recursive"), folders, 0);
  }
  dockLastDate = SettingsRegistry::GetUserInt64(kDockSection, "LastDate", 0);
  dockNewestDate = 0;
  filesQueued = 0;
  filesLoaded = 0;
  for (const std::string& folder : folders.paths)
    QueueDockFolderFiles(folder.c_str());
  if (filesQueued >= 2)
    (void)WaitForLoadingFiles();
  RefreshDictationList(-1);
  if (dockNewestDate > dockLastDate) {
    char value[32];
    std::snprintf(value, sizeof value, "%lld", static_cast<long long>(dockNewestDate));
    SettingsRegistry::SetUserString(kDockSection, "LastDate", value);
  }
}

void MainDialog::CollectFolders(const char* path, bool recursive, DockFolders& list, int depth) {
  struct stat info {};
  if (stat(path, &info) != 0 ||
      !list.seen.insert({static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)})
           .second)
    return;
  list.paths.emplace_back(path);
  if (!recursive || depth >= kDockFolderDepth)
    return;
  char folder[kPathSize] = {};
  for (const std::string& name : DockFolderEntries(path, folder)) {
    char child[kPathSize];
    struct stat childInfo {};
    if (IsSkippedDockEntry(name.c_str()) || !PathJoin(child, folder, name.c_str(), "") ||
        stat(child, &childInfo) != 0 || !S_ISDIR(childInfo.st_mode))
      continue;
    CollectFolders(child, true, list, depth + 1);
  }
}

void MainDialog::QueueDockFolderFiles(const char* folder) {
  const bool onlyNew = DockOptionOn("OnlyNewFiles");
  const bool deleteSources = DockOptionOn("DeleteFiles");
  const StoreSettings& store = StoreSettings::Instance();
  char base[kPathSize] = {};
  for (const std::string& name : DockFolderEntries(folder, base)) {
    char path[kPathSize];
    struct stat info {};
    if (IsSkippedDockEntry(name.c_str()) || !PathJoin(path, base, name.c_str(), "") ||
        stat(path, &info) != 0 || S_ISDIR(info.st_mode))
      continue;
    char extension[kPathSize];
    if (!PathGetExtension(extension, path) || extension[0] == '\0' ||
        !store.IsSupportedType(extension)) {
      char text[kPathSize + 64];
      std::snprintf(text, sizeof text, "This %s file is not supported by Tarvel.", name.c_str());
      TellTypist(text, "Tarvel Transcription");
      continue;
    }
    const int64_t modified = info.st_mtime;
    if (onlyNew && modified <= dockLastDate)
      continue;
    dockNewestDate = std::max(dockNewestDate, modified);
    if (!QueueFile(path, deleteSources))
      return;
  }
}

void MainDialog::Sync() {
  if (HasIncomingSource()) {
    largeToolbar.SelectItem(kSyncButton, true);
    largeToolbar.SetItemLabel(kSyncButton, "Synching...");
    (void)RequestIntakePass();
    return;
  }
  SettingsRegistry::SetUserString("Settings", "Incoming", "1");
  OpenPreferences(kIncomingPreferencesPage, 0);
  largeToolbar.SelectItem(kSyncButton, false);
}
