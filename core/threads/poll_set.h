#pragma once

#include <poll.h>

#include <cstdint>

// A fixed set of up to 256 poll entries for the descriptor-set waits of LWaitInterface. Callers
// fill entries with events POLLIN. A thread's wait appends its own stop descriptor as the last
// entry, so callers put at most 255 descriptors into a set. Owned by the caller; one thread.
struct LPollSet {
  static constexpr uint64_t kCapacity = 256;

  pollfd entries[kCapacity] = {};
  uint64_t count = 0;

  // Appends fd with POLLIN; false when the set is full.
  [[nodiscard]] bool Add(int fd) {
    if (count >= kCapacity)
      return false;
    entries[count++] = pollfd{fd, POLLIN, 0};
    return true;
  }
};
