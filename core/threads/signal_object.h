#pragma once

#include <atomic>
#include <mutex>

// The two ends of a pipe (or of a signal's pipe); -1 where there is none. Waits take a copy.
struct LPipePair {
  int readFd = -1;
  int writeFd = -1;
};

// An event that stays set until it is reset, made of a pipe so that a thread can wait on it
// together with other descriptors in one poll. The state is a flag beside the pipe: Set raises
// the flag and writes one byte (nothing when the flag is up), Reset drains the pipe and lowers
// the flag, both under one mutex so that the byte is unread exactly while the flag is up. IsSet
// reads the flag and makes no system call, so a loop may ask it often. Both ends are non-blocking
// and close on exec. When the pipe cannot be made both ends stay -1, every operation does nothing
// and the signal reads as not set. Set, IsSet and Wait are safe from any thread; the owner resets
// and destroys it.
//
// A byte written to writeFd directly, not through Set, wakes a poll of readFd and a Wait with a
// time limit, but IsSet (and Wait(0)) do not see it; Reset drains it.
//
// Everything a thread did up to the end of its Set, the pipe write included, happens before what
// a thread does after its IsSet or Wait found the signal set: a set flag is confirmed under the
// mutex, which waits out a Set still finishing and states that order to the language and the
// thread sanitizer (the pipe alone does not). So a waiter may destroy the signal once it saw it
// set. A raw poll of readFd gives no such guarantee; an IsSet after it does.
class LSignalObject : public LPipePair {
 public:
  LSignalObject();
  ~LSignalObject();
  LSignalObject(const LSignalObject&) = delete;
  LSignalObject& operator=(const LSignalObject&) = delete;

  void Set();
  bool IsSet() const;
  // Waits up to ms milliseconds (-1: no limit) until the signal is set; true when it is. With a
  // time limit other than 0 the wait is a poll of readFd.
  bool Wait(int ms) const;
  // Reads until the pipe is empty and lowers the flag; never blocks.
  void Reset();

 private:
  mutable std::mutex setMutex_;
  std::atomic<bool> set_{false};  // raised before the byte is written, lowered after the drain
};

// Polls one descriptor for `events` for up to ms milliseconds (-1: no limit); true when poll
// reported it.
[[nodiscard]] bool PollFd(int fd, short events, int ms);
