#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/timers/timer_map.h"
#include "gui/wizard/wizard_page.h"

class LInpDevDevice;

// The "Commands" page of a controller: one row per button with the action it runs, and the
// buttons that change one row's action or give the model's default map. It serves the command-map
// sheet and the last page of the set-up wizard, and edits the command map of the device in its
// owner's slot. While the page is shown the device is open and pressing a button selects its row,
// so the user sees which command each button runs. Main thread only.
class ControllerCommandMapPage : public LWizardPage, public LTimerMap {
 public:
  static constexpr int kWidthDlu = 640;
  static constexpr int kHeightDlu = 438;
  static constexpr int kListId = 33600;
  static constexpr int kNoteId = 33601;
  static constexpr int kChangeId = 33604;
  static constexpr int kResetId = 33605;
  static constexpr uint32_t kDoubleClickCommand = 33610;
  static constexpr int32_t kLookTimer = 1;
  static constexpr uint32_t kLookIntervalMs = 100;

  explicit ControllerCommandMapPage(std::unique_ptr<LInpDevDevice>& device);

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnDestroy() override;
  void OnPageActivate() override;
  void OnPageDeactivate() override;
  void OnTimer(int32_t id) override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void OnHelp(uint32_t command) override;

  // Fills the list from the device's map, keeping the selected row.
  void FillList();
  // One look at the device's mask (the timer's work): a newly pressed button selects its row.
  void Look();

 private:
  std::unique_ptr<LInpDevDevice>& device_;
  uint64_t lastMask_ = 0;
  bool watching_ = false;
};

// What a command-map entry shows: the action's text, with " *" for a tap-lock action, or
// "No action" for an empty entry or a key that names no action.
std::string CommandMapEntryText(const char* actionKey);
