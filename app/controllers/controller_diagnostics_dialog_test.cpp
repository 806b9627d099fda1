/*
 * Tests the diagnostics report and its window against virtual HID devices. The report tests
 * compare the complete text between Header and kEnd, so a change to the report's wording, spacing
 * or line order has to be repeated here. The window test works from a callback that runs while the
 * dialog is modal and checks what it gathered afterwards.
 */
#include "app/controllers/controller_diagnostics_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "gui/clipboard/clipboard.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/system/system_release.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using namespace tarvel::test;

// The header names the system as the program runs on it.
std::string Header() {
  // TARVEL_VERSION_TEXT has to be a string literal, since it is joined to its neighbours at
  // compile time.
  return "Plug and play controller diagnostics for Tarvel Transcription v " TARVEL_VERSION_TEXT
         " (" +
         sys::SystemDescription() + "):\n\n";
}
// The space before the last line break belongs to the report.
constexpr char kEnd[] = "\n--- End --- \n";

class ControllerDiagnosticsTest : public ::testing::Test {
 protected:
  // Google Test builds a new fixture for each test, so each one starts with its own v_.
  VirtualControllers v_;
};

TEST_F(ControllerDiagnosticsTest, OneBlockPerDeviceWithItsModelOrNone) {
  v_.PlugSpeechMike("1-5:1.0", 5274);
  v_.hid.Plug(VirtualControllers::Info(0x1234, 0xABCD, "1-6:1.0", "Gadget", 0, 0x0C, 0x01));
  std::vector<std::unique_ptr<LInpDevDevice>> devices = EnumerateHidDevices();
  ASSERT_EQ(1u, devices.size()) << "the SpeechMike only: the gadget is no controller";
  // The gadget as the probe saw it, which no model matches, and a device never opened.
  std::unique_ptr<LInpDevDevice> gadget = MakeGenericProbe("1-6:1.0");
  // Opening reads the gadget's identity. The expected text shows that it is still known after
  // Close.
  ASSERT_TRUE(gadget->Open(true, true));
  gadget->Close();
  devices.push_back(std::move(gadget));
  // Made from its key and never opened, so it has no vendor ID. The expected text has no block for
  // it, which covers the skip in the report.
  devices.push_back(FindModelByKey("VECInfinityINUSB"));

  // The key, company and model are taken from the record table, so edits to those names do not
  // break the test.
  const ControllerModelRecord& mike = ControllerModelRecordOf(ControllerModel::kSpeechMikePro5274);
  const std::string expected = Header() +
                               "USB device\n"
                               "   Vendor ID: 0x0911\n"
                               "   Product ID: 0x0C1C\n"
                               "   Revision: 0x0100\n"
                               "   Product string: SpeechMike\n"
                               "   Path: 1-5:1.0\n"
                               "   Usage page: 0xFFA0\n"
                               "   Usage ID: 0x3\n"
                               "   Model data: 87 00 00 00 00 00 00 14 9A\n"
                               "   Key: " +
                               mike.key + "\n   Company: " + mike.company +
                               "\n   Model: " + mike.model +
                               "\n"
                               "\n"
                               "USB device\n"
                               "   Vendor ID: 0x1234\n"
                               "   Product ID: 0xABCD\n"
                               "   Revision: N/A\n"
                               "   Product string: Gadget\n"
                               "   Path: 1-6:1.0\n"
                               "   Usage page: 0xC\n"
                               "   Usage ID: 0x1\n"
                               "   Model data: N/A\n"
                               "   Key: N/A\n" +
                               kEnd;
  // The refused count is left at its default of 0, so no udev text is expected.
  EXPECT_EQ(expected, ControllerDiagnosticsText(&devices));
}

TEST_F(ControllerDiagnosticsTest, NoDevicesOrAFailedDetection) {
  const std::vector<std::unique_ptr<LInpDevDevice>> none;
  // An empty list means that the detection worked, so the report adds that no pedal is connected.
  // A null list leaves that sentence out.
  EXPECT_EQ(Header() + "No devices found\nNo USB pedal is connected.\n" + kEnd,
            ControllerDiagnosticsText(&none));
  EXPECT_EQ(Header() + "USB device detection failedNo devices found\n" + kEnd,
            ControllerDiagnosticsText(nullptr));
}

// A pedal whose node the user may not open is no "no device": the report says so and names the
// udev rule installed with the program and the access it grants.
TEST_F(ControllerDiagnosticsTest, APedalTheUserCannotOpenNamesTheUdevRule) {
  // The gadget can be opened but matches no model, so it is neither returned nor counted as
  // refused. The count of 1 below is the pedal alone.
  v_.hid.Plug(VirtualControllers::Info(0x1234, 0xABCD, "1-6:1.0", "Gadget", 0, 0x0C, 0x01));
  std::shared_ptr<hid::VirtualHidDevice> pedal =
      v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  pedal->RefuseOpens(true);
  // Starts at a value no count can have, so the check below proves that the enumeration wrote it.
  int refused = -1;
  const std::vector<std::unique_ptr<LInpDevDevice>> devices = EnumerateHidDevices(&refused);
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(1, refused);
  const std::string text = ControllerDiagnosticsText(&devices, refused);
  EXPECT_EQ(Header() + "No devices found\n\n" +
                "1 USB device(s) could not be opened: this user has no access to them.\n"
                "The udev rule installed with Tarvel, " TARVEL_UDEV_RULES_FILE
                ", gives the user at the seat access to the supported foot pedals and dictation "
                "microphones (TAG+=\"uaccess\"). Unplug the pedal and plug it in again, or reload "
                "the rules with \"sudo udevadm control --reload\" and \"sudo udevadm trigger\".\n" +
                kEnd,
            text);
  // The comparison above uses the same macro on both sides and would accept any path. This line
  // pins the real file name.
  EXPECT_NE(std::string::npos, text.find("/lib/udev/rules.d/70-tarvel-pedals.rules"));

  // Access returns without plugging the pedal in again. The second enumeration must also replace
  // the old count of 1 with 0.
  pedal->RefuseOpens(false);
  EXPECT_EQ(1u, EnumerateHidDevices(&refused).size());
  EXPECT_EQ(0, refused);
}

TEST_F(ControllerDiagnosticsTest, TheWindowShowsTheReportAndCopiesItWhole) {
  v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  std::string title, shown, report, copied;
  // Set up before the dialog runs, because RunControllerDiagnosticsDialog returns only after the
  // window has closed.
  DuringNextModal([&](LMacWindow& window) {
    // These casts are unchecked and hold only when the window passed in is the diagnostics dialog.
    auto& dialog = static_cast<ControllerDiagnosticsDialog&>(static_cast<LWindow&>(window));
    title = dialog.window->Title();
    shown = ControlText(dialog, ControllerDiagnosticsDialog::kTextId);
    report = dialog.text();
    // Known text replaces whatever the clipboard held, so a copy that did nothing would show up as
    // "before".
    LClipboard::PutText("before");
    SendCommandToWindow(&dialog, ControllerDiagnosticsDialog::kCopyId);
    LClipboard::GetText(copied);
    // Ends the modal run. Without it the call below would not return.
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  RunControllerDiagnosticsDialog(nullptr);
  EXPECT_EQ("Plug and Play Controller Diagnostics", title);
  EXPECT_NE(std::string::npos, report.find("   Key: VECInfinityINUSB\n")) << report;
  // Compares the control's text with the stored report in full, so the edit view may not shorten
  // it or change its line breaks.
  EXPECT_EQ(report, shown);
  EXPECT_EQ(report, copied);
}

}  // namespace
