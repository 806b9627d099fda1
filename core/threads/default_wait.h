#pragma once

#include "core/threads/wait_interface.h"

// The plain wait interface for callers with no thread to stop and no window: never cancelled,
// sleeps really sleep, descriptor waits poll, progress goes nowhere. Has no state; any thread.
class LDefaultWait : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  LDefaultWait() = default;
  virtual ~LDefaultWait() = default;

  // Always false.
  bool IsCancelled() override;
  // Sleeps the whole time, resuming after signals; -1 sleeps 0xFFFFFFFF ms. Returns false.
  bool Sleep(int ms) override;
  // 0 when pair.readFd became readable, else 2.
  [[nodiscard]] int WaitFd(LPipePair pair, int ms) override;
  // 2 at once for an empty set; else 0 when any entry became readable, else 2.
  [[nodiscard]] int WaitFds(LPollSet* set, int ms) override;
};
