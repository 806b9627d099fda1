#include "transfer/intake/folder_intake.h"

#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/files/dir_iterator.h"
#include "core/files/file_copy.h"
#include "core/files/file_lock.h"
#include "core/files/file_stamp.h"
#include "core/files/file_system.h"
#include "core/files/file_writers.h"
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

// A file arriving (made, written, closed after writing, moved in) or leaving.
constexpr uint32_t kArrivalEvents =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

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

// Whether `name` ends with `extension`, without ASCII case.
bool EndsWithNoCase(const std::string& name, const std::string& extension) {
  return name.size() >= extension.size() &&
         strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0;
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
                      const std::vector<std::string>& filter,
                      FileSettling& settling) {
  DirIterator reader;
  return Run(wait, folder, budget, filter, settling, reader);
}

int FolderIntake::Run(LWaitInterface* wait,
                      const char* folder,
                      uint16_t budget,
                      const std::vector<std::string>& filter,
                      FileSettling& settling,
                      DirIterator& reader) {
  wait->SetStatusText(kStatusText, 0);
  const std::vector<FolderFile> listed = ReadFolder(wait, folder, filter, settling, reader);
  for (const std::string& extension : filter) {
    std::vector<FolderFile> files;
    for (const FolderFile& file : listed) {
      if (EndsWithNoCase(file.name, extension))
        files.push_back(file);
    }
    if (budget == 1) {
      bool queued = false;
      const int result = LoadBest(wait, files, time(nullptr), &queued);
      if (result == kResultCancelled)
        return result;
      if (queued)
        break;
    } else if (LoadAll(wait, files) == kResultCancelled) {
      return kResultCancelled;
    }
  }
  return kResultDone;
}

std::vector<FolderFile> FolderIntake::ReadFolder(LWaitInterface* wait,
                                                 const char* folder,
                                                 const std::vector<std::string>& filter,
                                                 FileSettling& settling,
                                                 DirIterator& reader) {
  std::vector<FolderFile> files;
  std::set<std::string> names;
  for (bool more = reader.Open(folder, "*"); more; more = reader.NextMatch()) {
    const std::string name = reader.Name();
    if (std::none_of(filter.begin(), filter.end(),
                     [&](const std::string& extension) { return EndsWithNoCase(name, extension); }))
      continue;
    names.insert(name);
    FolderFile file;
    char path[kPathSize];
    if (!JoinOrReport(wait, path, folder, name.c_str()) || !RegularFileAt(path, &file.info))
      continue;
    const FileWriters writers = WritersOfPath(path);
    const bool headerUnwritten =
        writers == FileWriters::kUnknown && RiffSizesUnwritten(path, int64_t(file.info.st_size));
    if (!settling.IsSettled(folder, name, file.info, writers, headerUnwritten))
      continue;
    file.name = name;
    file.path = path;
    files.push_back(std::move(file));
  }
  settling.KeepOnly(folder, names);
  return files;
}

int FolderIntake::LoadAll(LWaitInterface* wait, const std::vector<FolderFile>& files) {
  for (const FolderFile& file : files) {
    if (wait->IsCancelled())
      return kResultCancelled;
    // A file still waiting in the queue (or loading now) from an earlier pass is queued once.
    if (LoadQueue::Instance().HoldsFile(file.path.c_str()))
      continue;
    QueueIntakeFile(file.path.c_str(), true);
  }
  return kResultDone;
}

int FolderIntake::LoadBest(LWaitInterface* wait,
                           const std::vector<FolderFile>& listed,
                           time_t now,
                           bool* queued) {
  *queued = false;
  std::vector<RankedFile> files;
  for (const FolderFile& listedFile : listed) {
    const char* path = listedFile.path.c_str();
    RankedFile file;
    file.path = listedFile.path;
    file.name = listedFile.name;
    const int64_t age = AgeOf(listedFile.info, now);
    file.score = age;
    if (IsContainerName(path)) {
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
  const FileStamp copied = FileStamp::At(source);
  CopyRequest request;
  request.source.Copy(source);
  request.destination.Copy(localPath);
  request.existing = ReplacementFile::ExistingFile::kKeep;
  const int result = CopyFileWithProgress(wait, request);
  if (result != kResultDone)
    return result;
  // What a writer added during the copy is not in it, and one that holds the source open may
  // add more: the source stays, to be taken whole.
  if (!(FileStamp::At(source) == copied) || WritersOfPath(source) == FileWriters::kSome) {
    unlink(localPath);
    Log::Printf(kChangedWhileCopiedText, source, localPath);
    return kResultFailed;
  }
  // The copy's name is on the disk before the source goes.
  if (!SyncFolderOf(localPath) || unlink(source) != 0) {
    unlink(localPath);
    return kResultFailed;
  }
  return kResultDone;
}

FolderArrivals::FolderArrivals(FileSettling::Clocks clocks)
    : watch_(kArrivalEvents), settling_(std::move(clocks)) {}

void FolderArrivals::WatchFolders(const ArrivalFolders& folders) {
  folders_ = folders;
  std::vector<std::string> names;
  for (const auto& [folder, extensions] : folders)
    names.push_back(folder);
  watch_.WatchFolders(names);
  settling_.KeepFolders(std::set<std::string>(names.begin(), names.end()));
}

bool FolderArrivals::IsArrival(const std::string& folder, const char* name) const {
  const auto watched = folders_.find(folder);
  if (watched == folders_.end())
    return false;
  return std::any_of(watched->second.begin(), watched->second.end(),
                     [&](const std::string& extension) { return EndsWithNoCase(name, extension); });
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
    // A folder looked at by a pass but not watched (a source checked only on sync) wakes none.
    for (const std::string& folder : settling_.TakeDue()) {
      if (folders_.count(folder))
        arrived->insert(folder);
    }
    if (!arrived->empty())
      return kWaitReady;
    const int64_t leftMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (leftMs <= 0)
      return kWaitTimedOut;  // what still settles is watched on by the next wait
    LPollSet wakers;
    (void)wakers.Add(wake.readFd);
    const uint64_t rewatchIndex = wakers.count;
    if (rewatch)
      (void)wakers.Add(rewatch->readFd);
    if (watch_.WatchesAny())
      (void)wakers.Add(watch_.Fd());
    const int64_t dueMs = settling_.MsUntilDue();
    const int result =
        waiter.WaitFds(&wakers, int(dueMs < 0 ? leftMs : std::min<int64_t>(dueMs, leftMs)));
    if (result == kWaitCancelled)
      return result;
    if (result == kWaitReady && (wakers.entries[0].revents & POLLIN))
      return kWaitReady;  // woken for a pass now
    if (rewatch && (wakers.entries[rewatchIndex].revents & POLLIN)) {
      rewatch->Reset();
      if (folders)
        WatchFolders(folders());
    }
    // Reports about the files go to the settling; a report about a folder itself (gone, or
    // reports lost) has it looked at now.
    const std::set<std::string> folderChanges =
        watch_.TakeChanges([this](const std::string& folder, const char* name, uint32_t mask) {
          if (IsArrival(folder, name))
            settling_.Note(folder, name, mask);
          return false;
        });
    for (const std::string& folder : folderChanges)
      settling_.ForgetWriters(folder);
    if (!folderChanges.empty()) {
      *arrived = folderChanges;
      return kWaitReady;
    }
  }
}
