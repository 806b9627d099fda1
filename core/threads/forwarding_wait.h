#pragma once

#include "core/threads/wait_interface.h"

// Base of wait interfaces that wrap another one: cancellation (IsCancelled) and the waits without
// time-out go to the wrapped interface; the timed waits are the wrapper's own and the progress
// calls keep the interface's defaults unless the wrapper overrides them. Does
// not own the wrapped interface; used on the thread that runs the operation.
class LForwardingWait : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  explicit LForwardingWait(LWaitInterface* wrapped) : wrapped_(wrapped) {}

  bool IsCancelled() override;
  bool Sleep() override;
  [[nodiscard]] int WaitFd(LPipePair pair) override;
  int WaitFds(LPollSet* set) override;

 protected:
  ~LForwardingWait() = default;
  LWaitInterface* wrapped_;
};
