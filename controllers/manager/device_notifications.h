#pragma once

#include <cstdint>
#include <memory>

#include "platform/hid/hid_device.h"
#include "platform/runloop/run_loop.h"

class LWindow;

// Tells a window when USB or FireWire devices come or go: the back end's monitor watched on the
// main loop; when events arrive while the window is shown, the window gets the stored command.
// Armed without reporting the devices already present. Owned by whoever started it; main thread
// only.
class LDeviceNotifications {
 public:
  LDeviceNotifications() = default;
  ~LDeviceNotifications() { Stop(); }
  LDeviceNotifications(const LDeviceNotifications&) = delete;
  LDeviceNotifications& operator=(const LDeviceNotifications&) = delete;

  // False when the back end gives no notifications.
  bool Start(LWindow* window, uint32_t command);
  void Stop();
  bool IsStarted() const { return monitor_ != nullptr; }

 private:
  void OnEvents();

  LWindow* window_ = nullptr;
  uint32_t command_ = 0;
  std::unique_ptr<hid::Monitor> monitor_;
  runloop::WatchId watch_ = 0;
};
