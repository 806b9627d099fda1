/*
 * Builds a text report on the HID devices and shows it in a modal window. OnInit runs the
 * enumeration as a progress task, turns its devices and refusal count into text and keeps that in
 * text_, the single source for both the edit view and the clipboard. ControllerDiagnosticsText and
 * PedalAccessNote depend only on their arguments and fixed program data, so they can be used
 * without the window.
 */
#include "app/controllers/controller_diagnostics_dialog.h"

#include <cstdarg>
#include <cstdio>

#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "core/text/long_string.h"
#include "core/threads/progress_task.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/clipboard/clipboard.h"
#include "gui/commands/command_ids.h"
#include "gui/window/dialog_gen_data.h"
#include "platform/result/operation_result.h"
#include "platform/system/system_release.h"

namespace {

constexpr char kProductFullName[] = "Tarvel Transcription";
// The udev rule that the program installs for the supported controllers' nodes.
constexpr char kUdevRulesFile[] = TARVEL_UDEV_RULES_FILE;

// Declared apart from its definition because GCC does not accept the attribute after the
// parameters of a definition. It makes the compiler check the arguments from the third on against
// the format.
void AppendF(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string* out, const char* format, ...) {
  // One call adds at most 1023 characters and the rest is cut, so longer text has to be split over
  // several calls.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *out += line;
}

// Enumerates the USB HID devices under the modal progress window.
class DetectUsbDevicesTask : public LProgressTask {
 public:
  DetectUsbDevicesTask() : LProgressTask("Detecting USB devices") {}
  int Operation() override {
    // The results stay in the task's fields, to be read once RunModal has returned.
    devices = EnumerateHidDevices(&refused);
    return kResultDone;
  }
  std::vector<std::unique_ptr<LInpDevDevice>> devices;
  int refused = 0;
};

}  // namespace

std::string ControllerDiagnosticsText(const std::vector<std::unique_ptr<LInpDevDevice>>* devices,
                                      int refused) {
  std::string text;
  AppendF(&text, "Plug and play controller diagnostics for %s", kProductFullName);
  AppendF(&text, " v %s (%s):\n\n", TARVEL_VERSION_TEXT, sys::SystemDescription().c_str());
  // Set by the first block written. It puts a blank line between blocks, and none before the
  // first, and decides whether "No devices found" is added.
  bool written = false;
  if (!devices) {
    text += "USB device detection failed";
  } else {
    for (const std::unique_ptr<LInpDevDevice>& device : *devices) {
      // A model object that was never opened has no vendor ID and gets no block. The test is on
      // the device, not the list, so a list of such objects alone still reads as no devices.
      if (device->VendorId() == 0)
        continue;
      if (written)
        text += "\n";
      written = true;
      // Shared by the three texts below, so each one must be appended before the next overwrites
      // it.
      char value[260];
      text += "USB device\n";
      device->VendorText(value);
      AppendF(&text, "   Vendor ID: %s\n", value);
      device->ProductText(value);
      AppendF(&text, "   Product ID: %s\n", value);
      device->VersionText(value);
      AppendF(&text, "   Revision: %s\n", value);
      AppendF(&text, "   Product string: %s\n", device->ProductString());
      AppendF(&text, "   Path: %s\n", device->PathText());
      // A HID usage page has 16 bits. The mask drops any sign extension, so 0xFFA0 cannot print as
      // 0xFFFFFFA0.
      AppendF(&text, "   Usage page: 0x%X\n", device->UsagePage() & 0xFFFFu);
      AppendF(&text, "   Usage ID: 0x%X\n", device->Usage() & 0xFFFFu);
      if (device->HasModelReply()) {
        LLongString reply;
        device->ModelReplyText(&reply);
        // The reply text can be null, which must not reach %s.
        AppendF(&text, "   Model data: %s\n", reply.data ? reply.data : "");
      } else {
        text += "   Model data: N/A\n";
      }
      // Creates a separate model object only to read its record. It is destroyed at the end of
      // this if statement.
      if (std::unique_ptr<LInpDevDevice> match = FindModelFactoryAndCreate(*device, false)) {
        AppendF(&text, "   Key: %s\n", match->Record().key);
        AppendF(&text, "   Company: %s\n", match->Record().company);
        AppendF(&text, "   Model: %s\n", match->Record().model);
      } else {
        text += "   Key: N/A\n";
      }
    }
  }
  if (!written)
    text += "No devices found\n";
  // Refusals come first: a device that could not be opened may be the pedal, so the report does
  // not then say that none is connected. A failed detection adds neither text.
  if (refused > 0) {
    AppendF(&text,
            "\n%d USB device(s) could not be opened: this user has no access to them.\n"
            "The udev rule installed with Tarvel, %s, gives the user at the seat access to the "
            "supported foot pedals and dictation microphones (TAG+=\"uaccess\"). Unplug the "
            "pedal and plug it in again, or reload the rules with \"sudo udevadm control "
            "--reload\" and \"sudo udevadm trigger\".\n",
            refused, kUdevRulesFile);
  } else if (devices && !written) {
    text += "No USB pedal is connected.\n";
  }
  text += "\n--- End --- \n";
  return text;
}

std::string PedalAccessNote(bool pedalFound, int refused) {
  std::string note;
  // A refusal takes precedence over pedalFound. A count of 1 reads "1 USB device", and 2 reads "2
  // USB devices".
  if (refused > 0) {
    AppendF(&note,
            "%d USB device%s could not be opened. The udev rule %s gives the user at the seat "
            "access (TAG+=\"uaccess\"): unplug the pedal and plug it in again.",
            refused, refused == 1 ? "" : "s", kUdevRulesFile);
  } else if (!pedalFound) {
    note = "No USB pedal is connected.";
  }
  return note;
}

void ControllerDiagnosticsDialog::CreateControls(LWindow* window,
                                                 intptr_t x,
                                                 intptr_t y,
                                                 intptr_t) {
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  LEditFlags flags;
  flags.readOnly = true;
  flags.border = true;
  flags.vertScroll = true;
  CreateEditView(window, kTextId, flags, left + 18, top + 14, 764, 595);
  CreatePushButton(window, kCopyId, "Copy to clipboard", left + 18, top + 627, 200, 21);
  CreateCancelButton(window, left + 682, top + 627, 100);
  // Nothing here needs confirming, so the one closing button keeps the cancel command and only its
  // label changes.
  SetButtonText(window, static_cast<int>(kCommandCancel), "Close");
}

void ControllerDiagnosticsDialog::OnInit() {
  DetectUsbDevicesTask task;
  const bool detected = task.RunModal(this) == kResultDone;
  // Any result other than done is passed on as null, which the report words as a failure. The task
  // owns the devices, so the text is made while it is still in scope.
  text_ = ControllerDiagnosticsText(detected ? &task.devices : nullptr, task.refused);
  SetControlTextString(this, kTextId, &text_);
}

void ControllerDiagnosticsDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kCopyId) {
    // The selection only shows the user what was copied. The clipboard gets text_, not the
    // control's contents.
    SelectAllText(this, kTextId);
    LClipboard::PutText(text_);
    return;
  }
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

void RunControllerDiagnosticsDialog(appkit::View* ownerView) {
  ControllerDiagnosticsDialog dialog;
  LDialogGenData data;
  data.Set("Plug and Play Controller Diagnostics", ControllerDiagnosticsDialog::kWidthDlu,
           ControllerDiagnosticsDialog::kHeightDlu, &ControllerDiagnosticsDialog::CreateControls,
           0);
  (void)dialog.DoModalFromTemplate(ownerView, data);
}
