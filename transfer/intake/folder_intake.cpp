#include "transfer/intake/folder_intake.h"

#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/dir_iterator.h"
#include "core/files/file_copy.h"
#include "core/files/file_lock.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "core/threads/poll_set.h"
#include "core/threads/signal_object.h"
#include "core/threads/wait_interface.h"
#include "dictation/dct/dct_io.h"
#include "dictation/queue/incoming_files.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "platform/result/operation_result.h"

namespace {

// A file arriving: made, written, moved in.
constexpr uint32_t kArrivalEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;

// A file of the folder as LoadBest ranks it.
struct RankedFile {
  std::string path;
  std::string name;
  int64_t score = 0;
};

// Seconds since the file's modification; 0 for a file without a time or with one in the future.
int64_t AgeOf(const struct stat& info, time_t now) {
  const int64_t age = static_cast<int64_t>(now) - static_cast<int64_t>(info.st_mtime);
  return info.st_mtime > 0 && age > 0 ? age : 0;
}

bool IsContainerName(const char* name) {
  char extension[kPathSize];
  return PathGetExtension(extension, name) && strcasecmp(extension, ".dct") == 0;
}

bool RegularFileAt(const char* path, struct stat* info) {
  return stat(path, info) == 0 && S_ISREG(info->st_mode);
}

// PathJoin of the folder and a name of its listing; a path too long to be used is reported, never
// cut or passed over without a word.
bool JoinOrReport(LWaitInterface* wait,
                  char (&path)[kPathSize],
                  const char* folder,
                  const char* name) {
  if (PathJoin(path, folder, name, ""))
    return true;
  wait->ReportMessage(PathTooLongMessage(std::string(folder) + "/" + name).c_str());
  return false;
}

}  // namespace

void QueueIntakeFile(const char* path, bool deleteAfterLoad) {
  if (!PathFits(path)) {
    Log::Printf("%s", PathTooLongMessage(path).c_str());  // cut, it would name another file
    return;
  }
  LoadJob job;
  std::snprintf(job.filePath, sizeof job.filePath, "%s", path);
  job.deleteAfterLoad = deleteAfterLoad;
  LoadQueue::Instance().Add(job);
}

int64_t FolderIntake::Score(int64_t ageSeconds, bool isContainer, int priority) {
  if (!isContainer)
    return ageSeconds;
  return ageSeconds * priority / kPriorityDivisor;
}

int FolderIntake::Run(LWaitInterface* wait,
                      const char* folder,
                      uint16_t budget,
                      const std::vector<std::string>& filter) {
  wait->SetStatusText(kStatusText, 0);
  for (const std::string& extension : filter) {
    const std::string pattern = "*" + extension;
    if (budget == 1) {
      bool queued = false;
      const int result = LoadBest(wait, folder, pattern.c_str(), time(nullptr), &queued);
      if (result == kResultCancelled)
        return result;
      if (queued)
        break;
    } else if (LoadAll(wait, folder, pattern.c_str()) == kResultCancelled) {
      return kResultCancelled;
    }
  }
  return kResultDone;
}

int FolderIntake::LoadAll(LWaitInterface* wait, const char* folder, const char* pattern) {
  DirIterator it;
  for (bool more = it.Open(folder, pattern); more; more = it.NextMatch()) {
    if (wait->IsCancelled())
      return kResultCancelled;
    char path[kPathSize];
    struct stat info;
    if (!JoinOrReport(wait, path, folder, it.Name()) || !RegularFileAt(path, &info))
      continue;
    // A file still waiting in the queue (or loading now) from an earlier pass is queued once.
    if (LoadQueue::Instance().HoldsFile(path))
      continue;
    QueueIntakeFile(path, true);
  }
  return kResultDone;
}

