#include "dictation/queue/incoming_files.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/files/app_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_copy.h"
#include "core/files/file_stamp.h"
#include "core/files/file_system.h"
#include "core/files/left_temporary_files.h"
#include "core/log/log.h"
#include "core/settings/ini_file.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "dictation/list/dictation_list.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/queue/received_load_marker.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"

namespace {

constexpr mode_t kDataSubfolderMode = 0700;
// Numbered names tried before giving up: a folder holding this many copies is no queue.
constexpr int kMaxFreeNameNumber = 10000;

// `name` under the program's data folder, made when missing.
bool GetDataSubfolder(const char* name, char (&out)[kPathSize]) {
  char data[kPathSize];
  if (!GetAppSupportFolder(data) || !PathJoin(out, data, name, ""))
    return false;
  if (mkdir(out, kDataSubfolderMode) == 0)
    return SyncFolderOf(out);  // the new folder's own name is on the disk before a file in it
  return errno == EEXIST;
}

// Renames the whole hidden file `path` (".<name>.XXXXXX" in `folder`) to a free name made from
// <name>, which `path` then holds. False when it keeps its hidden name.
bool GiveOwnName(const char* folder, std::string* path) {
  constexpr size_t kTempSuffixLength = 7;  // ".XXXXXX"
  char hidden[kPathSize];
  if (!PathGetFileName(hidden, path->c_str()) || strlen(hidden) <= 1 + kTempSuffixLength)
    return false;
  const std::string name(hidden + 1, strlen(hidden) - 1 - kTempSuffixLength);
  char target[kPathSize];
  if (!FreePathIn(folder, name.c_str(), target) || rename(path->c_str(), target) != 0)
    return false;
  (void)SyncFolderOf(target);
  Log::Printf("Gave \"%s\", a whole download whose source is deleted, the name \"%s\"",
              path->c_str(), target);
  *path = target;
  return true;
}

// Runs `change` on every record of the current folder loaded from `loadPath` whose load has not
// ended well, then saves it.
void ForEachUnfinishedRecordOf(const std::string& loadPath,
                               const std::function<void(Dictation&)>& change) {
  DictationList list;
  list.LoadFromFolder(kCurrentFolderMode);
  for (Dictation* record = list.head; record; record = record->next) {
    char loadFile[kPathSize];
    char complete[kPathSize];
    record->GetLoadFile(loadFile);
    record->GetString(Dictation::kFileSection, "loadcomplete", "", complete);
    if (loadPath == loadFile && strcmp(complete, "false") == 0) {
      change(*record);
      record->Save();
    }
  }
}

struct WaitingFile {
  std::string path;
  struct timespec modified = {};
};

}  // namespace

bool GetIncomingFolder(char (&out)[kPathSize]) {
  return GetDataSubfolder(kIncomingFilesFolder, out);
}

bool IsIncomingFile(const char* path) {
  char folder[kPathSize];
  char pathFolder[kPathSize];
  return GetIncomingFolder(folder) && PathGetFolder(pathFolder, path) &&
         strcmp(folder, pathFolder) == 0;
}

bool FreePathIn(const char* folder,
                const char* sourceName,
                char (&out)[kPathSize],
                std::string* unfit) {
  char safe[kPathSize];
  char title[kPathSize];
  char extension[kPathSize];
  if (!PathToSafeFileName(sourceName, safe) || !PathGetFileTitle(title, safe) ||
      !PathGetExtension(extension, safe))
    return false;
  for (int number = 1; number <= kMaxFreeNameNumber; ++number) {
    char name[kPathSize];
    const int length = number == 1 ? std::snprintf(name, sizeof name, "%s", title)
                                   : std::snprintf(name, sizeof name, "%s-%d", title, number);
    if (length < 0 || static_cast<size_t>(length) >= sizeof name)
      return false;
    if (!PathJoin(out, folder, name, extension)) {
      const std::string whole = std::string(folder) + "/" + name + extension;
      Log::Printf("%s", PathTooLongMessage(whole).c_str());
      if (unfit)
        *unfit = whole;
      errno = ENAMETOOLONG;
      return false;
    }
    struct stat info;
    if (lstat(out, &info) != 0)
      return errno == ENOENT;
  }
  return false;
}

bool FreeIncomingPath(const char* sourceName, char (&out)[kPathSize], std::string* unfit) {
  char folder[kPathSize];
  return GetIncomingFolder(folder) && FreePathIn(folder, sourceName, out, unfit);
}

void SetAsideCutOffLoad() {
  const std::string path = ReceivedLoadMarker::NextToSetAside();
  std::string kept;
  if (path.empty() || !FileExists(path.c_str()) || !KeepNotLoaded(path.c_str(), &kept))
    return;
  LLongString text;
  text.Format(kSetAsideAfterEndText, kept.c_str());
  // The record its load began stays in the list, failed, as the record of a load that failed.
  ForEachUnfinishedRecordOf(path, [&](Dictation& record) {
    record.WriteString(Dictation::kFileSection, Dictation::kLoadErrorKey, text.c_str());
    record.WriteString(Dictation::kFileSection, Dictation::kKeptFileKey, kept.c_str());
  });
  LoadQueue::Instance().ReportMessage(text.c_str());
}

