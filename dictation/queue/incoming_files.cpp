#include "dictation/queue/incoming_files.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files/app_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_system.h"
#include "core/log/log.h"
#include "core/text/short_string.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"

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

int RequeueIncomingFiles() {
  char folder[kPathSize];
  if (!GetIncomingFolder(folder))
    return 0;
  std::vector<WaitingFile> waiting;
  DirIterator it;
  for (bool more = it.Open(folder, "*"); more; more = it.NextMatch()) {
    char path[kPathSize];
    if (!PathJoin(path, folder, it.Name(), ""))
      continue;  // no name the intake writes
    struct stat info;
    if (it.Name()[0] == '.') {
      // What a download or copy cut off by the program's end left; the source still has it.
      if (lstat(path, &info) == 0 && S_ISREG(info.st_mode) && unlink(path) == 0)
        Log::Printf("Removed \"%s\", left by a download or copy that did not end", path);
      continue;
    }
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode))
      waiting.push_back({path, info.st_mtim});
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
  if (!IsIncomingFile(path) || !PathGetFileName(name, path) ||
      !GetDataSubfolder(kNotLoadedFolder, folder) || !FreePathIn(folder, name, target))
    return false;
  // The two folders lie side by side in the data folder: a rename moves the file whole.
  if (rename(path, target) != 0) {
    Log::Printf("\"%s\" did not load and could not be moved to \"%s\": %s", path, target,
                strerror(errno));
    return false;
  }
  (void)SyncFolderOf(target);
  Log::Printf("\"%s\" did not load; it is kept as \"%s\"", name, target);
  if (kept)
    *kept = target;
  return true;
}
