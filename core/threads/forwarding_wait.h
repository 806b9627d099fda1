#pragma once

#include "core/threads/wait_interface.h"

// Base of wait interfaces that wrap another one: cancellation (slot 0) and the waits without
// time-out (slots 4-6) go to the wrapped interface; the timed waits (1-3) are the wrapper's own
// and the progress slots keep the interface's defaults unless the wrapper overrides them. Does
// not own the wrapped interface; used on the thread that runs the operation.
class LForwardingWait : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  explicit LForwardingWait(LWaitInterface* wrapped) : wrapped_(wrapped) {}

  bool IsCancelled() override;
  bool Sleep() override;
  int WaitFd(LPipePair pair) override;
  int WaitFds(LPollSet* set) override;

 protected:
  ~LForwardingWait() = default;
  LWaitInterface* wrapped_;
};
