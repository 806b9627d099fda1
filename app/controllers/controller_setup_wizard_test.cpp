/*
 * Tests the button learner, the text for detected buttons and the selection page inside a running
 * wizard. The page tests plug virtual HID devices in and out and drive the wizard from a callback
 * that runs while its modal call blocks. Results are gathered into locals in the callback and
 * mostly compared after the wizard has returned. Alerts go to a shared scripted record, which the
 * fixture clears around each test.
 */
#include "app/controllers/controller_setup_wizard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/controllers/button_detection_page.h"
#include "app/controllers/button_mask_learner.h"
#include "app/controllers/controller_select_page.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_tab_view.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using namespace tarvel::test;

// Feeds the learner a series of button masks and compares what it kept. A press counts when it
// follows a release and its mask is new. In "held across the next index" the looks 3 and 2 come
// before the buttons are back at 0, so they are skipped, and 2 is learned only from the later
// press.
TEST(ButtonMaskLearnerTest, LearnsEachButtonOnceBetweenReleases) {
  struct Case {
    const char* what;
    uint64_t baseline;
    std::vector<uint64_t> looks;
    std::vector<uint64_t> masks;
    bool complete;
  };
  // Masks are kept whole, with the resting bits in them: with baseline 8 the first press is
  // learned as 9, not 1. The last case has its three masks but isn't complete, because the final
  // release is missing.
  const Case cases[] = {
      {"one after another", 0, {1, 0, 2, 0, 4, 0}, {1, 2, 4}, true},
      {"a press held over several looks", 0, {1, 1, 1, 0, 2, 2, 0, 4, 0}, {1, 2, 4}, true},
      {"the same button twice is ignored", 0, {1, 0, 1, 0, 2, 0, 4, 0}, {1, 2, 4}, true},
      {"held across the next index", 0, {1, 3, 2, 0, 2, 0, 4, 0}, {1, 2, 4}, true},
      {"a switch at rest is the baseline", 8, {9, 8, 10, 8, 12, 8}, {9, 10, 12}, true},
      {"the last button not yet released", 0, {1, 0, 2, 0, 4}, {1, 2, 4}, false},
  };
  for (const Case& c : cases) {
    ButtonMaskLearner learner;
    learner.Start(3, c.baseline);
    int completions = 0;
    // Look answers true at the moment of completion. The sum shows that this happens once in a
    // complete case and not at all in the unfinished one.
    for (uint64_t mask : c.looks)
      completions += learner.Look(mask) ? 1 : 0;
    EXPECT_EQ(c.masks, learner.Masks()) << c.what;
    EXPECT_EQ(c.complete, learner.Complete()) << c.what;
    EXPECT_EQ(c.complete ? 1 : 0, completions) << c.what;
  }
}

// Names come from the bits that differ from the baseline, while the mask is printed whole: 0x9
// over a baseline of 0x8 leaves bit 0, the left pedal, yet reads "mask 0x9". Bit 4 (0x10) belongs
// to no button of this three-pedal model, so only the mask is shown.
TEST(DetectedButtonsTextTest, NamesTheButtonsThatLeftTheirRestingState) {
  struct Case {
    uint64_t mask, baseline;
    const char* text;
  };
  std::unique_ptr<LInpDevDevice> vec = FindModelByKey("VECInfinityINUSB");
  for (const Case& c :
       {Case{0x1, 0, "Detected: Left pedal (mask 0x1)"},
        Case{0x5, 0, "Detected: Left pedal + Right pedal (mask 0x5)"},
        Case{0x9, 0x8, "Detected: Left pedal (mask 0x9)"}, Case{0x10, 0, "Detected: mask 0x10"}})
    EXPECT_EQ(c.text, DetectedButtonsText(*vec, c.mask, c.baseline)) << c.mask;
}

// The wizard on the virtual HID back end, moved on to its selection page.
class ControllerSelectPageTest : public ::testing::Test {
 protected:
  // The scripted answers are one shared object, so they are cleared before the test as well as
  // after it. Alerts of another test would spoil the counts.
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }

  // Runs the wizard; `action` gets it on its second page and the page, and ends the run.
  bool RunOnSelectPage(const std::function<void(LWizard&, ControllerSelectPage&)>& action) {
    // The callback has to be registered before the wizard runs, because RunControllerSetupWizard
    // below doesn't return until the wizard closes.
    DuringNextModal([&](LMacWindow& window) {
      auto& wizard = static_cast<LWizard&>(static_cast<LWindow&>(window));
      // Next works on the current page, so the callback waits until the wizard is live and has
      // one.
      ASSERT_TRUE(RunMainLoopUntil([&] { return wizard.IsLive() && wizard.CurrentPage(); }));
      wizard.Next();
      auto* page = static_cast<ControllerSelectPage*>(wizard.CurrentPage());
      // The cast above checks nothing. The tab index 1 confirms that this is the second page
      // before `action` uses it.
      ASSERT_EQ(1, wizard.tabView()->getCurrentTab());
      action(wizard, *page);
      // An action that leaves the wizard open would block the run forever, so it is cancelled
      // here. One that closed it already isn't cancelled twice.
      if (!wizard.closing)
        SendCommandToWindow(&wizard, kCommandCancel);
    });
    return RunControllerSetupWizard(nullptr, &device_);
  }
  static std::vector<std::string> Rows(ControllerSelectPage& page) {
    std::vector<std::string> rows;
    for (int row = 0; row < ListGetRowCount(&page, ControllerSelectPage::kPlugAndPlayListId);
         ++row) {
      std::string text;
      ListGetItemText(&page, ControllerSelectPage::kPlugAndPlayListId, row, &text);
      rows.push_back(text);
    }
    return rows;
  }
  // An empty string means that no row is selected.
  static std::string Selected(ControllerSelectPage& page) {
    const int row = GetListFirstSelectedRow(&page, ControllerSelectPage::kPlugAndPlayListId);
    std::string text;
    if (row >= 0)
      ListGetItemText(&page, ControllerSelectPage::kPlugAndPlayListId, row, &text);
    return text;
  }
  static bool NextEnabled(LWizard& wizard) {
    return wizard.GetControlView(static_cast<int>(kCommandOk))->IsEnabled();
  }

  // Declared before `device_` and so destroyed after it: the virtual back end outlives a device
  // that may still use it.
  VirtualControllers v_;
  std::unique_ptr<LInpDevDevice> device_ = MakeDeviceHolder();
};

