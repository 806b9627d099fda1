/*
 * Passes the cancellation query and the untimed waits on to the wrapped interface, whose answers
 * come back unchanged.
 */
#include "core/threads/forwarding_wait.h"

bool LForwardingWait::IsCancelled() {
  return wrapped_->IsCancelled();
}

bool LForwardingWait::Sleep() {
  return wrapped_->Sleep();
}

int LForwardingWait::WaitFd(LPipePair pair) {
  return wrapped_->WaitFd(pair);
}

int LForwardingWait::WaitFds(LPollSet* set) {
  return wrapped_->WaitFds(set);
}
