// The main window's Load commands: the open panel, queueing files and folders for the load
// worker, and the "Loading Files" wait of a manual load.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/cd_tracks_dialog.h"
#include "app/mainwindow/dialogs/loading_files_wait.h"
#include "app/preferences/codec_settings_dialog.h"
#include "audio/open/open_sound_file_plugins.h"
#include "audio/open/open_sound_file_raw_options.h"
#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "gui/panels/file_panels.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr char kLoadPanelTitle[] = "Load Dictation File(s)";
constexpr char kLoadFolderName[] = "LoadFolder";
// Files chosen beyond this number are dropped from the end of the selection.
constexpr size_t kMostFilesPerLoad = 255;
constexpr int kLoadFinishedTimer = 12;
// Subfolders deeper than this are not entered (a folder tree is never that deep by design).
constexpr int kMostFolderDepth = 50;
constexpr char kLoadMessageCaption[] = "Tarvel Transcription";

// The extension is given with its dot and compared without regard to case, so "A.VOX" is of
// ".vox". A path without an extension matches nothing.
bool IsOfExtension(const char* path, const char* extension) {
  char own[kPathSize];
  return PathGetExtension(own, path) && strcasecmp(own, extension) == 0;
}

// Makes sure the decoder component of a type that only the FFmpeg component decodes is there.
void CheckDecoderComponent(const char* path, LWindow* owner) {
  // The answer is dropped: the file is queued whether or not the component is there.
  char extension[kPathSize];
  if (PathGetExtension(extension, path) && IsFfmpegOnlyExtension(extension))
    (void)HasDecoderComponent(extension, true, owner);
}

// One walk of QueueFolderFiles: the folders already entered, by device and inode, so that a
// link back up the tree ends the walk.
struct FolderWalk {
  // Device and inode name a folder whatever path leads to it, so a second arrival through a link
  // is recognised.
  std::set<std::pair<dev_t, ino_t>> visited;
};

}  // namespace

void MainDialog::LoadCdTracks() {
  // Lasts until the function returns, which covers the whole run of the modal dialog.
  HotKeysPausedForModal pause(this);
  RunCdTracksDialog(this);
}

void MainDialog::LoadFilesCommand(bool deleteAfterLoad) {
  multiChannel.Close();
  // Both counts start again before the panel opens, because QueueFile adds to filesQueued and the
  // wait is built from the two. The wait is shown only from two files on; a single file loads
  // without it.
  filesQueued = 0;
  filesLoaded = 0;
  int queued = 0;
  ChooseFilesToLoad(GetView(), deleteAfterLoad, &queued);
  if (filesQueued >= 2)
    (void)WaitForLoadingFiles();
  ApplyViewSettings(false);
}

// Returns false when the loading ran to its end and true when the typist broke it off.
bool MainDialog::WaitForLoadingFiles() {
  LoadingFilesWait wait(filesQueued, filesLoaded);
  loadingFilesWaitShown = true;
  const int result = wait.RunModal(this);
  loadingFilesWaitShown = false;
  if (result == kResultDone)
    return false;
  // The manual jobs not yet taken go; the worker runs on for the others.
  LoadQueue& queue = LoadQueue::Instance();
  // The worker has to stand still while the manual jobs are taken out, or it could take one of
  // them meanwhile. Start must follow, since the remaining jobs are loaded by the same worker.
  queue.StopAndWait();
  queue.RemoveManualJobs();
  queue.Start(LThread::kPriorityLow);
  SetTimer(kLoadFinishedTimer, 0);
  return true;
}

// Builds a label and a pattern list, each closed by a NUL, with one more NUL to end the filter:
// .wav and .mp3 give "Supported Files", NUL, "*.wav;*.mp3", NUL, NUL. The NULs are pushed singly
// because appending a "\0" literal would add nothing.
void MainDialog::BuildLoadFileFilter(const NameList& types, std::string& filter) {
  filter.assign("Supported Files");
  filter.push_back('\0');
  bool first = true;
  for (const StoreFileType& type : types) {
    if (!first)
      filter.push_back(';');
    filter += "*";
    filter += type.extension;
    first = false;
  }
  filter.push_back('\0');
  filter.push_back('\0');
}

void MainDialog::ChooseFilesToLoad(appkit::View* parent, bool deleteAfterLoad, int* queued) {
  *queued = 0;
  std::string filter;
  BuildLoadFileFilter(StoreSettings::Instance().fileTypes, filter);
  char folder[kPathSize] = {};
  SettingsRegistry::GetUserString("Settings", kLoadFolderName, "", folder);
  if (folder[0] == '\0' && !GetDocumentsFolder(folder))
    folder[0] = '\0';
  std::vector<std::string> paths;
  if (!OpenFilePanel(parent, paths, kLoadPanelTitle, folder, nullptr, filter.c_str(), nullptr,
                     nullptr))
    return;
  // Reached only when the panel was confirmed; cancelling leaves the remembered folder as it was.
  SettingsRegistry::SetUserString("Settings", kLoadFolderName, folder);
  if (paths.size() > kMostFilesPerLoad)
    paths.resize(kMostFilesPerLoad);

  // The raw format is asked for once, ahead of the first .vox file, and holds for the later ones.
  // Cancelling ends the loop but keeps what is already queued: of a.wav, b.vox and c.wav, only
  // a.wav is loaded.
  bool voxAsked = false;
  for (const std::string& path : paths) {
    if (!voxAsked && IsOfExtension(path.c_str(), ".vox")) {
      voxAsked = true;
      RawAudioSettings options = ReadRawAudioSettings(kVoxAudioSection);
      if (!RunCodecSettingsDialog(this, options, kVoxAudioSection, "OK"))
        return;
    }
    if (QueueFile(path.c_str(), deleteAfterLoad))
      ++*queued;
  }
}

