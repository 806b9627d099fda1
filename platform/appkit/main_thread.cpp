/*
 * Tells whether the calling thread is the main one, asking the run loop once per thread.
 */
#include "platform/appkit/main_thread.h"

#include "platform/runloop/run_loop.h"

namespace appkit {

bool OnMainThread() {
  thread_local const bool isMain = runloop::IsMainThread();
  return isMain;
}

}  // namespace appkit
