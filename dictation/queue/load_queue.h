#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "dictation/queue/job_folder.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/reporting_worker.h"

class LQueuedNotifyDataHandler;

// The persistent queue of files to load ("QueueLoad" under the data root) and its worker, which
// takes the jobs one by one and runs ProcessLoadJob with itself as the reporter (its reports go to
// the notify target, ReportingWorker), telling the main window's load port: 37 a job starts, 34
// it failed (a received file that failed goes to "Not Loaded", incoming_files.h, and the load's
// messages name it there), 38 the queue is
// empty (once at the start and after each run of jobs). A job added while the worker waits, or an
// item another writer puts in the folder, wakes it at once; it looks again by itself only where
// the system cannot watch the folder, every kRescanMs. (The data root is set before the worker
// starts.) Add, PopNext and RemoveManualJobs from any thread; the worker is started and stopped by
// the main window.
class LoadQueue : public ReportingWorker {
 public:
  static constexpr char kFolderName[] = "QueueLoad";
  static constexpr int kRescanMs = 5000;
  static constexpr char kThreadTag[] = "ProcessListEx";

  static LoadQueue& Instance();

  void Add(const LoadJob& job) { folder_.Add(job); }
  [[nodiscard]] bool PopNext(LoadJob& job) { return folder_.PopNext(job); }
  // Whether a job queued or being loaded now is for the file `path`, or for the server recording
  // `recordingId`: the intake queues or fetches none of them again meanwhile.
  [[nodiscard]] bool HoldsFile(const char* path);
  [[nodiscard]] bool HoldsRecording(const char* recordingId);
  // Deletes every queued job that came from the user's Load command.
  void RemoveManualJobs();
  // Deletes every queued job (under the queue's lock).
  void RemoveAllJobs() {
    folder_.RemoveIf([](const QueueItem&) { return true; });
  }

  // The main window's load port, for the worker's and the load's messages; set before the worker
  // starts (null: nothing is posted).
  void SetPort(LQueuedNotifyDataHandler* port);

  void Run() override;
  // While a received file loads, its messages wait for the load's end, so that they name the file
  // where it is then (a file that did not load is moved to "Not Loaded"). Any thread: the load
  // reports on the worker's, the start's setting aside of a cut-off load on the main thread.
  void ReportMessage(const char* text) override;

 protected:
  LoadQueue() = default;
  ~LoadQueue() override;

 private:
  // Passes the messages held during the load of `loadedPath` on, naming it `keptPath` when it was
  // moved there.
  void PassHeldMessages(const std::string& loadedPath, const std::string& keptPath);
  // Whether the job being loaded (or a queued one) has `value` as its property `name`.
  bool Holds(const char* name, const char* value);

  JobFolder folder_{kFolderName};
  std::mutex loadingMutex_;
  std::string loadingPath_;  // the job the worker loads now; empty between jobs
  std::string loadingRecording_;
  std::atomic<LQueuedNotifyDataHandler*> port_{nullptr};
  std::mutex heldMutex_;  // guards the two below
  bool holdingMessages_ = false;
  std::vector<std::string> heldMessages_;
};
