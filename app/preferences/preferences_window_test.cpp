#include "app/preferences/preferences_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/dialog/main_dialog_parts.h"
#include "app/preferences/preferences_sheet_for_testing.h"
#include "controllers/manager/controller_options.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/window/toolkit_services.h"
#include "platform/appkit/window.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"

namespace {

using namespace tarvel::test;

// Keeps the help topics the pages open.
class RecordingHelp : public LWindowHelpService {
 public:
  // The service is installed for this object's lifetime; the destructor takes it out again so that
  // later code cannot reach a dead object.
  RecordingHelp() { Install(this); }
  ~RecordingHelp() { Install(nullptr); }
  void OpenHelpTopic(const char* topic, appkit::View*) override { topics.push_back(topic); }
  std::vector<std::string> topics;
};

// The controller side of the Control page: logs what the page asks of it; Apply refuses while
// `refuse` is set.
class LoggingControllerOptions : public LControllerOptions {
 public:
  explicit LoggingControllerOptions(std::vector<std::string>* log) : log_(log) {}
  void Open(LPropertyPage& page) override {
    log_->push_back("open");
    // The page passed in is the Control page itself, so the test can read this text back from
    // control 7610.
    SetStaticText(&page, 7610, "Pedal Model 3");
  }
  void UpdateUI(LPropertyPage&) override {}
  bool OnCommand(LPropertyPage&, uint32_t command) override {
    // Only command 7605 is claimed; false tells the caller that the command was not handled here.
    if (command != 7605)
      return false;
    log_->push_back("wizard");
    return true;
  }
  bool Apply(LPropertyPage&) override {
    log_->push_back("apply");
    return !refuse;
  }
  void Close(LPropertyPage&) override { log_->push_back("close"); }
  bool refuse = false;

 private:
  // Not owned: it points at the manager's log, so the manager has to outlive the page that holds
  // these options.
  std::vector<std::string>* log_;
};

// A controller manager that only makes the Control page's controller side.
class OptionsOnlyManager : public LInpDevManager {
 public:
  void Stop() override {}
  void LoadSettings(LInpDevManagerListener*) override {}
  void UpdateStatus(LStatusBar*, int) override {}
  void StartDeviceNotifications(LWindow*, uint32_t) override {}
  void Detach() override {}
  void Rescan() override {}
  std::unique_ptr<LControllerOptions> MakeOptionsPage(bool startWizard) override {
    log.push_back(startWizard ? "made with wizard" : "made");
    auto options = std::make_unique<LoggingControllerOptions>(&log);
    // The flag is copied when the options are made, so a test has to set refuse on the manager
    // before it runs the sheet.
    options->refuse = refuse;
    return options;
  }
  std::vector<std::string> log;
  bool refuse = false;
};

using PreferencesWindowTest = PreferencesTestBase;

// Starts on Display, which is neither the first nor the last tab, so a sheet that ignored
// startPage or clamped it wrongly would show up in the current index.
TEST_F(PreferencesWindowTest, NineTabsInOrderAtTheirSizesOnTheStartPage) {
  struct Tab {
    std::string title;
    int width;
    int height;
    bool operator==(const Tab&) const = default;
  };
  const std::vector<Tab> expected = {
      {"Playback", 684, 504},   {"Control", 684, 466},    {"Hot-Keys", 684, 496},
      {"Incoming", 684, 597},   {"File Types", 684, 182}, {"Speech to Text", 684, 176},
      {"Disk Usage", 684, 222}, {"Display", 684, 480},    {"Other", 684, 596}};
  std::vector<Tab> tabs;
  std::string title;
  int current = -1;
  EXPECT_FALSE(RunPreferences(kDisplayPreferences, [&](LPropertySheet& sheet) {
    title = sheet.window->Title();
    LPropertyTabViewImpl* view = sheet.tabView();
    // Walks the tabs that exist rather than kPreferencesPageCount, so a missing or extra tab shows
    // up as a difference in size.
    for (int i = 0; i < view->count(); ++i)
      tabs.push_back({view->TabViewItemAtIndex(i)->Label(), view->PageAtIndex(i)->pageWidth,
                      view->PageAtIndex(i)->pageHeight});
    current = view->getCurrentTab();
    PressCancel(sheet);
  }));
  EXPECT_EQ("Tarvel Settings", title);
  EXPECT_EQ(kDisplayPreferences, current);
  // Stops the test on a difference in size, because the loop below indexes expected by the length
  // of tabs.
  ASSERT_EQ(expected.size(), tabs.size());
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(expected[i].title, tabs[i].title) << i;
    EXPECT_EQ(expected[i].width, tabs[i].width) << i;
    EXPECT_EQ(expected[i].height, tabs[i].height) << i;
  }
}

