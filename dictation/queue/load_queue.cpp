#include "dictation/queue/load_queue.h"

#include "core/threads/queued_notify_data_handler.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_messages.h"

namespace {

bool IsManualJob(const QueueItem& item) {
  return item.GetBool(LoadJob::kManualLoad, false);
}

// The instance's type: the constructor and destructor are the queue's own.
class LoadQueueInstance : public LoadQueue {};

}  // namespace

LoadQueue& LoadQueue::Instance() {
  static LoadQueueInstance queue;
  return queue;
}

LoadQueue::~LoadQueue() {
  StopAndWait();
}

void LoadQueue::SetPort(LQueuedNotifyDataHandler* port) {
  port_.store(port);
  SetLoadPort(port);
}

void LoadQueue::RemoveManualJobs() {
  folder_.RemoveIf(&IsManualJob);
}

void LoadQueue::Run() {
  SetCurrentThreadTag(kThreadTag);
  LQueuedNotifyDataHandler* port = port_.load();
  // The queue's emptiness is told when the worker starts and after each run of jobs, not after a
  // rescan that found nothing: an idle program's main thread is not woken for it.
  bool emptyTold = false;
  do {
    folder_.AddedSignal().Reset();
    for (;;) {
      LoadJob job;
      if (IsCancelled() || !PopNext(job))
        break;
      emptyTold = false;
      LQueuedNotifyDataHandler::PostCode(&port, kLoadMsgJobStarted);
      if (ProcessLoadJob(this, job) == 2)
        LQueuedNotifyDataHandler::PostCode(&port, kLoadMsgJobFailed);
    }
    if (!emptyTold)
      LQueuedNotifyDataHandler::PostCode(&port, kLoadMsgQueueEmpty);
    emptyTold = true;
  } while (WaitFd(folder_.AddedSignal(), kRescanMs) != kWaitCancelled);
}
