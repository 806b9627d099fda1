// Files that reach the main window through the system: dropped on it or opened with the program;
// the program as the default application of its dictation types; the job queues of a data root.

#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/preferences/hot_key_commands.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"
#include "core/files/path.h"
#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/load_queue.h"
#include "dictation/queue/speech_queue.h"
#include "gui/dragdrop/drag_item_list.h"
#include "gui/dragdrop/promised_files.h"
#include "platform/system/default_application.h"
#include "platform/system/reachability.h"

namespace {

// The dictation types the program opens when the user opens such a file.
constexpr const char* kOpenedFilesDefaultTypes[] = {".dct", ".dss", ".dvs", ".msv"};
// The load list that older versions kept next to the queues.
constexpr char kOpenedFilesOldLoadList[] = "tload.dat";

bool IsOpenedFolder(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void MainDialog::OnDragDrop(appkit::DraggingInfo& info, appkit::View* view) {
  LDragItemList items;
  items.Init(info, view);
  LoadOpenedFiles(items.Paths());
}

void MainDialog::LoadOpenedFiles(const std::vector<std::string>& paths) {
  filesQueued = 0;
  filesLoaded = 0;
  for (const std::string& path : paths) {
    if (!PathFits(path.c_str()))
      TellPathTooLong(path);
    else if (IsOpenedFolder(path.c_str()))
      QueueFolderFiles(path.c_str());
    else  // a promised file left in the program's own folder is not kept once loaded
      (void)QueueFile(path.c_str(), IsInKeptPromisedFilesFolder(path));
  }
  if (filesQueued >= 2)
    (void)WaitForLoadingFiles();
}

void MainDialog::OpenFile(const char* path) {
  (void)QueueFile(path, false);
}

void MainDialog::SetUpFileTypesAndDefaultHotKeys() {
  // Without xdg-mime the choice of application stays the user's as it was.
  (void)sys::SetDefaultApplicationForExtensions(kOpenedFilesDefaultTypes,
                                                std::size(kOpenedFilesDefaultTypes));
  const SettingsKey hotKeys = HotKeySettingsKey();
  if (!SettingsRegistry::KeyExists(hotKeys.root, hotKeys.path))
    WriteDefaultHotKeys();
}

void MainDialog::RemoveJobQueues(const char* folder) {
  if (!FileExists(folder) && !sys::IsPathReachable(folder))
    return;
  char path[kPathSize];
  for (const char* queue : {LoadQueue::kFolderName, SpeechQueue::kFolderName})
    if (PathJoin(path, folder, queue, ""))
      (void)DeleteFolderRecursive(path);  // a queue that cannot go stays; its jobs are stale only
  if (PathJoin(path, folder, kOpenedFilesOldLoadList, ""))
    unlink(path);
}
