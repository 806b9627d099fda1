#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/crash/run_marker.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/load/process_load_job.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"

namespace {

using tarvel::test::DispatchDialogFixture;
using TimerLog = std::vector<std::string>;

std::string TimerSetting(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", name, "<none>", value);
  return value;
}

std::vector<appkit::AlertRecord> TakeAlerts() {
  std::vector<appkit::AlertRecord> alerts = appkit::ScriptedAnswers::Get().Alerts();
  appkit::ScriptedAnswers::Get().Clear();
  return alerts;
}

// A preview window double that notes how it was ended.
class EndRecordingPreview : public TVVideoPreviewDlg {
 public:
  explicit EndRecordingPreview(uint32_t* endCode) : endCode_(endCode) {}
  void SetOutput(const LSoundPlayDevice&, LdB<signed char>) override {}
  int64_t AttachSources() override { return 0; }
  void CreatePreviewWindow(LMacWindow*, const char*, int, int, int, int) override {}
  void EndPreviewWindow(uint32_t code) override { *endCode_ = code; }
  bool IsRunning() const override { return false; }
  void SendPreviewCommand(uint32_t) override {}
  void UpdatePlayer() override {}

 private:
  uint32_t* endCode_;
};

// The timers are run through MainDialog::OnTimer itself; the window's own override only records
// which timers fired.
class MainDialogTimersTest : public ::testing::Test {
 protected:
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }
  void Fire(int32_t id) { w_.dialog->MainDialog::OnTimer(id); }
  // Runs the loop until what is due at `ms` from now has fired.
  static void AdvanceMs(int64_t ms) {
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  }

  DispatchDialogFixture w_;
};

TEST_F(MainDialogTimersTest, StartTimerRunsTheChecksTheViewAndTheListTimer) {
  auto& d = *w_.dialog;
  Fire(1);
  EXPECT_EQ(d.Take(), TimerLog{"view settings 1"});
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(d.timers, (std::vector<int32_t>{16, 15, 2}));

  Fire(2);
  const TimerLog& workers = w_.workers.log;
  for (const char* expected : {"intake priority 4", "status priority 4"})
    EXPECT_NE(std::find(workers.begin(), workers.end(), expected), workers.end()) << expected;
}

TEST_F(MainDialogTimersTest, ControllerSpeedStatusAndDataFolderTimers) {
  auto& d = *w_.dialog;
  Fire(9);
  EXPECT_EQ(w_.workers.log, TimerLog{"controllers rescan"});

  // The speed takes effect only on a player that runs.
  d.pausingPlay = true;
  Fire(10);
  EXPECT_EQ(d.Take(), TimerLog{});
  d.playerGlue.player.playing = true;
  Fire(10);
  d.playerGlue.player.playing = false;
  EXPECT_EQ(d.Take(), TimerLog{"play 1"});

  // The status reset builds the title and its position text again.
  for (int32_t id : {11, 12}) {
    Fire(id);
    EXPECT_EQ(d.Take(), TimerLog{"position display"}) << id;
  }

  Fire(8);
  const std::vector<appkit::AlertRecord> alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Invalid data folder");
  EXPECT_EQ(alerts[0].informativeText.find("The Tarvel data folder could not be found"), 0u);
  // It names the window and the tab as the program shows them.
  EXPECT_NE(alerts[0].informativeText.find("please open Tarvel Settings (Settings > Disk Usage...) "
                                           "and click on the \"Disk Usage\" tab."),
            std::string::npos)
      << alerts[0].informativeText;

  // Ids without an action only stop their timer.
  for (int32_t id : {3, 5, 7, 17}) {
    Fire(id);
    EXPECT_EQ(d.Take(), TimerLog{}) << id;
  }
  EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(MainDialogTimersTest, FunctionKeyCheckFollowsTheFirstRunAndTheSystemVersion) {
  const struct {
    const char* firstRun;
    const char* accessibility;
    uint8_t major;
    const char* optionAfter;         // "KeyboardSettingsSystemWideHotkeysOption"
    const char* accessibilityAfter;  // "SecurityPreferencesAccessibility"
  } cases[] = {
      // The script has no answer here: a synchronised option reads -1.
      {"1", "1", 14, "-1", "0"},
      {"1", "1", 26, "<none>", "0"},
      {"1", "0", 14, "<none>", "0"},
      {"1", nullptr, 14, "<none>", "<none>"},
      {"0", "1", 14, "-1", "1"},
      {nullptr, nullptr, 14, "-1", "<none>"},
      {"0", nullptr, 26, "<none>", "<none>"},
  };
  for (const auto& c : cases) {
    ScopedRestore version = sys::SetOsVersionForTesting(c.major, 0, 0);
    for (const auto& [name, value] :
         {std::pair{"FirstRun", c.firstRun},
          std::pair{"SecurityPreferencesAccessibility", c.accessibility}})
      if (value)
        SettingsRegistry::SetUserString("Settings", name, value);
      else
        SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", name);
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings",
                                  "KeyboardSettingsSystemWideHotkeysOption");
    Fire(16);
    const std::string label = std::string(c.firstRun ? c.firstRun : "-") + "/" +
                              (c.accessibility ? c.accessibility : "-") + "/" +
                              std::to_string(c.major);
    EXPECT_EQ(TimerSetting("KeyboardSettingsSystemWideHotkeysOption"), c.optionAfter) << label;
    EXPECT_EQ(TimerSetting("SecurityPreferencesAccessibility"), c.accessibilityAfter) << label;
  }
}

