#pragma once

#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"

class LInpDevDevice;

// The "Change Command" dialog: a button of the controller and the action it runs, chosen from
// "No action" and the action table. The action shown follows the chosen button; OK stores the
// choice in the device's command map. Made on the stack by its caller; main thread only.
class ChangeCommandDlg : public LTemplateDialogWindow {
 public:
  static constexpr int kWidthDlu = 560;
  static constexpr int kHeightDlu = 149;
  static constexpr int kButtonListId = 105;
  static constexpr int kCommandListId = 106;
  static constexpr uint32_t kButtonChangedCommand = 110;

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);

  // `button` is the row selected in the command map.
  ChangeCommandDlg(LInpDevDevice* device, uint64_t button);

  void OnInit() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  bool CanOK() override;

 private:
  // Selects the chosen button's current action in the command list.
  void ShowButtonAction();

  LInpDevDevice* device_;
  uint64_t button_;
};

// Runs the dialog over the window of `parentView`; true when it ended with OK (and the choice was
// stored).
bool RunChangeCommandDlg(appkit::View* parentView, LInpDevDevice* device, uint64_t button);
