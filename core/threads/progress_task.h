#pragma once

#include <atomic>

#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

class LWindow;  // the window toolkit's window object; the core only passes it along
class LProgressTask;

// What the window toolkit supplies for progress tasks: running one modally under a progress
// window. The toolkit installs its host at start-up (LProgressTask::SetHost); the core never
// includes the toolkit. Main thread.
class LProgressTaskHost {
 public:
  // Shows a modal progress window titled task->Title() over `parent` (or the current modal window
  // when null), runs task->Operation() on the thread the task asks for with the task's waits and
  // reports reaching the window (AttachSession), detaches it and returns the operation's result.
  // A parent that refuses modal runs gives kResultFailed without running it.
  [[nodiscard]] virtual int RunModal(LProgressTask* task, LWindow* parent) = 0;
  // The caller-driven form: shows the window and attaches the session as RunModal does, then
  // returns; the caller drives the waits and later calls DetachWindow. False when refused.
  [[nodiscard]] virtual bool ShowWindow(LProgressTask* task, LWindow* parent) = 0;
  // Removes the window shown for the task and detaches its session; nothing when none is shown.
  virtual void DetachWindow(LProgressTask* task) = 0;
  // Greys the window's Cancel button and marks the session done: the operation sees it on its
  // next poll or wait.
  virtual void Cancel(LProgressTask* task) = 0;

 protected:
  ~LProgressTaskHost() = default;
};

// A long operation run under a modal progress window: the caller derives from it, puts the work
// into Operation and calls RunModal. The task is its operation's wait interface: while the host
// runs it, every slot goes to the host (cancel, waits, message box, status lines, progress bar);
// with no host installed the operation runs directly on the caller with a default wait. The host
// runs the operation on a worker thread of its own unless the task asks for the main thread, so
// an operation touches no window or view and shares nothing with the main thread unguarded.
// Owned by the caller (usually on its stack); its calls other than the operation's slots are the
// main thread's.
class LProgressTask : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  static constexpr size_t kErrorTextSize = 8192;  // ErrorPrintf keeps at most 8191 bytes

  explicit LProgressTask(const char* title);
  virtual ~LProgressTask();

  // The work: returns kResultDone, kResultCancelled or kResultFailed.
  [[nodiscard]] virtual int Operation() = 0;
  // Runs the operation modally over `parent` and returns its result.
  [[nodiscard]] int RunModal(LWindow* parent);
  // The caller-driven form: shows the progress window over `parent` and returns (true without a
  // host); the caller runs the work, polling and waiting through the task, then calls
  // DetachWindow.
  [[nodiscard]] bool ShowWindow(LWindow* parent);
  void DetachWindow();
  // Stops the operation: its next poll or wait reports it cancelled. Called by the window's
  // Cancel button, Escape and closing the window.
  virtual void Cancel();
  // Shows the formatted text in a message box over the task's window (ReportMessage).
  void ErrorPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* Title() const { return title_.c_str(); }
  // The window gets a third status line below the bar.
  bool HasExtraLine() const { return extraLine_; }
  void SetExtraLine(bool extraLine) { extraLine_ = extraLine; }
  // The resource id of the window's icon.
  int IconId() const { return iconId_; }
  void SetIconId(int iconId) { iconId_ = iconId; }

  // Where the host runs the operation: on a worker thread, while the main thread keeps the window
  // drawn and takes Cancel; or on the main thread, whose waits pump the window, for work that
  // drives windows itself or waits for the main thread's own state.
  enum class OperationThread { kWorker, kMain };
  OperationThread GetOperationThread() const { return operationThread_; }
  void SetOperationThread(OperationThread thread) { operationThread_ = thread; }

  // The host attaches its session for the time of a run; null detaches.
  void AttachSession(LWaitInterface* session) { session_ = session; }
  // Installs the toolkit's host (null: none).
  static void SetHost(LProgressTaskHost* host);

  bool IsCancelled() override;
  bool Sleep(int ms) override;
  [[nodiscard]] int WaitFd(LPipePair pair, int ms) override;
  int WaitFds(LPollSet* set, int ms) override;
  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

 private:
  LWaitInterface* Target() { return session_ ? session_ : &defaultWait_; }

  LShortString title_;
  bool extraLine_ = false;
  int iconId_ = 300;
  OperationThread operationThread_ = OperationThread::kWorker;
  LWaitInterface* session_ = nullptr;
  LDefaultWait defaultWait_;
  static std::atomic<LProgressTaskHost*> host_;
};
