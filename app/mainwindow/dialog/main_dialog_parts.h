#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/mainwindow/dialog/free_disk_space_thread.h"
#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "controllers/manager/inp_dev_manager.h"

class LDefaultWait;
class LWindow;

// Members of the main window object that other places of the program fill in, and the interfaces
// through which it reaches the controller and dictation-transfer subsystems. Each is made and
// destroyed in its place in the window object; a subsystem installs its maker at start-up, and
// without one the window runs without that subsystem.

// A group of a window's controls shown or hidden together.
struct LPanel {
  LWindow* window = nullptr;
  std::vector<int> controls;
};

// The window reference through which the player buttons' looks and commands are set; its one
// operation does nothing.
class LButtonBinder {
 public:
  virtual ~LButtonBinder() = default;
  virtual void Bind() {}
  LWindow* window = nullptr;
};

// The window's help links: the commands 9021 to 9039 are offered to them.
class LHelpLinks {
 public:
  virtual ~LHelpLinks() = default;
  // True when the command was one of the links and it ran.
  virtual bool HandleCommand(uint32_t command) = 0;
};

// A worker thread of the dictation-transfer subsystem: the intake thread (incoming sources) and
// the status thread. Made by the installed LTransferThreads; without it there are none.
class LTransferThread {
 public:
  virtual ~LTransferThread() = default;
  // Where the thread reports its progress; null detaches it.
  virtual void SetNotifyTarget(LDefaultWait* target) = 0;
  virtual void RequestStop() = 0;
  // Waits up to `ms` for the thread to end after RequestStop; true when it has.
  [[nodiscard]] virtual bool WaitForEnd(int ms) = 0;
  virtual void SetPriority(int priority) = 0;
  // Wakes the thread for work now (the status thread: a dictation's status changed).
  virtual void Wake() {}
};
class LTransferThreads {
 public:
  static void Install(LTransferThreads* threads);
  static LTransferThreads* Installed();

  virtual ~LTransferThreads() = default;
  virtual std::unique_ptr<LTransferThread> MakeIntakeThread() = 0;
  virtual std::unique_ptr<LTransferThread> MakeStatusThread() = 0;
};
// The two threads' process-wide places, filled by the main window's StartWorkers and emptied by
// its DeleteWorkers; null outside.
LTransferThread* IntakeThreadInstance();
LTransferThread* StatusThreadInstance();
