#pragma once

#include "core/threads/progress_task.h"

// The modal "Loading Files" wait of a manual load: it follows the main window's two counters
// (files expected, files loaded), which the load worker's messages move on the main thread while
// the wait pumps the run loop. Status "Loading Files...", then every 100 ms: done when all are
// loaded or none is expected any more; on a change the bar and "%d of %d Loaded". Main thread.
class LoadingFilesWait : public LProgressTask {
 public:
  static constexpr int kPollMs = 100;

  LoadingFilesWait(const int& expected, const int& loaded);
  // kResultDone, or kResultCancelled when the user cancelled.
  [[nodiscard]] int Operation() override;

 private:
  const int& expected_;
  const int& loaded_;
};
