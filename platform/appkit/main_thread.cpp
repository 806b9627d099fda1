#include "platform/appkit/main_thread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/runloop/run_loop.h"

namespace appkit {

void CheckMainThread(const char* what) {
  thread_local const bool isMain = runloop::IsMainThread();
  if (!isMain) {
    fprintf(stderr, "appkit: %s called off the main thread\n", what);
    abort();
  }
}

}  // namespace appkit
