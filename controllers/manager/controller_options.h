#pragma once

#include <cstdint>
#include <memory>

class LPropertyPage;

// The controller subsystem's side of the "Control" page of the preferences: loading and saving
// the controller settings, the set-up wizard, the properties and command-map dialogs and the
// live status. Its windows belong to the application, which installs their maker at start-up; the
// controller manager makes one for each run of the preferences (LInpDevManager::MakeOptionsPage)
// and the page owns it and calls it with itself. Without one the page shows its controls only.
// Main thread only.
class LControllerOptions {
 public:
  using Maker = std::unique_ptr<LControllerOptions> (*)(bool startWizard);
  static void InstallMaker(Maker maker);
  // A new controller side from the installed maker (with `startWizard` it starts the set-up
  // wizard at once); null when none is installed.
  static std::unique_ptr<LControllerOptions> Make(bool startWizard);

  virtual ~LControllerOptions() = default;
  // The page's controls exist: fill them (the intro text 7600 and the links 7622, 7623 too) and
  // start watching the devices.
  virtual void Open(LPropertyPage& page) = 0;
  // Enables the controls by the state.
  virtual void UpdateUI(LPropertyPage& page) = 0;
  // True when the command was the controller side's.
  virtual bool OnCommand(LPropertyPage& page, uint32_t command) = 0;
  // The preferences were accepted: write the controller settings. False keeps the sheet open.
  virtual bool Apply(LPropertyPage& page) = 0;
  // The page goes: stop the timers and the device notifications.
  virtual void Close(LPropertyPage& page) = 0;
};
