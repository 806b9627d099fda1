#include "platform/system/process_unique_string.h"

#include <sys/random.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sys {

namespace {

// Random bytes from the kernel. Requests this small never fail once its pool is ready (the call
// waits for that), so a failure is a broken system.
void FillRandom(void* out, size_t size) {
  if (getrandom(out, size, 0) != static_cast<ssize_t>(size)) {
    std::fputs("getrandom failed: no unique string for this process\n", stderr);
    std::abort();
  }
}

}  // namespace

const char* ProcessUniqueString() {
  static std::mutex mutex;
  static pid_t madeFor = 0;
  static char text[80];
  std::lock_guard<std::mutex> lock(mutex);
  const pid_t pid = getpid();
  if (madeFor != pid) {
    uint8_t b[16];
    uint64_t tail = 0;
    FillRandom(b, sizeof b);
    FillRandom(&tail, sizeof tail);
    b[6] = (b[6] & 0x0f) | 0x40;  // version 4
    b[8] = (b[8] & 0x3f) | 0x80;  // variant 1
    std::snprintf(
        text, sizeof text,
        "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X-%X-%016" PRIX64, b[0],
        b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
        b[15], static_cast<unsigned>(pid), tail);
    madeFor = pid;
  }
  return text;
}

}  // namespace sys