TEST_F(MainDialogTimersTest, AccessibilityQuestionOnlyWhenNotTrustedAndNotTurnedOff) {
  // This system always trusts the program: timer 15 leaves everything as it was.
  Fire(15);
  EXPECT_EQ(TimerSetting("SecurityPreferencesAccessibility"), "<none>");
  EXPECT_TRUE(TakeAlerts().empty());

  // Untrusted: the question with its check box, whose state is kept.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer({0, true, nullptr});
  w_.dialog->AskForAccessibility();
  EXPECT_EQ(TimerSetting("SecurityPreferencesAccessibility"), "1");
  std::vector<appkit::AlertRecord> alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText,
            "Accessibility Not Allowed. You need to turn on Accessibility to send email");
  EXPECT_EQ(alerts[0].informativeText,
            "Please open Settings and go to Accessibility. Allow Tarvel to control other programs "
            "and then relaunch it.");
  EXPECT_TRUE(alerts[0].showsSuppressionButton);
  EXPECT_EQ(alerts[0].suppressionTitle, "Don't show this again");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(TimerSetting("SecurityPreferencesAccessibilityShowAgain"), "1");

  // Turned off: no question; on a system from version 26 on the setting is "0".
  ScopedRestore version = sys::SetOsVersionForTesting(26, 0, 0);
  w_.dialog->AskForAccessibility();
  EXPECT_TRUE(TakeAlerts().empty());
  EXPECT_EQ(TimerSetting("SecurityPreferencesAccessibility"), "0");

  SettingsRegistry::SetUserString("Settings", "SecurityPreferencesAccessibilityShowAgain", "0");
  w_.dialog->AskForAccessibility();
  EXPECT_EQ(TakeAlerts().size(), 1u);
  EXPECT_EQ(TimerSetting("SecurityPreferencesAccessibilityShowAgain"), "0");
}

TEST_F(MainDialogTimersTest, LongErrorShowsOnceUntilTimerFourteenAndShortOnesUseTheNoticeBar) {
  auto& d = *w_.dialog;
  const std::string longText = std::string(300, 'e');
  d.ReportError(longText.c_str());
  d.ReportError(longText.c_str());
  std::vector<appkit::AlertRecord> alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Tarvel encountered a problem");
  EXPECT_EQ(alerts[0].informativeText, longText);
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(d.infoBar.shown);

  // Timer 14 comes 30 s after the box; then the same text shows again.
  d.timers.clear();
  AdvanceMs(29999);
  EXPECT_TRUE(d.timers.empty());
  AdvanceMs(1);
  EXPECT_EQ(d.timers, std::vector<int32_t>{14});
  Fire(14);
  d.ReportError(longText.c_str());
  EXPECT_EQ(TakeAlerts().size(), 1u);

  // A short text goes to the free notice bar on one line, in the warning style.
  d.ReportError("Could not load\r\nthe file");
  EXPECT_TRUE(TakeAlerts().empty());
  EXPECT_TRUE(d.infoBar.shown);
  EXPECT_STREQ(d.infoBar.message, "Could not load  the file");
  EXPECT_EQ(d.infoBar.style, 2);
  EXPECT_EQ(d.infoBar.links[0].command, -1);

  // With the bar taken, a short text gets a box.
  d.ReportError("Second problem");
  alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].informativeText, "Second problem");
  EXPECT_STREQ(d.infoBar.message, "Could not load  the file");
}

