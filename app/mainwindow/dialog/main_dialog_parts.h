#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/mainwindow/dialog/free_disk_space_thread.h"
#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "app/preferences/controller_options.h"

class LDefaultWait;
class LStatusBar;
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

// What the controller manager (foot pedals and dictation microphones) reports, on the main
// thread: a controller never seen before, a controller that arrived, was removed or changed its
// state, and a button's action (1 to 14).
class LInpDevManagerListener {
 public:
  virtual ~LInpDevManagerListener() = default;
  virtual void OnNewController() = 0;
  virtual void OnControllerArrived() = 0;
  virtual void OnControllerRemoved() = 0;
  virtual void OnControllerStateChanged() = 0;
  virtual void OnAction(int action) = 0;
};

// The window's help links: the commands 9021 to 9039 are offered to them.
class LHelpLinks {
 public:
  virtual ~LHelpLinks() = default;
  // True when the command was one of the links and it ran.
  virtual bool HandleCommand(uint32_t command) = 0;
};

// The controller manager: made by the controllers subsystem at set-up and stopped at close. It
// stops its devices and threads when destroyed. The subsystem installs its maker at start-up;
// without one the window has no controllers.
class LInpDevManager {
 public:
  using Maker = std::unique_ptr<LInpDevManager> (*)();
  static void InstallMaker(Maker maker);
  // A new manager from the installed maker; null when none is installed.
  static std::unique_ptr<LInpDevManager> Make();

  virtual ~LInpDevManager() = default;
  virtual void Stop() = 0;
  // Reads the controller settings and reports to the listener from now on.
  virtual void LoadSettings(LInpDevManagerListener* listener) = 0;
  // Shows the controller status line in a part of the status bar.
  virtual void UpdateStatus(LStatusBar* bar, int part) = 0;
  // Watches for devices that come and go; the window gets `command` when they do.
  virtual void StartDeviceNotifications(LWindow* window, uint32_t command) = 0;
  // Releases the devices and drops the notifications not yet delivered.
  virtual void Detach() = 0;
  // Looks for controllers again (after a device came or went).
  virtual void Rescan() = 0;
  // The controller side of the preferences' Control page for one run of the sheet; with
  // `startWizard` it starts the set-up wizard at once. Null: the page shows its controls only.
  virtual std::unique_ptr<LControllerOptions> MakeOptionsPage(bool /*startWizard*/) {
    return nullptr;
  }
};

// A worker thread of the dictation-transfer subsystem: the intake thread (incoming sources) and
// the status thread. Made by the installed LTransferThreads; without it there are none.
class LTransferThread {
 public:
  virtual ~LTransferThread() = default;
  // Where the thread reports its progress; null detaches it.
  virtual void SetNotifyTarget(LDefaultWait* target) = 0;
  virtual void RequestStop() = 0;
  virtual void WaitForEnd() = 0;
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
