/*
 * Ties the back end's device monitor to the main loop: Start watches its descriptor, OnEvents
 * empties it and sends the stored command, and Stop undoes both, also before each new Start.
 */
#include "controllers/manager/device_notifications.h"

#include <poll.h>

#include <vector>

#include "gui/window/window.h"

bool LDeviceNotifications::Start(LWindow* window, uint32_t command) {
  Stop();
  monitor_ = hid::Installed().StartMonitor();
  if (!monitor_)
    return false;
  window_ = window;
  command_ = command;
  watch_ = runloop::Main().AddFdWatch(monitor_->Fd(), POLLIN, [this](int, short) { OnEvents(); });
  return true;
}

void LDeviceNotifications::Stop() {
  // The watch goes before the monitor, because its descriptor and its callback both depend on the
  // monitor.
  if (watch_)
    runloop::Main().RemoveFdWatch(watch_);
  watch_ = 0;
  monitor_.reset();
  window_ = nullptr;
}

void LDeviceNotifications::OnEvents() {
  // The events are drained either way; only a shown window hears of them.
  const std::vector<hid::DeviceEvent> events = monitor_->TakeEvents();
  if (events.empty() || !window_ || !LWindow::IsVisible(window_))
    return;
  window_->OnCommand(command_, 0);
}
