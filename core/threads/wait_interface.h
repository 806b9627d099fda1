#pragma once

#include "core/threads/poll_set.h"
#include "core/threads/signal_object.h"

// What a long operation receives to sleep, wait on descriptors, learn that it was cancelled and
// report progress, without knowing whether it runs on a worker thread (LThread), under a modal
// progress window (the window toolkit's progress task) or on a plain caller (LDefaultWait).
//
// Waits return 0 when the descriptor became readable, 1 when cancelled (stop requested) and 2 on
// time-out or error. A time-out of -1 waits without limit. The slot order below is the contract
// of every implementer: 0-3 are pure; 4-6 call 1-3 without limit; 7-11 do nothing here. A class
// that overrides one overload of Sleep, WaitFd or WaitFds brings the others in with `using`.
// The progress slots (7-11) are called on the thread that runs the operation; implementations
// that drive a window forward them to the main thread themselves.
class LWaitInterface {
 public:
  // 0: true when the operation is to stop.
  virtual bool IsCancelled() = 0;
  // 1: waits until cancellation or the time-out; true when cancelled.
  virtual bool Sleep(int ms) = 0;
  // 2: waits for pair.readFd to become readable.
  virtual int WaitFd(LPipePair pair, int ms) = 0;
  // 3: waits for any descriptor of the set.
  virtual int WaitFds(LPollSet* set, int ms) = 0;
  // 4-6: the same without time-out.
  virtual bool Sleep();
  virtual int WaitFd(LPipePair pair);
  virtual int WaitFds(LPollSet* set);
  // 7: shows a message to the user.
  virtual void ReportMessage(const char* text);
  // 8: status text for line 0 or 1.
  virtual void SetStatusText(const char* text, int line);
  // 9: progress from 0.0 to 1.0.
  virtual void SetProgress(double fraction);
  // 10, 11: progress of unknown length, and back.
  virtual void BeginIndeterminate();
  virtual void EndIndeterminate();

 protected:
  LWaitInterface() = default;
  // Not deleted through the interface: owners delete their concrete objects.
  ~LWaitInterface() = default;
};

// Wait results.
constexpr int kWaitReady = 0;
constexpr int kWaitCancelled = 1;
constexpr int kWaitTimedOut = 2;
constexpr int kWaitForever = -1;
