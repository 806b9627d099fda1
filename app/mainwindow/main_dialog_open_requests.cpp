// Files that reach the main window from outside: command-line requests.

#include <cstdio>
#include <cstdlib>

#include "app/mainwindow/main_dialog.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"

namespace {

// Queues `path` as a manual load job; the source file stays. A relative path is taken from the
// program's working folder; a path too long for the job is not queued (a cut one would name
// another file).
void QueueManualLoad(const char* path) {
  LoadJob job(true);
  char* absolute = realpath(path, nullptr);
  const int length =
      std::snprintf(job.filePath, sizeof job.filePath, "%s", absolute ? absolute : path);
  free(absolute);
  if (length > 0 && static_cast<size_t>(length) < sizeof job.filePath)
    LoadQueue::Instance().Add(job);
}

}  // namespace

int MainDialog::OnApiCommand(int count,
                             const char* const* arguments,
                             char* reply,
                             size_t replySize) {
  std::snprintf(reply, replySize, "OK");
  for (int i = 0; i < count; ++i)
    QueueManualLoad(arguments[i]);
  return 0;
}
