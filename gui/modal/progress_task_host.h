#pragma once

#include <memory>
#include <vector>

#include "core/threads/progress_task.h"

class LProgressSession;
namespace appkit {
class Window;
}

// The window toolkit's host of progress tasks: each task it runs or shows gets a progress window
// (LProgressWindow) over its parent and a modal session on that window. RunModal runs the
// operation on a worker thread (LProgressTaskWorker, the task's wait interface for the run) while
// the main thread draws the window and delivers its Cancel, or on the main thread with the session
// as the task's wait interface when the task asks for that. A parent window that refuses modal runs
// (its modal-enabled flag is clear) refuses the task. Installed once with InstallProgressTaskHost;
// main thread only.
class LProgressTaskWindowHost : public LProgressTaskHost {
 public:
  LProgressTaskWindowHost();
  ~LProgressTaskWindowHost();

  [[nodiscard]] int RunModal(LProgressTask* task, LWindow* parent) override;
  [[nodiscard]] bool ShowWindow(LProgressTask* task, LWindow* parent) override;
  void DetachWindow(LProgressTask* task) override;
  void Cancel(LProgressTask* task) override;

  // The session (and through it the window) of a task being shown; null when none.
  LProgressSession* SessionOf(const LProgressTask* task) const;
  // Whether `window` is the native window of a task being shown.
  bool ShowsWindow(const appkit::Window* window) const;

 private:
  std::vector<std::unique_ptr<LProgressSession>> sessions_;
};

// Makes the process's host and installs it (LProgressTask::SetHost); later calls do nothing.
void InstallProgressTaskHost();

// Whether `window` is the window of a task that the installed host shows; false without a host.
bool IsProgressTaskWindow(const appkit::Window* window);
