#pragma once

#include <atomic>
#include <mutex>

#include "core/files/path.h"
#include "dictation/queue/job_folder.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/reporting_worker.h"

class LQueuedNotifyDataHandler;

// The persistent queue of records to turn into text ("QueueSpeechToText" under the data root) and
// its worker, which runs RunSpeechToTextJob for each with itself as the reporter (its reports go
// to the notify target, ReportingWorker) and posts 21 (started) and 23 (the text) to the main
// window's speech port. As the load queue's worker, it wakes at once for an added job or a change
// in its folder, and looks again by itself only where the folder cannot be watched, every
// kRescanMs. Add and PopNext from any thread.
class SpeechQueue : public ReportingWorker {
 public:
  static constexpr char kFolderName[] = "QueueSpeechToText";
  static constexpr int kRescanMs = 5000;

  static SpeechQueue& Instance();

  void Add(const SpeechJob& job) { folder_.Add(job); }
  [[nodiscard]] bool PopNext(SpeechJob& job) { return folder_.PopNext(job); }
  // Deletes every queued job (under the queue's lock).
  void RemoveAllJobs() {
    folder_.RemoveIf([](const QueueItem&) { return true; });
  }

  // The main window's speech port; set before the worker starts (null: nothing is posted).
  void SetPort(LQueuedNotifyDataHandler* port) { port_.store(port); }
  // The .dat path of the job whose start was posted last (260 bytes).
  void GetPathInProgress(char* out);

  // Turns the job's WAV into text: 0 done, 1 cancelled, 2 failed (also a WAV that cannot be
  // opened, locked or is empty, or one without its record; nothing is posted then).
  [[nodiscard]] int RunSpeechToTextJob(const SpeechJob& job);

  void Run() override;

 protected:
  SpeechQueue() = default;
  ~SpeechQueue() override;

 private:
  void Post(int id, const char* path, const char* text);

  JobFolder folder_{kFolderName};
  std::atomic<LQueuedNotifyDataHandler*> port_{nullptr};
  std::mutex progressMutex_;
  char pathInProgress_[kPathSize] = {};
};