void MainDialog::TellPathTooLong(const std::string& path) {
  TellLoadRefused(PathTooLongMessage(path));
}

void MainDialog::TellNeitherFileNorRequest(const std::string& argument) {
  TellLoadRefused("Tarvel was given \"" + argument +
                  "\", which is neither a file nor a request (tarvel --help lists the requests); "
                  "nothing was opened.");
}

void MainDialog::TellLoadRefused(const std::string& text) {
  // The text may hold a path with a percent sign, so it is passed as an argument and never as the
  // format.
  Log::Printf("%s", text.c_str());
  TellTypist(text.c_str(), kLoadMessageCaption);
}

// True means the job is in the queue, not that the file could be loaded; false comes only from a
// path that is too long.
bool MainDialog::QueueFile(const char* path, bool deleteAfterLoad) {
  LoadJob job(true);
  if (!PathFits(path)) {
    TellPathTooLong(path);  // cut to fit, the path would name another file
    return false;
  }
  CheckDecoderComponent(path, this);
  CopyBounded(job.filePath, path, sizeof job.filePath);
  job.deleteAfterLoad = deleteAfterLoad;
  // The job is complete before it is added, since the worker thread may take it from then on.
  LoadQueue::Instance().Add(job);
  ++filesQueued;
  return true;
}

namespace {

// Queues the entries of `folder` (only `onlyName` when given) through the window, entering
// subfolders not yet visited down to kMostFolderDepth.
void QueueFolderEntries(MainDialog& window,
                        const char* folder,
                        const char* onlyName,
                        int depth,
                        FolderWalk& walk) {
  struct stat folderInfo {};
  // stat follows links, so a link to a folder already entered gives the same pair and the
  // insertion fails. A folder that cannot be read ends this branch without a message.
  if (stat(folder, &folderInfo) != 0 ||
      !walk.visited.insert({folderInfo.st_dev, folderInfo.st_ino}).second)
    return;
  std::vector<std::string> names;
  if (onlyName) {
    names.emplace_back(onlyName);
  } else if (DIR* listing = opendir(folder)) {
    while (const dirent* entry = readdir(listing))
      names.emplace_back(entry->d_name);
    closedir(listing);
    // readdir promises no order; sorting makes the queue follow the names.
    std::sort(names.begin(), names.end());
  }
  const StoreSettings& store = StoreSettings::Instance();
  for (const std::string& name : names) {
    // The leading dot covers "." and ".." as well as hidden files; without it the walk would try
    // the folder itself and its parent. "__MACOSX" is the folder of metadata that macOS puts into
    // zip archives.
    if (name[0] == '.' || name.rfind("__MACOSX", 0) == 0 || IsOfExtension(name.c_str(), ".sta"))
      continue;
    char path[kPathSize];
    if (!PathJoin(path, folder, name.c_str(), "")) {
      window.TellPathTooLong(std::string(folder) + "/" + name);
      continue;
    }
    struct stat info {};
    // A link whose target is gone fails here and is passed over.
    if (stat(path, &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode)) {
      // The starting folder has depth 0, so folders down to depth 50 are read and one at 51 is
      // left out.
      if (depth < kMostFolderDepth)
        QueueFolderEntries(window, path, nullptr, depth + 1, walk);
      continue;
    }
    char extension[kPathSize];
    if (!PathGetExtension(extension, path))
      extension[0] = '\0';
    if (extension[0] != '\0' && store.IsSupportedType(extension)) {
      (void)window.QueueFile(path, false);
    } else {
      // The fixed words take 38 characters, so the 64 extra leave room for the longest extension.
      char text[kPathSize + 64];
      snprintf(text, sizeof text, "This %s file is not supported by Tarvel.", extension);
      window.TellTypist(text, kLoadMessageCaption);
    }
  }
}

}  // namespace

// A single file goes through the walk of its own folder limited to its name, so it meets the same
// tests as a folder's entries. A path that does not exist queues nothing.
void MainDialog::QueueFolderFiles(const char* path) {
  FolderWalk walk;
  struct stat info {};
  if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
    char folder[kPathSize];
    char name[kPathSize];
    if (PathGetFolder(folder, path) && PathGetFileName(name, path))
      QueueFolderEntries(*this, folder, name, 0, walk);
    return;
  }
  QueueFolderEntries(*this, path, nullptr, 0, walk);
}

// Sections count from 0, and the first source with a type below 3 settles it: with Incoming0 at 3
// and Incoming1 at 1 the answer is true. Without any source it is false.
bool MainDialog::HasIncomingSource() {
  const int count = SettingsRegistry::GetUserInt("Incoming", "Count", 0);
  for (int i = 0; i < count; ++i) {
    char section[32];
    snprintf(section, sizeof section, "Incoming%d", i);
    // A source whose loading mode was never chosen loads automatically, so it syncs too.
    if (SettingsRegistry::GetUserInt(section, "Type", -1) < 3)
      return true;
  }
  return false;
}
