#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs/template_dialog_window.h"

class LInpDevDevice;

// The "Plug and Play Controller Diagnostics" window: a read-only report of the USB HID devices
// found (their identities and the model each is recognised as), for support, with a button that
// copies it to the clipboard. The report is made once, when the window opens. Made on the stack
// by its caller; main thread only.
class ControllerDiagnosticsDialog : public LTemplateDialogWindow {
 public:
  static constexpr int kWidthDlu = 800;
  static constexpr int kHeightDlu = 672;
  static constexpr int kTextId = 101;
  static constexpr int kCopyId = 102;

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);

  void OnInit() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The report for `devices`; null when the detection failed. `refused` HID devices could not be
// opened: the report then names the udev rule that gives the user access.
std::string ControllerDiagnosticsText(const std::vector<std::unique_ptr<LInpDevDevice>>* devices,
                                      int refused = 0);

// Why no pedal shows, for a status that finds none: the `refused` HID devices this user cannot
// open with the udev rule that gives access to them, or that no USB pedal is connected; empty when
// a supported pedal was found that can be opened.
std::string PedalAccessNote(bool pedalFound, int refused);

// Shows the window over the window of `ownerView`.
void RunControllerDiagnosticsDialog(appkit::View* ownerView);