// Starts with nothing plugged in, then adds devices and waits for the refills. The third name
// sorts between the other two, so the selected controller moves from row 1 to row 2. Its selection
// can survive only by name, not by row number.
TEST_F(ControllerSelectPageTest, AnArrivalRefillsTheEmptyListAndKeepsTheSelectedName) {
  const std::string vec = ControllerModelRecordOf(ControllerModel::kVecInfinity).name;
  const std::string olympus = ControllerModelRecordOf(ControllerModel::kOlympusRs27).name;
  const std::string pedivo = ControllerModelRecordOf(ControllerModel::kPedivo).name;
  std::vector<std::string> empty, two, three;
  bool nextWhenEmpty = true, nextWithOne = false;
  std::string selectedAfterRefill;
  RunOnSelectPage([&](LWizard& wizard, ControllerSelectPage& page) {
    empty = Rows(page);
    nextWhenEmpty = NextEnabled(wizard);
    v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
    v_.hid.Plug(VirtualControllers::Info(0x07B4, 0x0218, "1-3:1.0"));
    // The empty list has one row too, its text, so the wait is for exactly two rows and not for a
    // list that isn't empty.
    ASSERT_TRUE(RunMainLoopUntil([&] { return Rows(page).size() == 2; }));
    two = Rows(page);
    // The row is looked up by its text, so that a wrong sort order fails in the comparison below
    // and doesn't select the other device here.
    ListSelectOnly(&page, ControllerSelectPage::kPlugAndPlayListId, two[0] == vec ? 0 : 1);
    // The command is sent by hand so that the page updates its buttons before NextEnabled reads
    // them.
    SendCommandToWindow(&page, ControllerSelectPage::kSelectionCommand);
    nextWithOne = NextEnabled(wizard);
    v_.hid.Plug(VirtualControllers::Info(0x05F3, 0x00F6, "1-4:1.0", "Pedivo"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Rows(page).size() == 3; }));
    three = Rows(page);
    selectedAfterRefill = Selected(page);
  });
  EXPECT_EQ((std::vector<std::string>{ControllerSelectPage::kNoDevicesText}), empty);
  EXPECT_FALSE(nextWhenEmpty);
  EXPECT_EQ((std::vector<std::string>{olympus, vec}), two) << "sorted by name";
  EXPECT_TRUE(nextWithOne);
  EXPECT_EQ((std::vector<std::string>{olympus, pedivo, vec}), three);
  EXPECT_EQ(vec, selectedAfterRefill);
}

// The pedal is unplugged after the list was filled, and Next follows with no main loop run in
// between. The row therefore still stands for a device that is gone, and preparing it must fail.
TEST_F(ControllerSelectPageTest, AControllerThatCannotBePreparedKeepsThePage) {
  auto pedal = v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  bool stayed = false;
  std::string shownTitle, shownText;
  EXPECT_FALSE(RunOnSelectPage([&](LWizard& wizard, ControllerSelectPage& page) {
    v_.hid.Unplug(pedal);
    wizard.Next();
    stayed = wizard.CurrentPage() == &page;
  }));
  EXPECT_TRUE(stayed);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Controller initialization failed.", alerts[0].informativeText);
  EXPECT_FALSE(device_->Record().IsConfigured()) << "a cancelled wizard hands nothing back";
}

// The action cancels the wizard itself, after it has followed both links.
TEST_F(ControllerSelectPageTest, TheLinksOpenTheDiagnosticsAndTheCompatiblePedalsTopic) {
  std::vector<std::string> opened;
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.push_back(url);
    return true;
  });
  std::string diagnostics;
  RunOnSelectPage([&](LWizard& wizard, ControllerSelectPage& page) {
    // The diagnostics dialog is modal as well, so its callback is set up before the link is sent.
    // It notes the title and cancels, or the command would not return.
    DuringNextModal([&](LMacWindow& window) {
      diagnostics = window.window->Title();
      SendCommandToWindow(&window, kCommandCancel);
    });
    SendCommandToWindow(&page, ControllerSelectPage::kDiagnosticsLinkId);
    SendCommandToWindow(&page, ControllerSelectPage::kCompatibleLinkId);
    SendCommandToWindow(&wizard, kCommandCancel);
  });
  EXPECT_EQ("Plug and Play Controller Diagnostics", diagnostics);
  // Exactly one URL: the diagnostics link opens a dialog and must not reach the URL opener.
  ASSERT_EQ(1u, opened.size());
  EXPECT_NE(std::string::npos, opened[0].find("inpdev-compatible")) << opened[0];
}

}  // namespace
