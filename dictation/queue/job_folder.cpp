#include "dictation/queue/job_folder.h"

#include <sys/stat.h>

#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "dictation/record/store_settings.h"

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

}  // namespace

bool JobFolder::MakeFolder(char (&out)[kPathSize]) {
  if (!PathJoin(out, StoreSettings::Instance().dataRoot, name_, ""))
    return false;
  mkdir(out, kPrivateFolderMode);  // an existing folder is fine; other failures show when used
  return true;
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
