#include "core/threads/signal_object.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

LSignalObject::LSignalObject() {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
    return;
  readFd = ends[0];
  writeFd = ends[1];
}

LSignalObject::~LSignalObject() {
  if (readFd >= 0)
    close(readFd);
  if (writeFd >= 0)
    close(writeFd);
}

void LSignalObject::Set() {
  if (writeFd < 0)
    return;
  const char one = 1;
  std::lock_guard<std::mutex> hold(setMutex_);
  // A set signal's byte waits unread already: another wakes nobody (a device's period sets its
  // ring's signals whether or not anyone waits on them).
  if (set_.load(std::memory_order_relaxed))
    return;
  // Raised first: a poller woken by the byte finds the flag up when it asks IsSet.
  set_.store(true, std::memory_order_release);
  ssize_t ignored = write(writeFd, &one, 1);
  (void)ignored;
}

bool LSignalObject::IsSet() const {
  if (!set_.load(std::memory_order_acquire))
    return false;
  // Waits out a Set that is still finishing, and orders it before the caller's next steps.
  std::lock_guard<std::mutex> hold(setMutex_);
  return set_.load(std::memory_order_relaxed);
}

bool LSignalObject::Wait(int ms) const {
  if (IsSet())
    return true;
  if (ms == 0 || readFd < 0 || !PollFd(readFd, POLLIN, ms))
    return false;
  // Waits out a Set that is still finishing, and orders it before the caller's next steps.
  std::lock_guard<std::mutex> hold(setMutex_);
  return true;
}

void LSignalObject::Reset() {
  if (readFd < 0)
    return;
  // Under the mutex, so that no Set falls between the drain and the lowering of the flag.
  std::lock_guard<std::mutex> hold(setMutex_);
  // A read that does not fill the buffer emptied the pipe: one read drains a signal set once.
  char bytes[64];
  for (;;) {
    ssize_t got = read(readFd, bytes, sizeof bytes);
    if (got == ssize_t(sizeof bytes))
      continue;
    if (got < 0 && errno == EINTR)
      continue;
    break;
  }
  set_.store(false, std::memory_order_relaxed);
}

bool PollFd(int fd, short events, int ms) {
  pollfd entry = {fd, events, 0};
  return poll(&entry, 1, ms) > 0;
}
