#pragma once

#include "core/threads/thread.h"

template <typename T>
class LSoundPlayerTemplate;

// The player's second thread: waits for the output's reports, then wakes the fill thread
// (consumed signal) and the owner's thread (queued notify), and gives the fill thread the
// real-time priority once more than half of the ring drained without a refill. Lives on the fill
// thread's stack for one fill loop; the fill thread starts and stops it.
template <typename T>
class LSoundPlayerDoneHandlerThread : public LThread {
 public:
  explicit LSoundPlayerDoneHandlerThread(LSoundPlayerTemplate<T>* player) : player_(player) {}
  ~LSoundPlayerDoneHandlerThread() override { StopAndWait(); }

  void Run() override;

 private:
  LSoundPlayerTemplate<T>* player_;
};
