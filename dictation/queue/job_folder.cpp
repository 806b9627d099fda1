#include "dictation/queue/job_folder.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "core/log/log.h"
#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "core/threads/poll_set.h"
#include "dictation/record/store_settings.h"
#include "platform/testing/scoped_restore.h"

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
// What can add an item to a job folder, and the folder itself going or moving away.
constexpr uint32_t kJobFolderEvents =
    IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// The interval a test set for the workers' own looks; 0: the one each worker asks for.
std::atomic<int> g_rescanMsForTesting{0};

}  // namespace

JobFolder::JobFolder(const char* name) : name_(name), watch_(kJobFolderEvents) {}

JobFolder::~JobFolder() = default;

bool JobFolder::MayHoldItems(const char* folder) {
  // Any report, or a lost one, means a look is due.
  if (!watch_.TakeChanges().empty()) {
    seenEmpty_ = false;
    added_.Set();
  }
  if (!watch_.Watches(folder)) {
    // A new folder (the data folder changed, or this one was made again or moved): watch it, then
    // list it. Without inotify every look lists the folder.
    seenEmpty_ = false;
    watch_.WatchFolders({folder});
    return true;
  }
  return !seenEmpty_;
}

int JobFolder::WaitForWork(LWaitInterface& worker, int rescanMs) {
  LPollSet wakers;
  (void)wakers.Add(added_.readFd);
  const int rescanMsForTesting = g_rescanMsForTesting.load();
  int timeoutMs = rescanMsForTesting > 0 ? rescanMsForTesting : rescanMs;
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (watch_.WatchesAny() && wakers.Add(watch_.Fd()))
      timeoutMs = kWaitForever;
  }
  return worker.WaitFds(&wakers, timeoutMs);
}

ScopedRestore JobFolder::SetRescanMsForTesting(int rescanMs) {
  const int before = g_rescanMsForTesting.exchange(rescanMs);
  return ScopedRestore([before] { g_rescanMsForTesting = before; });
}

std::string JobFolder::PathOf(const char* name) {
  char path[kPathSize];
  return PathJoin(path, StoreSettings::Instance().dataRoot, name, "") ? path : "";
}

bool JobFolder::MakeFolder(char (&out)[kPathSize]) {
  if (!PathJoin(out, StoreSettings::Instance().dataRoot, name_, ""))
    return false;
  mkdir(out, kPrivateFolderMode);  // an existing folder is fine; other failures show when used
  return true;
}

void JobFolder::RemoveEmptyItem(const char* folder, const char* name) {
  if (ItemQueue::DeleteItem(folder, name))
    Log::Printf("Removed the job \"%s\" of \"%s\", which holds nothing: it was never written", name,
                folder);
}

bool JobFolder::AnyItem(const std::function<bool(const QueueItem& item)>& match) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  char folder[kPathSize];
  if (!MakeFolder(folder) || !MayHoldItems(folder))
    return false;
  QueueItem item;
  ItemQueueIterator iterator;
  bool found = false;
  for (bool more = ItemQueue::OpenItem(folder, item, iterator); more && !found;
       more = iterator.Next(item))
    found = match(item);
  item.Clear();
  return found;
}

void JobFolder::RemoveIf(bool (*drop)(const QueueItem& item)) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  char folder[kPathSize];
  if (!MakeFolder(folder))
    return;
  LVector<LShortString> doomed;
  QueueItem item;
  ItemQueueIterator iterator;
  for (bool more = ItemQueue::OpenItem(folder, item, iterator); more; more = iterator.Next(item)) {
    if (drop(item) && !doomed.Add(LShortString(item.name)))
      break;  // out of memory: the rest stays queued
  }
  item.Clear();
  for (const LShortString& name : doomed)
    (void)ItemQueue::DeleteItem(folder, name);
}
