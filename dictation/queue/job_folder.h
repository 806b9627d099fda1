#pragma once

#include <mutex>

#include "core/files/path.h"
#include "core/queue/item_queue.h"
#include "core/threads/signal_object.h"

// The item folder of one persistent job queue under the store's data root, with the lock that
// guards every access to it in this process. Jobs are written by SaveToItem and read by
// LoadFromItem. The folder is private to the user (0700): a load job can delete files, so no
// other user may drop one. Add sets the added signal, on which the queue's worker waits while it
// has nothing to do. Any thread.
class JobFolder {
 public:
  explicit JobFolder(const char* name) : name_(name) {}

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

  // Reads the first item into `job` and deletes it; false when there is none.
  template <class Job>
  bool PopNext(Job& job) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    char folder[kPathSize];
    if (!MakeFolder(folder))
      return false;
    QueueItem item;
    ItemQueueIterator iterator;
    if (!ItemQueue::OpenItem(folder, item, iterator))
      return false;
    job.LoadFromItem(item);
    (void)ItemQueue::DeleteItem(folder, item.name);
    item.Clear();
    return true;
  }

  // Deletes every item for which `drop` answers true.
  void RemoveIf(bool (*drop)(const QueueItem& item));

  // The folder's path, made when missing; false when the path does not fit.
  [[nodiscard]] bool MakeFolder(char (&out)[kPathSize]);

  // Set by each Add; the worker resets it before it looks for jobs, then waits on it.
  LSignalObject& AddedSignal() { return added_; }

 private:
  const char* name_;
  std::recursive_mutex mutex_;
  LSignalObject added_;
};
