#pragma once

#include "core/threads/poll_set.h"
#include "core/threads/signal_object.h"

// What a long operation receives to sleep, wait on descriptors, learn that it was cancelled and
// report progress, without knowing whether it runs on a worker thread (LThread), under a modal
// progress window (the window toolkit's progress task) or on a plain caller (LDefaultWait).
//
// Waits return 0 when the descriptor became readable, 1 when cancelled (stop requested) and 2 on
// time-out or error. A time-out of -1 waits without limit. IsCancelled and the timed Sleep, WaitFd
// and WaitFds are pure; the untimed overloads call the timed ones without limit; the progress
// calls (ReportMessage to EndIndeterminate) do nothing here. A class that overrides one overload
// of Sleep, WaitFd or WaitFds brings the others in with `using`. The progress calls are made on
// the thread that runs the operation; implementations that drive a window forward them to the
// main thread themselves.
class LWaitInterface {
 public:
  // True when the operation is to stop.
  virtual bool IsCancelled() = 0;
  // Waits until cancellation or the time-out; true when cancelled.
  virtual bool Sleep(int ms) = 0;
  // Waits for pair.readFd to become readable.
  [[nodiscard]] virtual int WaitFd(LPipePair pair, int ms) = 0;
  // Waits for any descriptor of the set.
  [[nodiscard]] virtual int WaitFds(LPollSet* set, int ms) = 0;
  // The same without time-out.
  virtual bool Sleep();
  [[nodiscard]] virtual int WaitFd(LPipePair pair);
  virtual int WaitFds(LPollSet* set);
  // Shows a message to the user.
  virtual void ReportMessage(const char* text);
  // Status text for line 0 or 1.
  virtual void SetStatusText(const char* text, int line);
  // Progress from 0.0 to 1.0.
  virtual void SetProgress(double fraction);
  // Progress of unknown length, and back.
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
