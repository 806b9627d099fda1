#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controllers/manager/controller_options.h"
#include "controllers/manager/device_notifications.h"
#include "gui/timers/timer_map.h"

namespace appkit {
class View;
}
class LInpDevDevice;
struct LInpDevStatus;

// What the preferences' "Control" page does: controllers on or off, the set-up wizard, the
// configured model with its live status (refreshed every 100 ms), tap lock, and the properties
// and command-map sheets. It works on a device of its own, made from the configured model, and
// writes the settings only when the preferences are accepted. Made by the controller manager for
// one run of the preferences and owned by the page; main thread only.
class ControllerOptionsPage : public LControllerOptions, public LTimerMap {
 public:
  static constexpr int kIntroId = 7600;
  static constexpr int kEnabledId = 7603;
  static constexpr int kWizardId = 7605;
  static constexpr int kModelLabelId = 7609;
  static constexpr int kModelId = 7610;
  static constexpr int kStatusLabelId = 7612;
  static constexpr int kStatusId = 7613;
  static constexpr int kPropertiesId = 7616;
  static constexpr int kCommandMapId = 7617;
  static constexpr int kTapLockId = 7619;
  static constexpr int kTapLockTimeOutId = 7621;
  static constexpr int kUnusedLinkId = 7622;
  static constexpr int kSuppliersLinkId = 7623;
  // A device came or went.
  static constexpr uint32_t kDevicesChangedCommand = 100;
  static constexpr uint32_t kTapLockTimeOutMs = 750;
  static constexpr uint32_t kRefreshMs = 100;
  static constexpr int32_t kDevicesChangedTimer = 1;
  static constexpr int32_t kRefreshTimer = 2;
  static constexpr int32_t kWizardTimer = 3;

  explicit ControllerOptionsPage(bool startWizard);
  ~ControllerOptionsPage() override;

  void Open(LPropertyPage& page) override;
  void UpdateUI(LPropertyPage& page) override;
  bool OnCommand(LPropertyPage& page, uint32_t command) override;
  bool Apply(LPropertyPage& page) override;
  void Close(LPropertyPage& page) override;
  void OnTimer(int32_t id) override;

  LInpDevDevice& device() { return *device_; }

 private:
  // Sets the model and status texts where they changed.
  void Refresh();
  // The status text: a status that finds no pedal says why (PedalAccessNote), from a look at the
  // USB devices taken when the page opened or a device came or went.
  std::string StatusText(const LInpDevStatus& status);
  // Runs a sheet on a copy of the page's device; OK makes the copy the page's device.
  void RunSheetOnCopy(bool (*run)(appkit::View*, std::unique_ptr<LInpDevDevice>&));
  void RunWizard();

  bool startWizard_;
  LPropertyPage* page_ = nullptr;
  std::unique_ptr<LInpDevDevice> device_;
  bool refreshing_ = true;
  std::string shownModel_;
  std::string shownStatus_;
  bool devicesSeen_ = false;  // accessNote_ is from the devices there now
  std::string accessNote_;
  LDeviceNotifications notifications_;
};

// The controller sheets on `device`, over the window of `ownerView`; true when they ended with OK.
bool RunControllerPropertiesSheet(appkit::View* ownerView, std::unique_ptr<LInpDevDevice>& device);
bool RunControllerCommandMapSheet(appkit::View* ownerView, std::unique_ptr<LInpDevDevice>& device);

// The Control page's controller side for one run of the preferences: the maker the application
// installs (LControllerOptions::InstallMaker) at start-up.
std::unique_ptr<LControllerOptions> MakeControllerOptionsPage(bool startWizard);