// Presses OK twice in one run: first with a bad speed on the Playback page, then with a good one.
// The first press must store nothing from Display, which comes later in tab order, and the second
// must store both pages.
TEST_F(PreferencesWindowTest, ARefusalSelectsItsTabWithTheBubbleAndStopsTheChain) {
  // The Other page would refuse (templates on, none set up), but it is never opened.
  SetPreferencesSetting("UseWordProc", "1");
  // The settings are stored before the run because pages read them when they are initialised.
  SetPreferencesSetting("WordCount", "0");
  bool firstOk = true, secondOk = false;
  int selectedAfterRefusal = -1;
  PageBubble bubble;
  std::string modeAfterRefusal;
  EXPECT_TRUE(RunPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
    auto& playback = PreferencesPageAt<LPropertyPage>(sheet, kPlaybackPreferences);
    SetControlText(&playback, 16614, "400");
    // The Display page, opened after it, would write "Time remaining".
    auto& display = PreferencesPageAt<LPropertyPage>(sheet, kDisplayPreferences, true);
    // Both buttons are set by hand so that exactly one of the two is on.
    SetButtonCheck(&display, 22601, false);
    SetButtonCheck(&display, 22602, true);
    firstOk = PressOk(sheet);
    selectedAfterRefusal = sheet.tabView()->getCurrentTab();
    bubble = ShownPageBubble(playback);
    // Read between the two presses, since the second one stores the mode and would hide an early
    // write.
    modeAfterRefusal = PreferencesSetting("timemode");
    SetControlText(&playback, 16614, "250");
    secondOk = PressOk(sheet);
  }));
  EXPECT_FALSE(firstOk);
  EXPECT_EQ(kPlaybackPreferences, selectedAfterRefusal);
  // The tip points at the field that was filled with 400, not merely at the page.
  EXPECT_EQ((PageBubble{"Invalid speed", 16614}), bubble);
  EXPECT_EQ("<none>", modeAfterRefusal);
  EXPECT_TRUE(secondOk);
  EXPECT_EQ("250", PreferencesSetting("fastspeed"));
  // The choice made on Display before the refusal survived it and was written by the second OK.
  EXPECT_EQ("2", PreferencesSetting("timemode"));
}

// Guards the reset of the visited marks in ShowPreferences: Playback is selected while the sheet
// is being filled, yet must not be checked when the sheet starts on Disk Usage.
TEST_F(PreferencesWindowTest, OnlyTheStartPageCountsAsOpened) {
  // A stored slow speed below its range would be written back clamped if the Playback page were
  // checked.
  SetPreferencesSetting("slowspeed", "10");
  EXPECT_TRUE(RunPreferences(kDiskUsagePreferences,
                             [](LPropertySheet& sheet) { EXPECT_TRUE(PressOk(sheet)); }));
  EXPECT_EQ("10", PreferencesSetting("slowspeed"));
  // Shows that OK did reach the start page; without this, a sheet that checked no page at all
  // would pass too.
  EXPECT_NE("<none>", PreferencesSetting("deletedays"));
}

// Eight pages reach the help service and one opens a web address instead. The gap in the topics
// between the Control and Incoming entries shows that it is the Hot-Keys page.
TEST_F(PreferencesWindowTest, EveryPageOpensItsHelpTopic) {
  RecordingHelp help;
  std::vector<std::string> opened;
  // Catches the address instead of opening it, and answers true as if that had worked.
  // ScopedRestore puts the former opener back at the end of the test.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_FALSE(RunPreferences(kPlaybackPreferences, [](LPropertySheet& sheet) {
    for (int i = 0; i < kPreferencesPageCount; ++i) {
      sheet.tabView()->selectTab(i);
      SendCommandToWindow(&sheet, kCommandHelp);
    }
    PressCancel(sheet);
  }));
  EXPECT_EQ(help.topics,
            (std::vector<std::string>{"optionsplay", "options-controller", "optionsin",
                                      "optionsfiletypes", "optionsspeech", "optionsdiskusage",
                                      "optionsdisplay", "optionsother"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.orvanto.com/kb/10224.html"}));
}

// Follows the controller side through one run: made, opened, given a command, asked to apply and
// closed.
TEST_F(PreferencesWindowTest, TheControlPageRunsTheControllerSideTheManagerMakes) {
  OptionsOnlyManager manager;
  manager.refuse = true;
  std::string model;
  bool okWhileRefusing = true;
  EXPECT_FALSE(RunPreferences(
      kControlPreferences,
      [&](LPropertySheet& sheet) {
        auto& page = PreferencesPageAt<LPropertyPage>(sheet, kControlPreferences);
        char text[260];
        GetControlText(&page, 7610, text, sizeof text);
        // Copied into a string of the test because text ends with the callback.
        model = text;
        SendCommandToWindow(&page, 7605);
        okWhileRefusing = PressOk(sheet);
        // The refused OK left the sheet open, so the run still has to be ended here.
        PressCancel(sheet);
      },
      &manager, /*startWizard=*/true));
  EXPECT_EQ("Pedal Model 3", model);
  EXPECT_FALSE(okWhileRefusing);
  // "apply" appears once, from the refused OK: Cancel closes the controller side without asking it
  // to apply.
  EXPECT_EQ(manager.log,
            (std::vector<std::string>{"made with wizard", "open", "wizard", "apply", "close"}));
}

}  // namespace
