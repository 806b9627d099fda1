#pragma once

#include <memory>

#include "core/threads/wait_interface.h"

class LMacWindow;
struct LSharedModalSession;

// Keeps a window responsive while a long operation runs on the main thread: Begin starts an
// application modal session for the window, and every poll or wait runs one pass of it, so the
// window (and only it) takes input, draws and runs its timers between pieces of work. The session
// is found through the window's view, so two session objects for one window share one
// application session; it ends when the last of them ends. Waits run the main loop on its clock
// (virtual in tests) and never return done on a time-out.
//
// As a wait interface: IsCancelled polls, Sleep is WaitFor, WaitFd and WaitFds wait on
// descriptors; the progress hooks do nothing here (the progress window's session fills them).
// Main thread only.
class LModalSession : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  explicit LModalSession(LMacWindow* window = nullptr);
  // Ends a session still held.
  virtual ~LModalSession();
  LModalSession(const LModalSession&) = delete;
  LModalSession& operator=(const LModalSession&) = delete;

  // The window whose native window runs the session.
  LMacWindow* GetParent() const { return window_; }
  void SetWindow(LMacWindow* window) { window_ = window; }

  // Starts (or joins) the window's session and runs one pass; a window that is not alive or has
  // no native window makes the session done at once. Raises the modal count.
  void Begin();
  // Done; leaves the window's session (ending it when no other object holds it) and lowers the
  // modal count.
  void End();
  bool IsDone() const { return done_; }
  void SetDone() { done_ = true; }
  // Not done again (an object whose done flag is its owner's cancel flag clears it).
  void ClearDone() { done_ = false; }

  // One pass of the session; true when done, also when the application ended the session.
  bool Poll();
  // Passes until done (true) or until `ms` passed (false); ms < 0 waits without limit.
  bool WaitFor(int ms);
  // Passes until the descriptor is readable (kWaitReady), the session is done (kWaitCancelled) or
  // `ms` passed (kWaitTimedOut).
  [[nodiscard]] int WaitForFd(int fd, int ms);
  // The same over every descriptor of the set.
  [[nodiscard]] int WaitForFds(const LPollSet* set, int ms);

  // The application session held, or null (tests compare two objects' sessions with it).
  const void* SessionForTesting() const;

  bool IsCancelled() override { return Poll(); }
  bool Sleep(int ms) override { return WaitFor(ms); }
  [[nodiscard]] int WaitFd(LPipePair pair, int ms) override { return WaitForFd(pair.readFd, ms); }
  int WaitFds(LPollSet* set, int ms) override { return WaitForFds(set, ms); }

 private:
  int WaitForEntries(const pollfd* entries, uint64_t count, int ms);

  LMacWindow* window_;
  std::shared_ptr<LSharedModalSession> session_;
  bool done_ = false;
  bool raisedModalDepth_ = false;
};

// The modal wait of the program's waits is the modal session.
using LModalWait = LModalSession;