int FolderIntake::LoadBest(LWaitInterface* wait,
                           const char* folder,
                           const char* pattern,
                           time_t now,
                           bool* queued) {
  *queued = false;
  std::vector<RankedFile> files;
  DirIterator it;
  for (bool more = it.Open(folder, pattern); more; more = it.NextMatch()) {
    RankedFile file;
    char path[kPathSize];
    struct stat info;
    if (!JoinOrReport(wait, path, folder, it.Name()) || !RegularFileAt(path, &info))
      continue;
    file.path = path;
    file.name = it.Name();
    const int64_t age = AgeOf(info, now);
    file.score = age;
    if (IsContainerName(it.Name())) {
      DctFile header;
      DctTask task;
      task.file = &header;
      std::snprintf(task.path, sizeof task.path, "%s", path);
      if (LoadDctHeader(nullptr, task) == kDctDone) {
        if (header.noticeOnly) {
          // A notice is no dictation to share out: it loads where it is.
          QueueIntakeFile(path, age > kOldNoticeSeconds);
          continue;
        }
        file.score = Score(age, true, header.priority);
      }
    }
    files.push_back(std::move(file));
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const RankedFile& a, const RankedFile& b) { return a.score > b.score; });
  for (const RankedFile& file : files) {
    if (wait->IsCancelled())
      return kResultCancelled;
    char local[kPathSize];
    std::string unfit;
    if (!FreeIncomingPath(file.name.c_str(), local, &unfit)) {
      if (!unfit.empty())
        wait->ReportMessage(PathTooLongMessage(unfit).c_str());
      continue;
    }
    const int result = MoveToLocal(wait, file.path.c_str(), local);
    if (result == kResultDone) {
      QueueIntakeFile(local, true);
      *queued = true;
      return kResultDone;
    }
    if (result == kResultCancelled)
      return kResultCancelled;
  }
  return kResultDone;
}

int FolderIntake::MoveToLocal(LWaitInterface* wait, const char* source, const char* localPath) {
  // Held until the move is over; only this holder removes the lock file.
  LockFile lock;
  if (!CreateLockFile(lock, source) || IsFileLocked(source))
    return kResultFailed;
  CopyRequest request;
  request.source.Copy(source);
  request.destination.Copy(localPath);
  request.existing = ReplacementFile::ExistingFile::kKeep;
  const int result = CopyFileWithProgress(wait, request);
  if (result != kResultDone)
    return result;
  // The copy's name is on the disk before the source goes.
  if (!SyncFolderOf(localPath) || unlink(source) != 0) {
    unlink(localPath);
    return kResultFailed;
  }
  return kResultDone;
}

FolderArrivals::FolderArrivals() : watch_(kArrivalEvents) {}

void FolderArrivals::WatchFolders(const ArrivalFolders& folders) {
  folders_ = folders;
  std::vector<std::string> names;
  for (const auto& [folder, extensions] : folders)
    names.push_back(folder);
  watch_.WatchFolders(names);
}

bool FolderArrivals::IsArrival(const std::string& folder, const char* name) const {
  const auto watched = folders_.find(folder);
  if (watched == folders_.end())
    return false;
  const size_t length = strlen(name);
  for (const std::string& extension : watched->second) {
    if (length >= extension.size() &&
        strcasecmp(name + length - extension.size(), extension.c_str()) == 0)
      return true;
  }
  return false;
}

int FolderArrivals::Wait(LWaitInterface& waiter,
                         const LPipePair& wake,
                         int ms,
                         std::set<std::string>* arrived,
                         LSignalObject* rewatch,
                         const std::function<ArrivalFolders()>& folders) {
  using Clock = std::chrono::steady_clock;
  arrived->clear();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const int64_t leftMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (leftMs <= 0)
      return arrived->empty() ? kWaitTimedOut : kWaitReady;
    LPollSet wakers;
    (void)wakers.Add(wake.readFd);
    const uint64_t rewatchIndex = wakers.count;
    if (rewatch)
      (void)wakers.Add(rewatch->readFd);
    if (watch_.WatchesAny())
      (void)wakers.Add(watch_.Fd());
    // Once a file arrived, every further change starts the quiet time again.
    const int result = waiter.WaitFds(
        &wakers, int(arrived->empty() ? leftMs : std::min<int64_t>(kSettleMs, leftMs)));
    if (result == kWaitCancelled)
      return result;
    if (result == kWaitTimedOut)
      return arrived->empty() ? kWaitTimedOut : kWaitReady;
    if (wakers.entries[0].revents & POLLIN)
      return kWaitReady;  // woken for a pass now
    if (rewatch && (wakers.entries[rewatchIndex].revents & POLLIN)) {
      rewatch->Reset();
      if (folders)
        WatchFolders(folders());
    }
    const std::set<std::string> changed = watch_.TakeChanges(
        [this](const std::string& folder, const char* name) { return IsArrival(folder, name); });
    arrived->insert(changed.begin(), changed.end());
  }
}
