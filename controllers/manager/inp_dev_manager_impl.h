#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controllers/device/inp_dev_device.h"
#include "controllers/manager/device_notifications.h"
#include "controllers/manager/inp_dev_manager.h"
#include "core/threads/queued_notify_data_handler.h"
#include "gui/images/gui_image.h"

class ScopedRestore;

// The controller manager: owns the configured controller (a "None" holder when nothing is
// configured), keeps the list of supported controllers found on the bus, turns the controller's
// button changes into action ids under the tap-lock rule, tells its listener (the main window)
// about actions and status changes, and shows the controller status in a status-bar part.
// Owned by the main window; main thread only. Device threads reach it through its queued notify
// handler.
class LInpDevManagerImpl : public LInpDevManager, public LQueuedNotifyDataHandler {
 public:
  // Pictures of the status line: disabled, OK, not detected, any other state.
  static constexpr int kIconDisabled = 325;
  static constexpr int kIconOk = 326;
  static constexpr int kIconNotDetected = 327;
  static constexpr int kIconOther = 328;

  LInpDevManagerImpl();
  ~LInpDevManagerImpl() override;

  // LInpDevManager.
  void Stop() override;
  void LoadSettings(LInpDevManagerListener* listener) override;
  void UpdateStatus(LStatusBar* bar, int part) override;
  void StartDeviceNotifications(LWindow* window, uint32_t command) override;
  void Detach() override;
  void Rescan() override;
  std::unique_ptr<LControllerOptions> MakeOptionsPage(bool startWizard) override;

  void OnNotifyData(int code, const void* bytes, uint64_t length) override;
  // The tap-lock rule over one change of the button mask.
  void OnButtonsChanged(uint64_t previous, uint64_t current);

  LInpDevDevice& CurrentDevice() { return *current_; }
  const std::vector<std::unique_ptr<LInpDevDevice>>& Devices() const { return devices_; }
  bool Enabled() const { return enabled_; }
  bool TapLockEnabled() const { return tapLockEnabled_; }
  uint32_t TapLockTimeOutMs() const { return tapLockTimeOutMs_; }
  const std::vector<uint32_t>& PressTimes() const { return pressTimes_; }

  // The wall clock in milliseconds (it wraps at 32 bits); tests set their own.
  using Clock = std::function<uint32_t()>;
  static ScopedRestore SetClockForTesting(Clock clock);
  // Makes `device` current as LoadSettings would, without settings.
  void SetCurrentDeviceForTesting(std::unique_ptr<LInpDevDevice> device);

 protected:
  // Hands an action to the listener; `heldMs` is the time since the button's press.
  virtual void SendAction(uint64_t actionId, uint32_t heldMs);

 private:
  void ReadSettings();
  void SizePressTimes();
  // The status part's picture of `state` (0 disabled, 1 working, 2 not found, 3 another device),
  // drawn when it is first shown: the part shows one of the four at a time.
  const LGuiIcon& StateIcon(int state);

  LQueuedNotifyDataHandler* handler_ = this;  // the slot that device posts name
  LInpDevManagerListener* listener_ = nullptr;
  bool enabled_ = true;
  bool tapLockEnabled_ = false;
  uint32_t tapLockTimeOutMs_ = 0;
  std::vector<std::unique_ptr<LInpDevDevice>> devices_;
  std::unique_ptr<LInpDevDevice> current_;
  std::vector<uint32_t> pressTimes_;
  LGuiIcon icons_[4];
  bool iconsLoaded_[4] = {};
  LDeviceNotifications notifications_;
};

// A new manager: the maker that the start-up installs for the main window.
std::unique_ptr<LInpDevManager> MakeControllerManager();
