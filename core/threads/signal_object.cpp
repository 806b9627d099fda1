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
  ssize_t ignored = write(writeFd, &one, 1);
  (void)ignored;
}

bool LSignalObject::IsSet() const {
  return Wait(0);
}

bool LSignalObject::Wait(int ms) const {
  if (readFd < 0 || !PollFd(readFd, POLLIN, ms))
    return false;
  // Waits out a Set that is still finishing, and orders it before the caller's next steps.
  std::lock_guard<std::mutex> hold(setMutex_);
  return true;
}

void LSignalObject::Reset() {
  if (readFd < 0)
    return;
  char byte;
  for (;;) {
    ssize_t got = read(readFd, &byte, 1);
    if (got >= 1)
      continue;
    if (got < 0 && errno == EINTR)
      continue;
    break;
  }
}

bool PollFd(int fd, short events, int ms) {
  pollfd entry = {fd, events, 0};
  return poll(&entry, 1, ms) > 0;
}
