/*
 * Turns partial transfers into whole ones by advancing through the buffer by what each call moved,
 * and retries calls interrupted by a signal.
 */
#include "core/files/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

// The most one call asks for; Linux moves at most 0x7ffff000 bytes per read or write anyway.
constexpr uint64_t kMaxPerCall = 0x40000000;

}  // namespace

int64_t ReadFully(int fd, void* buffer, uint64_t count, uint64_t* partial) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    // A request of 2.5 GiB goes out as 1, 1 and 0.5 GiB when each call is fully served.
    uint64_t want = count - done < kMaxPerCall ? count - done : kMaxPerCall;
    ssize_t got = read(fd, bytes + done, want);
    if (got > 0) {
      done += uint64_t(got);
    } else if (got == 0) {
      // End of file is no error: the caller sees a count smaller than it asked for.
      break;
    } else if (errno != EINTR) {
      if (partial)
        *partial = done;
      return -1;
    }
  }
  if (partial)
    *partial = done;
  return int64_t(done);
}

bool WriteFully(int fd, const void* buffer, uint64_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    uint64_t want = count - done < kMaxPerCall ? count - done : kMaxPerCall;
    ssize_t put = write(fd, bytes + done, want);
    if (put > 0) {
      done += uint64_t(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that moves nothing also counts as failure, since retrying it could loop forever.
      return false;
    }
  }
  return true;
}
