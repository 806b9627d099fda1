/*
 * Tests the command map and properties sheets, each with one page, together with the command texts
 * and the change dialog. A test first registers with DuringSheet what to do inside the sheet, then
 * calls the Run function, which blocks until the callback closes the sheet with OK or Cancel. The
 * return value tells which it was. Virtual HID devices stand in for the pedals, and scripted
 * answers record the alerts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/controllers/change_command_dlg.h"
#include "app/controllers/controller_command_map_page.h"
#include "app/controllers/controller_options_page.h"
#include "app/controllers/controller_properties_page.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using namespace tarvel::test;

// The tests count on this model's three buttons and its default map: fast forward on the left
// pedal, play on the middle one, rewind on the right one.
std::unique_ptr<LInpDevDevice> VecWithDefaultMap() {
  std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
  EXPECT_TRUE(ApplyDefaultMap(device.get()));
  return device;
}

// An entry without text may have a null `data`, which std::string must not be given. A button
// outside the map throws from `at` and doesn't read past the end.
std::string MapEntry(const LInpDevDevice& device, size_t button) {
  const LLongString& entry = device.commandMap.at(button);
  return entry.data ? entry.data : "";
}

std::vector<std::string> ListColumn(LMacWindow& page, int id, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < ListGetRowCount(&page, id); ++row) {
    std::string text;
    ListGetItemTextAt(&page, id, row, column, &text);
    texts.push_back(text);
  }
  return texts;
}

std::string PullDownTitle(LMacWindow& dialog, int id) {
  char title[260];
  GetPullDownItemTitle(&dialog, id, GetPullDownSelection(&dialog, id), title);
  return title;
}

// Runs `action` with the one page of the next sheet.
template <typename Page>
void DuringSheet(const std::function<void(LPropertySheet&, Page&)>& action) {
  // `action` is captured by value, because the callback runs after DuringSheet has returned. What
  // the action itself captured by reference must live until the sheet is closed.
  DuringNextModal([action](LMacWindow& window) {
    auto& sheet = static_cast<LPropertySheet&>(static_cast<LWindow&>(window));
    // The page type is taken on trust from the template argument, so it must match the Run
    // function that the test calls.
    action(sheet, *static_cast<Page*>(sheet.tabView()->PageAtIndex(0)));
  });
}

class ControllerSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }
  VirtualControllers v_;
};

// Keys are compared with their case, so "play" is as unknown as "Bogus" and reads "No action",
// like an empty entry. The asterisk marks only some commands: Play and FF have it, Stop and
// JumpStart don't.
TEST(CommandMapEntryTextTest, ActionTextsWithTheTapLockMark) {
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c : {Case{"", "No action"}, Case{"Bogus", "No action"},
                        Case{"play", "No action"}, Case{"Play", "Play *"}, Case{"Stop", "Stop"},
                        Case{"FF", "Fast forward *"}, Case{"JumpStart", "Jump to start"}})
    EXPECT_EQ(c.text, CommandMapEntryText(c.key)) << c.key;
}

// Collects the texts in `shown` in the order they appear: three rows before the change, then the
// dialog's button and command, then the command after switching the button, then three rows again.
// The one comparison at the end thus covers the whole path.
TEST_F(ControllerSheetsTest, TheChangeDialogFollowsTheButtonAndStoresNoActionAsEmpty) {
  std::unique_ptr<LInpDevDevice> device = VecWithDefaultMap();
  std::vector<std::string> shown;
  std::string title;
  DuringSheet<ControllerCommandMapPage>([&](LPropertySheet& sheet, ControllerCommandMapPage& page) {
    title = sheet.window->Title();
    shown = ListColumn(page, ControllerCommandMapPage::kListId, 1);
    // Row 1 is the middle pedal, and the dialog must open on that button with its command, "Play
    // *".
    ListSelectOnly(&page, ControllerCommandMapPage::kListId, 1);
    DuringNextModal([&](LMacWindow& dialog) {
      shown.push_back(PullDownTitle(dialog, ChangeCommandDlg::kButtonListId));
      shown.push_back(PullDownTitle(dialog, ChangeCommandDlg::kCommandListId));
      // Choosing an item in code is followed by the command that a user's choice would send. The
      // dialog reads the new button's command on it, so "Rewind *" is expected next.
      SelectPullDownItem(&dialog, ChangeCommandDlg::kButtonListId, 2);
      SendCommandToWindow(&dialog, ChangeCommandDlg::kButtonChangedCommand);
      shown.push_back(PullDownTitle(dialog, ChangeCommandDlg::kCommandListId));
      // Item 0 is "No action". It is stored for the right pedal, the button chosen last, not for
      // the one the dialog opened with.
      SelectPullDownItem(&dialog, ChangeCommandDlg::kCommandListId, 0);
      SendCommandToWindow(&dialog, kCommandOk);
    });
    SendCommandToWindow(&page, ControllerCommandMapPage::kChangeId);
    for (const std::string& text : ListColumn(page, ControllerCommandMapPage::kListId, 1))
      shown.push_back(text);
    SendCommandToWindow(&sheet, kCommandOk);
  });
  EXPECT_TRUE(RunControllerCommandMapSheet(nullptr, device));
  EXPECT_EQ("Controller Command Map / Test", title);
  EXPECT_EQ(
      (std::vector<std::string>{"Fast forward *", "Play *", "Rewind *", "Middle pedal", "Play *",
                                "Rewind *", "Fast forward *", "Play *", "No action"}),
      shown);
  // "No action" is kept as an empty entry, not as its text. The middle pedal, which the dialog
  // merely showed, still has its command.
  EXPECT_EQ("", MapEntry(*device, 2));
  EXPECT_EQ("Play", MapEntry(*device, 1));
}

TEST_F(ControllerSheetsTest, ResetGivesTheModelsDefaultMapAndCancelKeepsNothing) {
  std::unique_ptr<LInpDevDevice> device = VecWithDefaultMap();
  // Makes the left pedal differ from the default map, so that a reset that did nothing would show
  // "Stop" in the first row.
  device->commandMap[0].AssignCString("Stop");
  std::vector<std::string> names, actions;
  DuringSheet<ControllerCommandMapPage>([&](LPropertySheet& sheet, ControllerCommandMapPage& page) {
    SendCommandToWindow(&page, ControllerCommandMapPage::kResetId);
    names = ListColumn(page, ControllerCommandMapPage::kListId, 0);
    actions = ListColumn(page, ControllerCommandMapPage::kListId, 1);
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  EXPECT_FALSE(RunControllerCommandMapSheet(nullptr, device));
  EXPECT_EQ((std::vector<std::string>{"Left pedal", "Middle pedal", "Right pedal"}), names);
  EXPECT_EQ((std::vector<std::string>{"Fast forward *", "Play *", "Rewind *"}), actions);
}

// Reports are bit masks of the pedals held: 0x04 is the right one, 0x06 the right and middle, 0x01
// the left. For 0x06 row 1 is expected, so the newly pressed pedal counts and not the one still
// held.
TEST_F(ControllerSheetsTest, PressingAButtonSelectsItsRowWhileTheMapIsShown) {
  auto pedal = v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  std::unique_ptr<LInpDevDevice> device = VecWithDefaultMap();
  // The path ties the device to the virtual pedal plugged in above; the key alone names just a
  // model.
  device->SetPath("1-2:1.0");
  std::vector<int> selected;
  bool openWhileShown = false;
  DuringSheet<ControllerCommandMapPage>([&](LPropertySheet& sheet, ControllerCommandMapPage& page) {
    auto row = [&] { return GetListFirstSelectedRow(&page, ControllerCommandMapPage::kListId); };
    openWhileShown = pedal->IsOpen();
    // The right pedal, then the middle one while the right is still held, then the left alone.
    for (uint8_t report : {0x04, 0x06, 0x01}) {
      // The wait is for a change of row, so successive reports must lead to different rows, as 2,
      // 1 and 0 do.
      const int before = row();
      pedal->Feed({report});
      EXPECT_TRUE(RunMainLoopUntil([&] { return row() != before; }))
          << "no row selected for report " << int{report};
      selected.push_back(row());
    }
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  EXPECT_FALSE(RunControllerCommandMapSheet(nullptr, device));
  EXPECT_TRUE(openWhileShown);
  EXPECT_EQ((std::vector<int>{2, 1, 0}), selected);
  // The main loop gets time to run, as the pedal need not be closed at the moment the sheet
  // returns.
  EXPECT_TRUE(RunMainLoopUntil([&] { return !pedal->IsOpen(); })) << "closed with the sheet";
}

// Compares a USB model with the device for the empty key, which has no interface and no buttons.
// The serial group stays hidden for both.
TEST_F(ControllerSheetsTest, PropertiesShowTheUsbGroupForUsbModelsOnly) {
  struct Case {
    const char* key;
    bool usb;
    const char* interface;
  };
  for (const Case& c : {Case{"VECInfinityINUSB", true, "USB"}, Case{"", false, "N/A"}}) {
    std::unique_ptr<LInpDevDevice> device = FindModelByKey(c.key);
    // Starts as the opposite of the expected value, so the test fails if the callback never runs.
    bool usbShown = !c.usb;
    std::string interface, revision, buttons;
    DuringSheet<ControllerPropertiesPage>(
        [&](LPropertySheet& sheet, ControllerPropertiesPage& page) {
          usbShown = !page.GetControlView(ControllerPropertiesPage::kUsbGroupId)->IsHidden();
          interface = page.GetControlView(ControllerPropertiesPage::kInterfaceId)->InspectionText();
          revision = page.GetControlView(ControllerPropertiesPage::kRevisionId)->InspectionText();
          buttons = page.GetControlView(ControllerPropertiesPage::kButtonCountId)->InspectionText();
          EXPECT_TRUE(page.GetControlView(ControllerPropertiesPage::kSerialGroupId)->IsHidden());
          SendCommandToWindow(&sheet, kCommandCancel);
        });
    EXPECT_FALSE(RunControllerPropertiesSheet(nullptr, device));
    EXPECT_EQ(c.usb, usbShown) << c.key;
    EXPECT_EQ(c.interface, interface) << c.key;
    EXPECT_EQ(c.usb ? "N/A" : "", revision) << "version 0";
    EXPECT_EQ(c.usb ? "3" : "0", buttons) << c.key;
  }
}

// Presses OK twice in one sheet. With nothing plugged in at the path the sheet must stay open with
// an alert; once the pedal is there the same sheet must close.
TEST_F(ControllerSheetsTest, PropertiesOkNeedsTheDeviceToOpen) {
  std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
  device->SetPath("1-2:1.0");
  // Both flags start with the wrong answer, so each has to be set by the callback for the test to
  // pass.
  bool closedWhileAbsent = true, closedWhenPlugged = false;
  // Kept outside the callback, so that the pedal can still be asked for its state after the sheet
  // has closed.
  std::shared_ptr<hid::VirtualHidDevice> pedal;
  DuringSheet<ControllerPropertiesPage>([&](LPropertySheet& sheet, ControllerPropertiesPage&) {
    SendCommandToWindow(&sheet, kCommandOk);
    closedWhileAbsent = sheet.closing;
    pedal = v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
    SendCommandToWindow(&sheet, kCommandOk);
    closedWhenPlugged = sheet.closing;
  });
  EXPECT_TRUE(RunControllerPropertiesSheet(nullptr, device));
  EXPECT_FALSE(closedWhileAbsent);
  EXPECT_TRUE(closedWhenPlugged);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Tarvel", alerts[0].messageText);
  EXPECT_EQ("Controller could not be opened.", alerts[0].informativeText);
  EXPECT_FALSE(pedal->IsOpen()) << "closed again after the check";
}

// The role alone decides what Help opens: the same device is used for both. The page is never
// shown, as OnHelp is called on it directly.
TEST_F(ControllerSheetsTest, PropertiesHelpIsTheTopicInTheSheetAndTheArticleInTheWizard) {
  struct Case {
    ControllerPropertiesPage::Role role;
    const char* part;
  };
  std::unique_ptr<LInpDevDevice> device = MakeDeviceHolder();
  for (const Case& c : {Case{ControllerPropertiesPage::Role::kSheet, "options-controller"},
                        Case{ControllerPropertiesPage::Role::kWizard, "/kb/10290.html"}}) {
    // Both the record and the opener belong to one round of the loop, so each role is checked
    // against exactly one URL.
    std::vector<std::string> opened;
    ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
      opened.push_back(url);
      return true;
    });
    ControllerPropertiesPage page(device, c.role);
    page.OnHelp(kCommandHelp);
    ASSERT_EQ(1u, opened.size()) << c.part;
    EXPECT_NE(std::string::npos, opened[0].find(c.part)) << opened[0];
  }
}

}  // namespace
