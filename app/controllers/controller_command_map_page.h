#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/wizard/wizard_page.h"

class LInpDevDevice;

// The "Commands" page of a controller: one row per button with the action it runs, and the
// buttons that change one row's action or give the model's default map. It serves the command-map
// sheet and the last page of the set-up wizard, and edits the command map of the device in its
// owner's slot. Main thread only.
class ControllerCommandMapPage : public LWizardPage {
 public:
  static constexpr int kWidthDlu = 640;
  static constexpr int kHeightDlu = 438;
  static constexpr int kListId = 33600;
  static constexpr int kNoteId = 33601;
  static constexpr int kChangeId = 33604;
  static constexpr int kResetId = 33605;
  static constexpr uint32_t kDoubleClickCommand = 33610;

  explicit ControllerCommandMapPage(std::unique_ptr<LInpDevDevice>& device);

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnDestroy() override;
  void OnPageActivate() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void OnHelp(uint32_t command) override;

  // Fills the list from the device's map, keeping the selected row.
  void FillList();

 private:
  std::unique_ptr<LInpDevDevice>& device_;
};

// What a command-map entry shows: the action's text, with " *" for a tap-lock action, or
// "No action" for an empty entry or a key that names no action.
std::string CommandMapEntryText(const char* actionKey);
