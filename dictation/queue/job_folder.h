#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/files/folder_watch.h"
#include "core/files/path.h"
#include "core/queue/item_queue.h"
#include "core/threads/signal_object.h"
#include "core/threads/wait_interface.h"

class ScopedRestore;

// The item folder of one persistent job queue under the store's data root, with the lock that
// guards every access to it in this process. Jobs are written by SaveToItem and read by
// LoadFromItem. The folder is private to the user (0700): a load job can delete files, so no
// other user may drop one. A folder found empty is not listed again until inotify reports a change
// in it; the queue's worker sleeps in WaitForWork until an Add or such a change, so an idle queue
// neither wakes nor lists. Any thread.
class JobFolder {
 public:
  explicit JobFolder(const char* name);
  ~JobFolder();
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

  // Writes the job as a new item.
  template <class Job>
  void Add(const Job& job) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    char folder[kPathSize];
    if (!MakeFolder(folder))
      return;  // no queue folder whose path fits: nowhere to keep the job
    QueueItem item;
    ItemQueue::AttachStore(folder, item);
    job.SaveToItem(item);
    item.Reset();  // written now
    added_.Set();
  }

  // Reads the first item into `job` and deletes it; false when there is none. An item that holds
  // nothing is no job: a writer's run ended between its file's making and its first write (a live
  // writer holds the new file locked until it is written, and this process's writers hold the
  // lock this takes). It is deleted and logged, never given to the worker.
  template <class Job>
  bool PopNext(Job& job) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    char folder[kPathSize];
    if (!MakeFolder(folder) || !MayHoldItems(folder))
      return false;
    QueueItem item;
    ItemQueueIterator iterator;
    for (bool more = ItemQueue::OpenItem(folder, item, iterator); more;
         more = iterator.Next(item)) {
      if (item.properties.head == nullptr) {
        RemoveEmptyItem(folder, item.name);
        continue;
      }
      job.LoadFromItem(item);
      (void)ItemQueue::DeleteItem(folder, item.name);
      item.Clear();
      return true;
    }
    seenEmpty_ = true;
    return false;
  }

  // Deletes every item for which `drop` answers true.
  void RemoveIf(bool (*drop)(const QueueItem& item));
  // Whether any item makes `match` answer true.
  [[nodiscard]] bool AnyItem(const std::function<bool(const QueueItem& item)>& match);

  // The folder's path, made when missing; false when the path does not fit.
  [[nodiscard]] bool MakeFolder(char (&out)[kPathSize]);
  // The path of the queue folder `name` under the data root, made or not; empty when it does not
  // fit.
  static std::string PathOf(const char* name);

  // Set by each Add, and by a look that takes in the folder's change reports; the worker resets
  // it before it looks for jobs, then waits in WaitForWork.
  LSignalObject& AddedSignal() { return added_; }
  // For the worker: waits through `worker` until the added signal is set or inotify reports a
  // change in the folder of the last look. Without such a watch (no inotify, or no look yet) it
  // gives up after `rescanMs`, so that the worker looks again. kWaitCancelled when the worker is
  // asked to stop.
  [[nodiscard]] int WaitForWork(LWaitInterface& worker, int rescanMs);
  // Makes every worker's own looks `rescanMs` apart, so that a test tells a wake from a look.
  static ScopedRestore SetRescanMsForTesting(int rescanMs);

 private:
  // False when `folder` was found empty by the last look and nothing changed in it since (inotify
  // watches it from the first call); true when it has to be looked at. Whichever thread takes in
  // a change report sets the added signal: the waiting worker would not see that report any more.
  // Under the lock.
  bool MayHoldItems(const char* folder);
  // Deletes the item `name` of `folder`, which holds nothing, and logs it. Under the lock.
  static void RemoveEmptyItem(const char* folder, const char* name);

  const char* name_;
  std::recursive_mutex mutex_;
  LSignalObject added_;
  FolderWatch watch_;  // on the folder of the last look
  bool seenEmpty_ = false;
};
