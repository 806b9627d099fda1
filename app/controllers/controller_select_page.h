#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controllers/manager/device_notifications.h"
#include "gui/timers/timer_map.h"
#include "gui/wizard/wizard_page.h"

class LInpDevDevice;

// The wizard's "Select Controller" page: the supported controllers found on the USB bus ("Plug
// and Play") and the models without USB ("Legacy"), each in a list under its tab. The plug and
// play list is filled again 250 ms after a device comes or goes. Going on prepares the chosen
// controller, which then replaces the wizard's device. Main thread only.
class ControllerSelectPage : public LWizardPage, public LTimerMap {
 public:
  static constexpr int kWidthDlu = 608;
  static constexpr int kHeightDlu = 387;
  static constexpr int kTabsId = 38601;
  static constexpr int kPlugAndPlayListId = 38605;
  static constexpr int kDiagnosticsLinkId = 38606;
  static constexpr int kLegacyListId = 38607;
  static constexpr int kCompatibleLinkId = 38610;
  static constexpr uint32_t kTabChangedCommand = 101;
  static constexpr uint32_t kDevicesChangedCommand = 100;
  static constexpr uint32_t kSelectionCommand = 102;
  static constexpr char kNoDevicesText[] = "No compatible plug and play controllers detected";
  // The refill timer.
  static constexpr int32_t kRefillTimer = 1;

  explicit ControllerSelectPage(std::unique_ptr<LInpDevDevice>& device);
  ~ControllerSelectPage() override;

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnDestroy() override;
  // Discards the wizard's device, fills the lists and watches the devices.
  void OnPageActivate() override;
  void OnPageDeactivate() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Prepares the chosen controller; "Controller initialization failed." keeps the page.
  bool CanOK() override;
  void OnTimer(int32_t id) override;

  // Enumerates the bus again and fills the plug and play list, selecting the row with the name
  // selected before, else row 0.
  void FillPlugAndPlay();

 private:
  void FillLegacy();
  // The list of the selected tab.
  int ShownList() const;

  std::unique_ptr<LInpDevDevice>& device_;
  std::vector<std::unique_ptr<LInpDevDevice>> detected_;
  LDeviceNotifications notifications_;
};