// A report of background work (speech to text's "Failed to recognize any speech.", a load's)
// while the typist works never takes the keyboard: it is told in the info bar over the line
// there, the program is not brought to the front, and a text too long for the bar gets its box
// only once the typist has paused for 10 s. In an idle window a report goes as ReportError sends
// it: with the bar taken, a short text gets a box.
TEST_F(MainDialogTimersTest, AReportWhileTheTypistWorksIsToldInTheInfoBarAndItsBoxWaitsForAPause) {
  auto& d = *w_.dialog;
  // The window's timers act as they come due, for `ms`.
  auto runFor = [&](int64_t ms) {
    for (int64_t passed = 0; passed < ms; passed += 500) {
      d.timers.clear();
      AdvanceMs(500);
      for (int32_t id : std::vector<int32_t>(d.timers))
        Fire(id);
    }
  };
  d.infoBar.Show("An older line", nullptr, -1, nullptr, -1, nullptr, -1, 0, 0);
  d.window->Miniaturize();
  d.NoteTypistInput();
  d.ReportMessage("Failed to recognize any speech.");
  EXPECT_TRUE(TakeAlerts().empty());
  EXPECT_STREQ(d.infoBar.message, "Failed to recognize any speech.");
  EXPECT_EQ(d.infoBar.style, 2);
  EXPECT_TRUE(d.window->IsMiniaturized()) << "the program was brought to the front";

  const std::string longText = "The file could not be loaded:\n" + std::string(300, 'l');
  d.ReportMessage(longText.c_str());
  EXPECT_TRUE(TakeAlerts().empty());
  EXPECT_EQ(std::string(d.infoBar.message),
            ("The file could not be loaded: " + std::string(300, 'l')).substr(0, 259));
  // The typist types on 9 s later: the box waits 10 s from that key.
  runFor(9000);
  d.NoteTypistInput();
  runFor(9000);
  EXPECT_TRUE(TakeAlerts().empty()) << "a box came while the typist typed";
  EXPECT_TRUE(d.window->IsMiniaturized());
  runFor(2000);
  std::vector<appkit::AlertRecord> alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u) << "the box once the typist paused";
  EXPECT_EQ(alerts[0].informativeText, longText);
  EXPECT_FALSE(d.window->IsMiniaturized()) << "the box brings the program to the front";

  // Idle (no key for 10 s, the notes without the keyboard): the bar is taken, so a box.
  runFor(10000);
  d.ReportMessage("Failed to recognize any speech.");
  alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].informativeText, "Failed to recognize any speech.");
}

// A box that the program shows by itself (here the data folder's, from a window timer) while the
// typist works takes no key: its text is told in the info bar and the box comes once the typist
// has paused for 10 s. A box of the typist's own command comes at once all the same.
TEST_F(MainDialogTimersTest, ABoxTheProgramShowsByItselfWaitsWhileTheTypistWorks) {
  auto& d = *w_.dialog;
  d.NoteTypistInput();
  Fire(8);
  EXPECT_TRUE(TakeAlerts().empty()) << "the box came while the typist typed";
  EXPECT_EQ(std::string(d.infoBar.message).find("The Tarvel data folder could not be found"), 0u)
      << d.infoBar.message;

  d.TellTypist("The notes could not be saved.", "Error");
  std::vector<appkit::AlertRecord> alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u) << "the box of the typist's command";
  EXPECT_EQ(alerts[0].informativeText, "The notes could not be saved.");

  for (int64_t passed = 0; passed <= 10000; passed += 500) {
    d.timers.clear();
    AdvanceMs(500);
    for (int32_t id : std::vector<int32_t>(d.timers))
      Fire(id);
  }
  alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u) << "the box once the typist paused";
  EXPECT_EQ(alerts[0].messageText, "Invalid data folder");
}

