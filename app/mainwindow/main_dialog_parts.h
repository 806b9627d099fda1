#pragma once

#include <cstdint>
#include <vector>

#include "app/mainwindow/dictation_player.h"
#include "app/mainwindow/multichannel_display.h"

class LWindow;

// Members of the main window object that other parts of the program fill in, and the interfaces
// through which it reaches subsystems that are not built yet. Each is made and destroyed in its
// place in the window object; the empty ones hold nothing until their parts land.

// The free-disk-space watch "TVDiskSpace".
class ThreadFreeDiskSpace {};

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

// What the controller manager (foot pedals and dictation microphones) reports.
class LInpDevManagerListener {
 public:
  virtual ~LInpDevManagerListener() = default;
  virtual void OnButtonsChanged(uint32_t device, uint32_t buttons) = 0;
  virtual void OnDeviceArrived(uint32_t device) = 0;
  virtual void OnDeviceRemoved(uint32_t device) = 0;
};

// The controller manager: made by the controllers subsystem at set-up and stopped at close. It
// stops its devices and threads when destroyed.
class LInpDevManager {
 public:
  virtual ~LInpDevManager() = default;
  virtual void Stop() = 0;
};

// The open video preview window; deleting it closes it.
class TVVideoPreviewDlg {
 public:
  virtual ~TVVideoPreviewDlg() = default;
};