std::string NamedWhereKept(std::string text,
                           const std::string& loadedPath,
                           const std::string& keptPath) {
  if (keptPath.empty() || loadedPath.empty())
    return text;
  for (size_t at = text.find(loadedPath); at != std::string::npos;
       at = text.find(loadedPath, at + keptPath.size()))
    text.replace(at, loadedPath.size(), keptPath);
  return text;
}

void NameKeptFileInFailedRecords(const std::string& loadedPath, const std::string& keptPath) {
  ForEachUnfinishedRecordOf(loadedPath, [&](Dictation& record) {
    LLongString stored;
    IniFile::GetStringLong(record.path, Dictation::kFileSection, Dictation::kLoadErrorKey, "",
                           stored);
    std::string error = NamedWhereKept(stored.c_str(), loadedPath, keptPath);
    if (error.find(keptPath) == std::string::npos) {
      // The error named the file by its name alone, or not at all. (A stored value is one line.)
      LLongString kept;
      kept.Format(kKeptNotLoadedText, keptPath.c_str());
      error += (error.empty() ? "" : " ") + std::string(kept.c_str());
    }
    record.WriteString(Dictation::kFileSection, Dictation::kLoadErrorKey, error.c_str());
    record.WriteString(Dictation::kFileSection, Dictation::kKeptFileKey, keptPath.c_str());
  });
}

void RemoveLeftTemporaryWrites() {
  (void)RemoveLeftTemporaryWritesOfEveryPlace();
}

int RequeueIncomingFiles(const std::vector<std::string>& completeDownloads) {
  char folder[kPathSize];
  if (!GetIncomingFolder(folder))
    return 0;
  std::vector<WaitingFile> waiting;
  std::vector<WaitingFile> complete;
  DirIterator it;
  for (bool more = it.Open(folder, "*"); more; more = it.NextMatch()) {
    char path[kPathSize];
    if (!PathJoin(path, folder, it.Name(), ""))
      continue;  // no name the intake writes
    struct stat info;
    if (it.Name()[0] == '.') {
      if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
        continue;
      if (std::find(completeDownloads.begin(), completeDownloads.end(), it.Name()) !=
          completeDownloads.end()) {
        complete.push_back({path, info.st_mtim});
        continue;
      }
      // What a download or copy cut off by the program's end left; the source still has it.
      if (unlink(path) == 0)
        Log::Printf("Removed \"%s\", left by a download or copy that did not end", path);
      continue;
    }
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode))
      waiting.push_back({path, info.st_mtim});
  }
  for (WaitingFile& file : complete) {
    if (GiveOwnName(folder, &file.path))
      waiting.push_back(file);
  }
  std::stable_sort(waiting.begin(), waiting.end(), [](const WaitingFile& a, const WaitingFile& b) {
    return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                  : a.modified.tv_nsec < b.modified.tv_nsec;
  });
  int queued = 0;
  LoadQueue& queue = LoadQueue::Instance();
  for (const WaitingFile& file : waiting) {
    if (queue.HoldsFile(file.path.c_str()))
      continue;
    LoadJob job;
    CopyBounded(job.filePath, file.path.c_str(), sizeof job.filePath);
    job.deleteAfterLoad = true;
    queue.Add(job);
    ++queued;
  }
  if (queued > 0)
    Log::Printf("Queued %d received file(s) whose load had not ended when the program last ran",
                queued);
  return queued;
}

bool KeepNotLoaded(const char* path, std::string* kept) {
  char name[kPathSize];
  char folder[kPathSize];
  char target[kPathSize];
  if (!PathGetFileName(name, path) || !GetDataSubfolder(kNotLoadedFolder, folder) ||
      !FreePathIn(folder, name, target))
    return false;
  // A file of the intake's folder, beside "Not Loaded", moves whole by a rename; a watched
  // folder's file on another file system is copied whole, then deleted unless it changed meanwhile.
  bool moved = rename(path, target) == 0;
  int reason = errno;
  if (!moved && reason == EXDEV) {
    CopyRequest copy;
    copy.source.Copy(path);
    copy.destination.Copy(target);
    copy.existing = ReplacementFile::ExistingFile::kKeep;
    const FileStamp before = FileStamp::At(path);
    moved = CopyFileWithProgress(nullptr, copy) == kResultDone;
    reason = errno;
    if (moved && (!(FileStamp::At(path) == before) || unlink(path) != 0)) {
      reason = errno;
      unlink(target);
      moved = false;
    }
  }
  if (!moved) {
    Log::Printf("\"%s\" did not load and could not be moved to \"%s\": %s", path, target,
                strerror(reason));
    return false;
  }
  (void)SyncFolderOf(target);
  Log::Printf("\"%s\" did not load; it is kept as \"%s\"", path, target);
  if (kept)
    *kept = target;
  return true;
}