// Every box the main window shows names its caption in its title bar (and so to a window
// manager's task list): the error box, the reports that reach it, its notices and questions.
TEST_F(MainDialogTimersTest, EveryBoxOfTheMainWindowHasItsCaptionAsTitle) {
  auto& d = *w_.dialog;
  char lock[kRunLockPathSize];
  ASSERT_TRUE(BuildRunLockPath(lock));
  const struct {
    const char* caption;
    std::function<void()> show;
  } cases[] = {
      {"Tarvel encountered a problem", [&] { d.ReportError(std::string(300, 'e').c_str()); }},
      {"Tarvel encountered a problem",
       [&] {
         d.infoBar.Show("Taken", nullptr, -1, nullptr, -1, nullptr, -1, 0, 2);
         d.ReportError(kAlreadyInList);
         d.infoBar.Hide();
       }},
      {"Accessibility Not Allowed. You need to turn on Accessibility to send email",
       [&] { d.AskForAccessibility(); }},
      {"Disk Space", [&] { d.OnLowDiskSpace(); }},
      {"Abnormal Termination Detected",
       [&] {
         // A run that was killed left its lock file: "Something Else".
         appkit::ScriptedAnswers::Get().QueueAlertAnswer({1, std::nullopt, nullptr});
         uint8_t marker[kRunMarkerBytes];
         MakeRunMarker(time(nullptr), 0, marker);
         mkdir(std::string(lock).substr(0, std::string(lock).rfind('/')).c_str(), 0700);
         tarvel::test::WriteFileText(lock,
                                     std::string(reinterpret_cast<char*>(marker), sizeof marker));
         AskAboutLastRunCrash(d);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    c.show();
    const std::vector<appkit::AlertRecord> alerts = TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, c.caption);
    EXPECT_EQ(alerts[0].title, c.caption);
  }
}

TEST_F(MainDialogTimersTest, ErrorsWaitWhileAManualLoadExpectsFiles) {
  auto& d = *w_.dialog;
  // A single file's failure shows at once: nothing else is loading.
  d.filesQueued = 1;
  d.filesLoaded = 0;
  d.ReportError("single");
  EXPECT_TRUE(d.infoBar.shown);
  d.infoBar.Hide();
  (void)d.Take();

  // While the "Loading Files" wait runs they wait.
  d.loadingFilesWaitShown = true;
  d.filesQueued = 2;
  d.filesLoaded = 1;
  d.ReportError(std::string(300, 'x').c_str());
  d.ReportError("short");
  EXPECT_TRUE(TakeAlerts().empty());
  EXPECT_FALSE(d.infoBar.shown);
  EXPECT_EQ(d.Take(), TimerLog{}) << "no status reset either";

  // Once every expected file is in, errors show again; the status is reset after them.
  d.filesLoaded = 2;
  d.ReportError("short");
  EXPECT_TRUE(d.infoBar.shown);
  EXPECT_EQ(d.Take(), TimerLog{"position display"});
}

TEST_F(MainDialogTimersTest, VideoPanelEventsReachTheirOperations) {
  auto& d = *w_.dialog;
  uint32_t endCode = 0;
  d.videoPreview = std::make_unique<EndRecordingPreview>(&endCode);
  d.position = 9000;
  // The preview's close posts its position; a negative one counts as 0.
  LMacWindow::PostCommandToSelf(d.GetView(), 20, static_cast<uint64_t>(int64_t{-5}), 0);
  AdvanceMs(1);
  EXPECT_EQ(d.position, 0);
  EXPECT_FALSE(d.videoPreview);
  EXPECT_EQ(endCode, TVVideoPreviewDlg::kEndCode);
  TimerLog log = d.Take();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "position display");

  d.HandleMessage(20, 4200, 0);
  EXPECT_EQ(d.position, 4200);

  d.HandleMessage(18, 0, 0);
  d.HandleMessage(19, 10, 20);
  EXPECT_EQ(d.Take(), (TimerLog{"position display", "video preview", "video menu"}));

  SettingsRegistry::SetUserString("Settings", "control", "1");
  d.HandleMessage(28, 0, 0);
  EXPECT_EQ(TimerSetting("control"), "0");
  EXPECT_EQ(d.Take(), TimerLog{"view settings 0"});

  d.HandleMessage(21, 0, 0);
  EXPECT_EQ(d.Take(), TimerLog{});
}

TEST_F(MainDialogTimersTest, MinimumSizeIsTheMiniViewsOwnInTheMiniView) {
  auto& d = *w_.dialog;
  int width = -1, height = -1;
  d.GetMinimumClientSize(&width, &height);
  int windowWidth = -2, windowHeight = -2;
  d.GetMinSize(&windowWidth, &windowHeight);
  EXPECT_EQ(width, windowWidth);
  EXPECT_EQ(height, windowHeight);

  d.ShowMiniView(true);
  MainDialog::MiniLayout mini;
  d.MeasureMiniLayout(&mini);
  ASSERT_GT(mini.width, 0);
  d.GetMinimumClientSize(&width, &height);
  EXPECT_EQ(width, mini.width);
  EXPECT_EQ(height, mini.height);
  d.ShowStandardView();
}

}  // namespace
