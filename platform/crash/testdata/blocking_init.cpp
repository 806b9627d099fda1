// A library whose initialisation never ends: a thread that loads it holds the loader's lock for
// ever, as a thread stopped inside dlopen would. Before it blocks it writes one byte to the
// descriptor named by BLOCKING_INIT_READY_FD, so that a test knows the lock is held.
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void BlockInsideTheLoader() {
  if (const char* ready = getenv("BLOCKING_INIT_READY_FD")) {
    const char byte = 1;
    (void)write(atoi(ready), &byte, 1);
  }
  for (;;)
    pause();
}

}  // namespace
