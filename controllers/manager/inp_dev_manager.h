#pragma once

#include <cstdint>
#include <memory>

#include "controllers/manager/controller_options.h"

class LStatusBar;
class LWindow;

// The interfaces between the controller subsystem and the window that it drives: the window
// (the main window) listens to the manager, and the application installs the manager's maker at
// start-up. They live here, with the subsystem, so that the controllers never include the
// application.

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
