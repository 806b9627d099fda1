/*
 * Drives MainDialog through set-up, running and close, then checks what it left in the settings
 * registry, in the data folders and in the log of worker calls. A test either builds the whole
 * window with CreateNativeWindow and ends it with Close, or calls one method such as
 * SetDataFolders, AutoDeleteOldDictations or PruneHotKeys on a dialog whose window is never
 * created. The registry, StoreSettings, the two queues and the main run loop are shared by the
 * whole process, so a test writes the values it depends on before it makes the call under test.
 * Clock, free disk space and alert answers are scripted, which lets limits be checked exactly on
 * both sides.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_folders.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/load_queue.h"
#include "dictation/queue/speech_queue.h"
#include "dictation/record/store_settings.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/keys/key.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "platform/appkit/application.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/recording_workers_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/welcome_dictation_for_testing.h"

namespace {

using tarvel::test::FolderEntries;
using tarvel::test::ReadFileBytes;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

std::string UserSetting(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(section, name, "<none>", value);
  return value;
}

// A failed lookup marks the test as failed but still returns, because ASSERT cannot be used in a
// function that returns a value. The zeroed buffer keeps the result a valid string.
std::string AppSupportPath() {
  char path[kPathSize] = {};
  EXPECT_TRUE(GetAppSupportFolder(path));
  return path;
}

// Folder listings come in no set order. Sorting lets a test compare the whole listing with a
// literal list, which also catches unexpected extra entries.
std::vector<std::string> SortedEntries(const std::string& folder) {
  std::vector<std::string> names = FolderEntries(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// The mask drops the file type and keeps the permission bits. A path that cannot be examined gives
// -1, which equals no real mode, so a missing folder fails a comparison with 0700.
int ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// A main window that records the hot keys it is told were released and its timers.
class RecordingSetUpDialog : public MainDialog {
 public:
  // Both overrides only record and do not call MainDialog's own handling, so a release or a timer
  // tick has no further effect in tests that use this class.
  void Released(uint32_t id) override { released.push_back(id); }
  void OnTimer(int32_t id) override { timers.push_back(id); }
  std::vector<uint32_t> released;
  std::vector<int32_t> timers;
};

class MainDialogSetUpTest : public ::testing::Test {
 protected:
  // Runs tasks still pending on the shared run loop now, so they cannot spill into the next test.
  // The fixture's members still exist at this point, as they are destroyed only after TearDown.
  void TearDown() override {
    appkit::ScriptedAnswers::Get().Clear();
    runloop::Main().RunUntilIdle();
  }

  // The framework builds a new fixture for each test, so these two are in place before the test
  // body starts and outlive every dialog local to it.
  tarvel::test::RecordingMainWindowShell shell_;
  tarvel::test::RecordingWorkers workers_;
};

TEST_F(MainDialogSetUpTest, FirstStartMakesPrivateFoldersCopiesTheWelcomeDictationAndMarksTheExit) {
  const std::string shared = tarvel::test::MakeSharedWelcomeDictation();
  ASSERT_FALSE(shared.empty());
  const std::string prefix = TempPath("prefix");
  // The template is found relative to the program's location: bin/tarvel and share/tarvel lie
  // under the same prefix. Only the share branch is created here, so the executable itself need
  // not exist.
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  const std::string resource = prefix + "/share/tarvel/install/status";
  ASSERT_EQ(0, system(("mkdir -p '" + resource + "'").c_str()));
  WriteFileText(resource + "/Template.doc", "word template");

  auto dialog = std::make_unique<MainDialog>();
  dialog->CreateNativeWindow();
  ASSERT_EQ(MainDialogState::kInitialised, dialog->State());
  const std::string root = AppSupportPath();
  EXPECT_EQ(root, UserSetting("Settings", "DataFolderCurrent"));
  EXPECT_EQ(root, UserSetting("Settings", "DataFolderPrevious"));
  for (const char* name : {"Current", "Done", "Status"})
    EXPECT_EQ(0700, ModeOf(root + "/" + name)) << name;
  EXPECT_EQ(root + "/Current", std::string(StoreSettings::Instance().currentFolder));
  EXPECT_EQ(root + "/Done", std::string(StoreSettings::Instance().oldFolder));
  for (const char* name : {"Welcome.wav", "Welcome.dat"}) {
    const std::vector<uint8_t> copied = ReadFileBytes(root + "/Current/" + name);
    // Checked first because two empty reads would compare equal below and hide a copy that never
    // happened.
    EXPECT_FALSE(copied.empty()) << name;
    EXPECT_EQ(ReadFileBytes(shared + "/" + name), copied) << name;
  }
  EXPECT_EQ("1", UserSetting("Settings", "UseWordProc"));
  // The word processor list is counted from zero: one entry, default index 0, stored under Word0.
  EXPECT_EQ("1", UserSetting("Settings", "WordCount"));
  EXPECT_EQ("0", UserSetting("Settings", "WordDefault"));
  EXPECT_EQ(root + "/Status/Template.doc", UserSetting("Settings", "Word0"));
  EXPECT_EQ("word template", tarvel::test::ReadFileText(root + "/Status/Template.doc"));
  EXPECT_EQ("1", UserSetting("Settings", "FirstRun"));
  // The mark is "0" for as long as the window runs and turns to "1" only on Close. A run that ends
  // without Close therefore leaves "0", the value that makes the next set-up empty the queues.
  EXPECT_EQ("0", UserSetting("Settings", "CleanExit")) << "while running";
  EXPECT_EQ(-6, dialog->levelMeter.Threshold());
  EXPECT_NE(nullptr, dialog->levelMeter.DrawingView());
  // The player's stop takes the level off the meter.
  LDBDisplayHorizontal::Levels loud;
  loud.count = 2;
  loud.levels[0] = -3;
  loud.levels[1] = -10;
  dialog->OnLevels(&loud, 0);
  EXPECT_EQ(-3, dialog->levelMeter.GetLevels().levels[0]);
  dialog->OnStopped(0);
  // The count stays at 2: the stop lowers each level to -127 instead of removing the levels.
  EXPECT_EQ(2, dialog->levelMeter.GetLevels().count);
  EXPECT_EQ(-127, dialog->levelMeter.GetLevels().levels[0]);
  EXPECT_EQ(-127, dialog->levelMeter.GetLevels().levels[1]);

  dialog->Close();
  EXPECT_EQ("1", UserSetting("Settings", "CleanExit")) << "after close";
}

TEST_F(MainDialogSetUpTest, EitherPlacementVariantLeavesExactlyOneSpeechToTextButton) {
  struct Case {
    const char* decision;
    int visible;
  };
  const Case cases[] = {{"TARVELAltspeechtotextplacementon", 1135},
                        {"TARVELAltspeechtotextplacementoff", 1134}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decision);
    // Stored before the window is created, so set-up finds the placement already decided and does
    // not depend on a choice of its own.
    SettingsRegistry::SetUserString("Software", "SVar", c.decision);
    auto dialog = std::make_unique<MainDialog>();
    dialog->CreateNativeWindow();
    ASSERT_NE(nullptr, dialog->largeToolbar.impl);
    std::vector<int> shown;
    // Asks about all six commands and collects the visible ones. Comparing with a one-element list
    // then proves both that the expected button shows and that the other five are hidden; the
    // first case must give exactly {1135}.
    for (int command : {1133, 1138, 1135, 1118, 1137, 1134})
      if (dialog->largeToolbar.impl->isItemVisible(command))
        shown.push_back(command);
    EXPECT_EQ(std::vector<int>{c.visible}, shown);
    dialog->Close();
  }
}

// Another process that lays out a main window of its own (the program's tests measure where its
// buttons lie that way) must find the toolbar's split tests decided once the window is set up.
TEST_F(MainDialogSetUpTest, SetUpDecidesEverySplitTestThatLaysOutTheLargeToolbar) {
  // A value that is merely present is not enough: the second to fourth rows are not empty and
  // still count as undecided.
  const struct {
    const char* stored;
    bool decided;
  } cases[] = {
      {"", false},
      {"CigjP4vc", false},
      {"CigjTARVELAltspeechtotextplacementoff", false},
      {"P4voTARVELAltspeechtotextplacementon", false},
      {"CigvP4voTARVELAltspeechtotextplacementon", true},
  };
  for (const auto& c : cases) {
    SettingsRegistry::SetUserString("Software", "SVar", c.stored);
    EXPECT_EQ(c.decided, LargeToolbarSplitTestsDecided()) << c.stored;
  }
  // The loop leaves a decided value behind. Without removing it, the last check would pass even if
  // set-up decided nothing.
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Software", "SVar");
  ASSERT_FALSE(LargeToolbarSplitTestsDecided());
  auto dialog = std::make_unique<MainDialog>();
  dialog->CreateNativeWindow();
  EXPECT_TRUE(LargeToolbarSplitTestsDecided());
  dialog->Close();
}

// The intake starts after the clear too: what its first pass queues is never cleared away.
TEST_F(MainDialogSetUpTest, AfterAnUncleanExitBothQueuesAreEmptyWhenTheWorkersStart) {
  struct Case {
    const char* cleanExit;
    size_t jobsLeft;
  };
  const std::string root = AppSupportPath();
  for (const Case& c : {Case{"0", 0}, Case{"1", 1}}) {
    SCOPED_TRACE(c.cleanExit);
    SettingsRegistry::SetUserString("Settings", "CleanExit", c.cleanExit);
    // The queues keep their jobs in folders below this root, so it must be set before the Add
    // calls; the dialog that would set it does not exist yet.
    std::snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", root.c_str());
    LoadJob load;
    std::snprintf(load.filePath, sizeof load.filePath, "%s", TempPath("missing.wav").c_str());
    LoadQueue::Instance().Add(load);
    SpeechJob speech;
    SpeechQueue::Instance().Add(speech);
    // 99 is neither of the expected counts, so a hook that is never called makes the test fail
    // instead of passing by chance.
    size_t loadJobs = 99, speechJobs = 99, loadJobsAtIntake = 99;
    // The hooks run inside CreateNativeWindow, at the moment each worker is made, which is the
    // only time the queues can be seen before work starts. They capture locals by reference and so
    // are valid only during this pass of the loop.
    workers_.onIntakeThreadMade = [&] {
      loadJobsAtIntake = FolderEntries(root + "/QueueLoad").size();
    };
    // The status thread is made after the intake, so emptying the queues here cannot disturb the
    // count taken in the intake hook.
    workers_.onStatusThreadMade = [&] {
      loadJobs = FolderEntries(root + "/QueueLoad").size();
      speechJobs = FolderEntries(root + "/QueueSpeechToText").size();
      // The workers must not take the jobs of the clean case either.
      LoadQueue::Instance().RemoveAllJobs();
      SpeechQueue::Instance().RemoveAllJobs();
    };
    auto dialog = std::make_unique<MainDialog>();
    dialog->CreateNativeWindow();
    EXPECT_EQ(c.jobsLeft, loadJobs);
    EXPECT_EQ(c.jobsLeft, speechJobs);
    EXPECT_EQ(c.jobsLeft, loadJobsAtIntake);
    dialog->Close();
  }
}

TEST_F(MainDialogSetUpTest, CloseStopsEveryWorkerBeforeDeletingAnyAndSavesTheSpeed) {
  // 400 lies above the limit. Set-up clamps the speed to kMaximumSpeed, and Close writes the
  // clamped value back, so the registry ends with "300".
  SettingsRegistry::SetUserString("MainWindow", "PlayBackSpeed", "400");
  // With the virtual clock, time moves only when the test advances it. It is installed before the
  // dialog so that the dialog's timers run on it, and it is restored after the dialog is gone.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  auto dialog = std::make_unique<RecordingSetUpDialog>();
  dialog->CreateNativeWindow();
  EXPECT_EQ(MainDialog::kMaximumSpeed, dialog->speed) << "clamped";
  // Once ready: the list's first refresh at once; no hot-key polling while no hot key is held.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{1}, dialog->timers);
  // 250 ms is the full period of the hot-key check, so a check wrongly started with no key held
  // would show up here as timer 4.
  runloop::Main().AdvanceClockForTesting(250);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{1}, dialog->timers);
  const std::vector<std::string> setUp{"controllers load",        "controllers status 3",
                                       "controllers notify 2000", "intake made",
                                       "intake notify set",       "status made"};
  EXPECT_EQ(setUp, workers_.log);
  EXPECT_NE(nullptr, IntakeThreadInstance());

  workers_.log.clear();
  dialog->Close();
  // Both stop requests go out before either wait, so the two threads can wind down at the same
  // time. Neither is deleted until both waits are over, and the controllers are detached last.
  const std::vector<std::string> close{
      "intake notify cleared", "intake stop",    "status stop",    "intake wait",
      "status wait",           "intake deleted", "status deleted", "controllers detach"};
  EXPECT_EQ(close, workers_.log);
  EXPECT_EQ(nullptr, IntakeThreadInstance());
  EXPECT_EQ(nullptr, StatusThreadInstance());
  EXPECT_FALSE(LoadQueue::Instance().IsStarted());
  EXPECT_FALSE(SpeechQueue::Instance().IsStarted());
  EXPECT_EQ("300", UserSetting("MainWindow", "PlayBackSpeed"));
  // The dialog object is still alive after Close, so a timer left running would be recorded here.
  runloop::Main().AdvanceClockForTesting(1000);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{1}, dialog->timers) << "no timer after close";
}

// A transfer thread that does not end within the close's limit is left behind, and deleted (not
// lost) once it has ended; the close does not wait for it again.
TEST_F(MainDialogSetUpTest, CloseLeavesBehindAnUnendedTransferThreadAndDeletesItOnceEnded) {
  // The first wait for the intake reports that it has not ended and the next one succeeds. That is
  // why "intake wait" appears twice in the log, with the status thread deleted in between.
  workers_.intakeUnendedWaits = 1;
  auto dialog = std::make_unique<RecordingSetUpDialog>();
  dialog->CreateNativeWindow();
  workers_.log.clear();
  dialog->Close();
  const std::vector<std::string> close{
      "intake notify cleared", "intake stop", "status stop",    "intake wait",       "status wait",
      "status deleted",        "intake wait", "intake deleted", "controllers detach"};
  EXPECT_EQ(close, workers_.log);
  EXPECT_EQ(nullptr, IntakeThreadInstance());
}

TEST_F(MainDialogSetUpTest, ChangedDataRootDeletesOnlyThePreviousQueuesAndAnUnusableOneFallsBack) {
  const std::string previous = TempPath("previous");
  // The empty name comes first because mkdir makes one level at a time: the root must exist before
  // its subfolders.
  for (const char* folder : {"", "/QueueLoad", "/QueueSpeechToText", "/Current", "/Done"})
    ASSERT_EQ(0, mkdir((previous + folder).c_str(), 0700));
  for (const char* file : {"/QueueLoad/job", "/QueueSpeechToText/job", "/tload.dat",
                           "/Current/00000001.dat", "/notes.txt"})
    WriteFileText(previous + file, "x");
  const std::string moved = TempPath("moved/root");
  SettingsRegistry::SetUserString("Settings", "DataFolderPrevious", previous.c_str());
  SettingsRegistry::SetUserString("Settings", "DataFolderCurrent", moved.c_str());

  MainDialog dialog;
  StoreSettings folders;
  EXPECT_TRUE(dialog.SetDataFolders(folders, false));
  // The two queue folders and tload.dat are gone. The dictation folders, with the record in
  // Current, and the unrelated notes.txt stay, because a move of the root must not cost the user
  // any dictations.
  EXPECT_EQ((std::vector<std::string>{"Current", "Done", "notes.txt"}), SortedEntries(previous));
  EXPECT_EQ(std::vector<std::string>{"00000001.dat"}, FolderEntries(previous + "/Current"));
  // The previous root catches up with the current one, so the same move is not handled again at a
  // later start.
  EXPECT_EQ(moved, UserSetting("Settings", "DataFolderPrevious"));
  EXPECT_EQ((std::vector<std::string>{"Current", "Done", "Status"}), SortedEntries(moved));
  EXPECT_EQ(moved + "/Status", std::string(folders.otherFolder));
  EXPECT_EQ("<none>", UserSetting("Settings", "UseWordProc")) << "not the first run";

  // A root below a plain file can never be made: the application-support folder is used.
  WriteFileText(TempPath("plain"), "x");
  SettingsRegistry::SetUserString("Settings", "DataFolderCurrent", TempPath("plain/root").c_str());
  // False reports that the configured root was not used, yet the folders are still filled in. The
  // fallback also replaces the setting, so registry and StoreSettings agree.
  EXPECT_FALSE(dialog.SetDataFolders(folders, false));
  EXPECT_EQ(AppSupportPath(), std::string(folders.dataRoot));
  EXPECT_EQ(AppSupportPath(), UserSetting("Settings", "DataFolderCurrent"));
}

// A fixed present makes the ages of the files exact to the second.
constexpr time_t kAgeRuleNow = 1'800'000'000;

TEST_F(MainDialogSetUpTest, AgeRuleDeletesAFinishedDictationOnlyWhenItsSoundIsOlderThanTheDays) {
  ScopedRestore clock = SetWallClockForTesting([] { return kAgeRuleNow; });
  const std::string done = TempPath("done");
  ASSERT_EQ(0, mkdir(done.c_str(), 0700));
  std::snprintf(StoreSettings::Instance().oldFolder, kPathSize, "%s", done.c_str());
  SettingsRegistry::SetUserString("Settings", "deletedays", "30");
  struct Record {
    const char* name;
    time_t age;  // of the sound; 0: no sound
    bool kept;
  };
  // The limit is 30 * 86400 = 2,592,000 seconds and is strict: a sound of exactly that age is
  // kept, one second more deletes the dictation. Without a sound there is no age to judge, so
  // record 00000003 stays.
  const time_t days30 = 30 * 86400;
  const Record records[] = {{"00000001", days30 + 1, false},
                            {"00000002", days30, true},
                            {"00000003", 0, true},
                            {"00000004", 3 * days30, false}};
  for (const Record& r : records) {
    const std::string base = done + "/" + r.name;
    WriteFileText(base + ".dat", "[file]\nname=old\n");
    WriteFileText(base + ".txt", "notes");
    if (r.age == 0)
      continue;
    WriteFileText(base + ".wav", "RIFF");
    // Sets access and modification time alike. This has to follow the write, which would otherwise
    // reset the time to the real present.
    const timeval times[2] = {{kAgeRuleNow - r.age, 0}, {kAgeRuleNow - r.age, 0}};
    ASSERT_EQ(0, utimes((base + ".wav").c_str(), times));
  }

  MainDialog dialog;
  dialog.AutoDeleteOldDictations();
  for (const Record& r : records) {
    const std::string base = done + "/" + r.name;
    EXPECT_EQ(r.kept, tarvel::test::ReadFileText(base + ".dat") != "<missing>") << r.name;
    EXPECT_EQ(r.kept, tarvel::test::ReadFileText(base + ".txt") != "<missing>") << r.name;
  }
}

// 299 * 1,048,576 = 313,524,224 bytes, one MiB under the warning limit that the test sets; the
// path is ignored.
uint64_t FreeMiB299(const char*) {
  return uint64_t{299} << 20;
}
uint64_t FreeMiB300(const char*) {
  return uint64_t{300} << 20;
}

TEST_F(MainDialogSetUpTest, LowFreeSpaceOffersAutoDeleteOnceEver) {
  appkit::ScriptedAnswers& answers = appkit::ScriptedAnswers::Get();
  SettingsRegistry::SetUserString("Settings", "WarningMB", "300");
  MainDialog dialog;
  {
    ScopedRestore space = SetFreeDiskSpaceForTesting(&FreeMiB300);
    dialog.AutoDeleteOldDictations();
    EXPECT_TRUE(answers.Alerts().empty()) << "300 MiB is not below 300";
  }
  ScopedRestore space = SetFreeDiskSpaceForTesting(&FreeMiB299);
  // Answers are queued before the call because the alert is answered while the call runs. The
  // number is the button's position from zero: 0 is "Set Auto-Delete", 1 is "Cancel".
  answers.QueueAlertAnswer(appkit::AlertAnswer{1, std::nullopt, nullptr});  // "Cancel"
  dialog.AutoDeleteOldDictations();
  ASSERT_EQ(1u, answers.Alerts().size());
  const appkit::AlertRecord& asked = answers.Alerts().back();
  EXPECT_EQ("Auto-Delete Old Files", asked.messageText);
  EXPECT_EQ(
      "Your hard drive space is low. Do you want to set Tarvel to auto-delete 'done' files more "
      "than 30 days old?",
      asked.informativeText);
  EXPECT_EQ((std::vector<std::string>{"Set Auto-Delete", "Cancel"}), asked.buttons);
  // The prompt is marked as shown even after Cancel, and that mark, not the answer, holds back the
  // next offer. deletedays stays unset, so declining turns no deletion on.
  EXPECT_EQ("1", UserSetting("Settings", "AutoDeletePrompt"));
  EXPECT_EQ("<none>", UserSetting("Settings", "deletedays"));
  dialog.AutoDeleteOldDictations();
  EXPECT_EQ(1u, answers.Alerts().size()) << "asked once, ever";

  // Accepting sets 30 days.
  SettingsRegistry::SetUserString("Settings", "AutoDeletePrompt", "0");
  answers.QueueAlertAnswer(appkit::AlertAnswer{0, std::nullopt, nullptr});
  dialog.AutoDeleteOldDictations();
  EXPECT_EQ("30", UserSetting("Settings", "deletedays"));
}

TEST_F(MainDialogSetUpTest, HotKeyPollingReleasesOnlyTheKeysNoLongerDown) {
  // The modifiers held now (earlier key events may have left some) belong to both hot keys.
  const uint32_t held =
      KeyBitsFromEventFlags(appkit::Application::Shared().CurrentModifierFlags(), nullptr);
  // Section 1 is left out on purpose. Ids number the entries that exist, not the sections, so
  // Hotkey/2 gets id 1; taking the id for the section number would look up the wrong key.
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "3");
  SettingsRegistry::SetUserString("Hotkey/0", "Key", std::to_string('A' | held).c_str());
  SettingsRegistry::SetUserString("Hotkey/2", "Key", std::to_string('B' | held).c_str());
  CurrentKey().code = 'A';  // the last key typed; entry 2 (the second, id 1) is up
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  RecordingSetUpDialog dialog;
  for (uint32_t id : {1u, 0u}) {
    // Each node is put at the front, so adding 1 and then 0 gives the list 0, 1. The key to
    // release is thus at the tail and the one that stays at the head. This pointer hides the outer
    // variable of the same name, whose modifier bits are already stored.
    auto* held = new HotKeyIDList;
    held->id = id;
    held->next = dialog.heldHotKeys;
    dialog.heldHotKeys = held;
  }
  dialog.PruneHotKeys();
  EXPECT_EQ(std::vector<uint32_t>{1}, dialog.released);
  ASSERT_NE(nullptr, dialog.heldHotKeys);
  EXPECT_EQ(0u, dialog.heldHotKeys->id);
  EXPECT_EQ(nullptr, dialog.heldHotKeys->next);
  // No key matches any more, so the next prune treats the remaining hot key as up.
  CurrentKey().code = 0;
  // The check repeats four times a second while a hot key is held...
  runloop::Main().AdvanceClockForTesting(249);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(dialog.timers.empty());
  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{4}, dialog.timers);
  // ...and stops once none is, so an idle program is not woken.
  dialog.PruneHotKeys();
  // The recorded tick pruned nothing, since OnTimer is overridden; id 0 is released by the direct
  // call, which also empties the list.
  EXPECT_EQ((std::vector<uint32_t>{1, 0}), dialog.released);
  EXPECT_EQ(nullptr, dialog.heldHotKeys);
  // Four periods pass without another tick, which shows that the timer was not set again.
  runloop::Main().AdvanceClockForTesting(1000);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{4}, dialog.timers);
}

}  // namespace
