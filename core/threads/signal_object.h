#pragma once

#include <mutex>

// The two ends of a pipe (or of a signal's pipe); -1 where there is none. Waits take a copy.
struct LPipePair {
  int readFd = -1;
  int writeFd = -1;
};

// An event that stays set until it is reset, made of a pipe so that a thread can wait on it
// together with other descriptors in one poll. Setting writes one byte; the signal is set while a
// byte is unread. Both ends are non-blocking and close on exec. When the pipe cannot be made both
// ends stay -1, every operation does nothing and the signal reads as not set. Set, IsSet and Wait
// are safe from any thread; the owner resets and destroys it.
//
// Everything a thread did up to the end of its Set, the pipe write included, happens before what
// a thread does after its IsSet or Wait found the signal set: both pass through a mutex beside the
// pipe, which states that order to the language and the thread sanitizer (the pipe alone does
// not). So a waiter may destroy the signal once it saw it set. A raw poll of readFd gives no such
// guarantee.
class LSignalObject : public LPipePair {
 public:
  LSignalObject();
  ~LSignalObject();
  LSignalObject(const LSignalObject&) = delete;
  LSignalObject& operator=(const LSignalObject&) = delete;

  void Set();
  bool IsSet() const;
  // Waits up to ms milliseconds (-1: no limit) until the signal is set; true when it is.
  bool Wait(int ms) const;
  // Reads until the pipe is empty; never blocks. Bytes written meanwhile may be consumed too.
  void Reset();

 private:
  mutable std::mutex setMutex_;
};

// Polls one descriptor for `events` for up to ms milliseconds (-1: no limit); true when poll
// reported it.
[[nodiscard]] bool PollFd(int fd, short events, int ms);
