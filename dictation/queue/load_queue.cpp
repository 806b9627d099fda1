/*
 * Runs the load worker over the jobs stored in the queue's folder and answers whether a file or
 * recording is already in hand. A popped job is no longer found in the folder, so Run also notes
 * its path and recording id for Holds. Messages about a received file are collected during its
 * load and passed on at the end, when its final place is known. One mutex guards the noted job,
 * another the collected messages.
 */
#include "dictation/queue/load_queue.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/files/file_system.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/incoming_files.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/received_load_marker.h"
#include "platform/system/hidden_temp_file.h"

namespace {

bool IsManualJob(const QueueItem& item) {
  return item.GetBool(LoadJob::kManualLoad, false);
}

std::string LoadQueueFolder() {
  return JobFolder::PathOf(LoadQueue::kFolderName);
}

// Each job is rewritten through a hidden file in the queue's folder (ItemQueue).
const sys::HiddenTempFilePlaceAdder kLoadQueuePlace({&LoadQueueFolder});

// The instance's type: the constructor and destructor are the queue's own.
class LoadQueueInstance : public LoadQueue {};

}  // namespace

LoadQueue& LoadQueue::Instance() {
  // Constructed on the first call, which C++ makes safe between threads, and destroyed at program
  // exit.
  static LoadQueueInstance queue;
  return queue;
}

LoadQueue::~LoadQueue() {
  // The worker has to end here, while the folder, mutexes and strings that Run uses still exist;
  // they are destroyed before the base class's destructor runs.
  StopAndWait();
}

void LoadQueue::SetPort(LQueuedNotifyDataHandler* port) {
  // Run reads this once when it starts, so a port set later does not reach a running worker.
  port_.store(port);
  SetLoadPort(port);
}

void LoadQueue::RemoveManualJobs() {
  folder_.RemoveIf(&IsManualJob);
}

bool LoadQueue::Holds(const char* name, const char* value) {
  // An empty value never matches; otherwise it would equal the cleared strings between jobs and
  // items lacking the key.
  if (!value || !value[0])
    return false;
  {
    std::lock_guard<std::mutex> hold(loadingMutex_);
    if ((strcmp(name, LoadJob::kFilePath) == 0 ? loadingPath_ : loadingRecording_) == value)
      return true;
  }
  return folder_.AnyItem([name, value](const QueueItem& item) {
    char stored[QueueItem::kNameSize];
    item.GetString(name, "", stored);
    return strcmp(stored, value) == 0;
  });
}

bool LoadQueue::HoldsFile(const char* path) {
  return Holds(LoadJob::kFilePath, path);
}

bool LoadQueue::HoldsRecording(const char* recordingId) {
  return Holds(LoadJob::kRecordingId, recordingId);
}

void LoadQueue::ReportMessage(const char* text) {
  if (!text)
    return;
  {
    // The lock covers both the test and the push, so no message can join the list after
    // PassHeldMessages has emptied it.
    std::lock_guard<std::mutex> hold(heldMutex_);
    if (holdingMessages_) {
      heldMessages_.push_back(text);
      return;
    }
  }
  ReportingWorker::ReportMessage(text);
}

void LoadQueue::PassHeldMessages(const std::string& loadedPath, const std::string& keptPath) {
  std::vector<std::string> held;
  {
    // The list is taken under the lock but reported after it is released, so other threads can
    // report meanwhile.
    std::lock_guard<std::mutex> hold(heldMutex_);
    holdingMessages_ = false;
    held.swap(heldMessages_);
  }
  for (const std::string& text : held)
    ReportingWorker::ReportMessage(NamedWhereKept(text, loadedPath, keptPath).c_str());
}

void LoadQueue::Run() {
  SetCurrentThreadTag(kThreadTag);
  LQueuedNotifyDataHandler* port = port_.load();
  // The queue's emptiness is told when the worker starts and after each run of jobs, not after a
  // rescan that found nothing: an idle program's main thread is not woken for it.
  bool emptyTold = false;
  do {
    // Reset comes before the queue is emptied: a job added after the last PopNext then leaves the
    // signal set and ends the wait, where a later reset would lose it.
    folder_.AddedSignal().Reset();
    for (;;) {
      LoadJob job;
      if (IsCancelled() || !PopNext(job))
        break;
      emptyTold = false;
      {
        std::lock_guard<std::mutex> hold(loadingMutex_);
        loadingPath_ = job.filePath;
        loadingRecording_ = job.recordingId.Text();
      }
      LQueuedNotifyDataHandler::PostCode(&port, kLoadMsgJobStarted);
      ReceivedLoadMarker::Begin(job.filePath);
      {
        std::lock_guard<std::mutex> hold(heldMutex_);
        holdingMessages_ = job.deleteAfterLoad;
      }
      std::string kept;
      // Of the load's results, only 2 is handled as a failure here.
      if (ProcessLoadJob(this, job) == 2) {
        // A received file that did not load leaves its folder for one the user can see.
        if (job.deleteAfterLoad && FileExists(job.filePath) && KeepNotLoaded(job.filePath, &kept))
          NameKeptFileInFailedRecords(job.filePath, kept);
        LQueuedNotifyDataHandler::PostCode(&port, kLoadMsgJobFailed);
      }
      // The marker stays until a failed file has been moved, so it covers the move as well as the
      // load.
      ReceivedLoadMarker::End();
      // `kept` is still empty unless the file was moved.
      PassHeldMessages(job.filePath, kept);
      std::lock_guard<std::mutex> hold(loadingMutex_);
      loadingPath_.clear();
      loadingRecording_.clear();
    }
    if (!emptyTold)
      LQueuedNotifyDataHandler::PostCode(&port, kLoadMsgQueueEmpty);
    emptyTold = true;
  } while (folder_.WaitForWork(*this, kRescanMs) != kWaitCancelled);
}
