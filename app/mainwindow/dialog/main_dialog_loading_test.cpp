/*
 * Drives the main dialog's load commands, file filter, folder walk, CD command and incoming-source
 * check, with scripted file panels, progress host and disc hardware in place of real ones. The
 * fixture stops the load worker, so jobs that a command adds stay in the shared LoadQueue until
 * the test takes them out and compares their names. With nothing being loaded, a wait for files
 * ends only through the progress session's onSleep hook or its cancelled flag. Answers and hooks
 * must be in place before the command is called, because its dialogs and its wait run inside that
 * call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/choice_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/disc/disc_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// Replaces the dialog's timer handling with a record of the ids, so a test can count how often a
// timer fired without its usual effect taking place.
class TimerRecordingDialog : public MainDialog {
 public:
  void OnTimer(int32_t id) override { timers.push_back(id); }
  std::vector<int> timers;
};

// Kept outside the fixture because the posted callback captures nothing; SetUp resets both for
// each test.
int g_voxDialogRuns = 0;
bool g_voxDialogAnswer = true;

// Answers the VOX format dialog once its modal run has begun (the file panel's run comes first):
// checks that it shows the stored VOX settings and presses OK or Cancel as the test chose.
void AnswerVoxOptionsDialog() {
  // Polls every 10 ms: while no modal window with a known content view is up, the callback posts
  // itself again. After pressing a button it stops, so each call answers one dialog only, and a
  // second VOX dialog in the same command would stay unanswered.
  runloop::Main().PostDelayed(10, [] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    LMacWindow* window = modal ? WindowOfView(modal->ContentView()) : nullptr;
    if (!window) {
      AnswerVoxOptionsDialog();
      return;
    }
    ++g_voxDialogRuns;
    EXPECT_EQ(modal->Title(), "Vox Encoder Options");
    char rate[260];
    ComboGetText(window, 103, rate);
    EXPECT_STREQ(rate, "8000 Hz");
    SendCommandToWindow(window, g_voxDialogAnswer ? kCommandOk : kCommandCancel);
  });
}

class MainDialogLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", TempHome().c_str());
    StoreSettings::Instance().BuildFileTypes();
    appkit::ScriptedAnswers::Get().Clear();
    dialog.CreateNativeWindow();
    // Work posted while the window was created has to run before the worker is stopped and the
    // timers are cleared; otherwise it could still arrive in the middle of a test.
    runloop::Main().RunUntilIdle();
    // The set-up started the load worker; here the queued jobs stay in the queue.
    LoadQueue::Instance().StopAndWait();
    // From here on the list holds only timers that the test itself caused.
    dialog.timers.clear();
    host.Install();
    g_voxDialogRuns = 0;
    g_voxDialogAnswer = true;
  }
  void TearDown() override {
    // The host is a fixture member and is destroyed after TearDown, so the progress task must stop
    // pointing to it first.
    LProgressTask::SetHost(nullptr);
    LoadQueue::Instance().StopAndWait();
    appkit::ScriptedAnswers::Get().Clear();
  }

  // The queued jobs' file names, sorted, taken out of the queue; " (delete)" marks a job that
  // deletes its file after loading.
  static std::vector<std::string> TakeQueuedNames() {
    std::vector<std::string> names;
    LoadJob job;
    // Call this only while the worker is stopped, since a running one would take jobs from the
    // same queue. The loop empties the queue, so a second call returns only what was added in
    // between.
    while (LoadQueue::Instance().PopNext(job)) {
      EXPECT_TRUE(job.manualLoad);
      const std::string path = job.filePath;
      // With no slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
      names.push_back(path.substr(path.rfind('/') + 1) + (job.deleteAfterLoad ? " (delete)" : ""));
    }
    std::sort(names.begin(), names.end());  // the queue keeps no order of its own
    return names;
  }
  static std::string MakeFile(const std::string& relative) {
    std::string path = TempPath(relative);
    WriteText(path, "x");
    return path;
  }
  static void AnswerLoadPanel(std::vector<std::string> paths) {
    appkit::FilePanelAnswer answer;
    answer.ok = true;
    answer.paths = std::move(paths);
    appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(std::move(answer));
  }
  static std::vector<std::string> AlertTexts() {
    std::vector<std::string> texts;
    for (const appkit::AlertRecord& alert : appkit::ScriptedAnswers::Get().Alerts())
      texts.push_back(alert.messageText + "|" + alert.informativeText);
    return texts;
  }

  // Members are built in this order and destroyed in reverse, so the store folders exist before
  // the dialog and outlive it.
  StoreFoldersForTesting folders;
  RecordingMainWindowShell shell;
  TimerRecordingDialog dialog;
  CallerProgressHost host;
};

TEST_F(MainDialogLoadingTest, FilterListsEveryTypeUnderSupportedFiles) {
  std::string filter;
  MainDialog::BuildLoadFileFilter(StoreSettings::Instance().fileTypes, filter);
  ASSERT_EQ(filter.compare(0, 20, std::string("Supported Files\0*.264;", 20)), 0);
  ASSERT_GE(filter.size(), 3u);
  EXPECT_EQ(filter.substr(filter.size() - 2), std::string("\0\0", 2));
  // Cuts off the 15-character label with its NUL (16) and the two closing NULs, 18 characters in
  // all. What remains must be one unbroken pattern list.
  const std::string patterns = filter.substr(16, filter.size() - 18);
  EXPECT_EQ(patterns.find('\0'), std::string::npos);
  EXPECT_NE(patterns.find(";*.mp3;"), std::string::npos);
  // A pattern that occurs twice among the file types is listed twice; duplicates are not merged.
  EXPECT_NE(patterns.find(";*.ram;*.ram;"), std::string::npos);
  EXPECT_EQ(patterns.find("*.mid;"), std::string::npos);
}

TEST_F(MainDialogLoadingTest, LoadAsksVoxOptionsOnceAndACancelQueuesNoneOfTheRest) {
  // Three VOX files, one with its extension in capitals, show that the options are asked once per
  // selection; a.wav before them and e.mp3 after them show what a cancel keeps and drops.
  const std::vector<std::string> chosen = {MakeFile("a.wav"), MakeFile("b.vox"), MakeFile("c.VOX"),
                                           MakeFile("d.vox"), MakeFile("e.mp3")};
  SettingsRegistry::SetUserString("Settings", "LoadFolder", TempHome().c_str());
  AnswerLoadPanel(chosen);
  // Stands in for the stopped worker: the first sleep reports every queued file as loaded, which
  // lets the wait finish.
  host.session.onSleep = [&] { dialog.filesLoaded = dialog.filesQueued; };
  AnswerVoxOptionsDialog();
  dialog.LoadFilesCommand(true);
  const auto& panels = appkit::ScriptedAnswers::Get().FilePanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].title, "Load Dictation File(s)");
  EXPECT_TRUE(panels[0].allowsMultipleSelection);
  EXPECT_EQ(panels[0].directory, TempHome());
  EXPECT_EQ(g_voxDialogRuns, 1);
  EXPECT_EQ(dialog.filesQueued, 5);
  EXPECT_EQ(TakeQueuedNames(),
            (std::vector<std::string>{"a.wav (delete)", "b.vox (delete)", "c.VOX (delete)",
                                      "d.vox (delete)", "e.mp3 (delete)"}));
  EXPECT_EQ(host.titles, std::vector<std::string>{"Loading Files"});

  // Cancelling the options keeps what was queued before them and queues nothing after.
  g_voxDialogAnswer = false;
  g_voxDialogRuns = 0;
  AnswerLoadPanel(chosen);
  // Starts at a value no count can have, so the check proves that the call wrote its result.
  int queued = -1;
  AnswerVoxOptionsDialog();
  dialog.ChooseFilesToLoad(dialog.GetView(), false, &queued);
  EXPECT_EQ(g_voxDialogRuns, 1);
  // Only a.wav came before the first VOX file; e.mp3 needs no options but is dropped with the
  // rest.
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(TakeQueuedNames(), std::vector<std::string>{"a.wav"});

  // A cancelled panel queues nothing and keeps the folder.
  SettingsRegistry::SetUserString("Settings", "LoadFolder", "/nowhere");
  // No panel answer is queued this time, which counts as a cancel. The count still holds 1 from
  // the last call, so the 0 must be written anew.
  dialog.ChooseFilesToLoad(dialog.GetView(), false, &queued);
  EXPECT_EQ(queued, 0);
  char folder[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", "LoadFolder", "", folder);
  EXPECT_STREQ(folder, "/nowhere");
}

TEST_F(MainDialogLoadingTest, TwoFilesWaitInLoadingFilesAndOneDoesNot) {
  AnswerLoadPanel({MakeFile("one.wav")});
  dialog.LoadFilesCommand(false);
  EXPECT_EQ(host.titles, std::vector<std::string>{});

  // Each sleep stands for one pass of the wait; the worker's message 20 comes after the first.
  int passes = 0;
  host.session.onSleep = [&] {
    // Passes 1 and 3 change nothing, pass 2 raises the loaded count to 1 and pass 4 to 2. The log
    // therefore shows two sleeps, then 1 / 2 = 0.5 with its text, then two more sleeps and the
    // end. Progress is logged only when the count changes, and one.wav from the earlier command is
    // not counted.
    if (++passes == 2 || passes == 4)
      ++dialog.filesLoaded;
  };
  AnswerLoadPanel({MakeFile("two.wav"), MakeFile("three.mp3")});
  dialog.LoadFilesCommand(false);
  EXPECT_EQ(host.titles, std::vector<std::string>{"Loading Files"});
  EXPECT_EQ(host.session.log,
            "status0:Loading Files...;sleep:100;sleep:100;progress:0.5;status0:1 of 2 Loaded;"
            "sleep:100;sleep:100;");
  // A wait that runs to its end leaves the worker as it was; the next test shows the cancelled
  // case, where the worker is started and timer 12 fires once.
  EXPECT_FALSE(LoadQueue::Instance().IsStarted());
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::count(dialog.timers.begin(), dialog.timers.end(), 12), 0);
}

TEST_F(MainDialogLoadingTest, ACancelledWaitDropsTheManualJobsAndRestartsTheWorker) {
  host.session.cancelled = true;
  AnswerLoadPanel({MakeFile("two.wav"), MakeFile("three.mp3")});
  dialog.LoadFilesCommand(false);
  EXPECT_EQ(host.titles, std::vector<std::string>{"Loading Files"});
  // The fixture had stopped the worker, so only the cancelled command can have started it.
  EXPECT_TRUE(LoadQueue::Instance().IsStarted());
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::count(dialog.timers.begin(), dialog.timers.end(), 12), 1);
  // Stops the worker again before the queue is read, so that the two do not compete for jobs.
  LoadQueue::Instance().StopAndWait();
  EXPECT_EQ(TakeQueuedNames(), std::vector<std::string>{});
}

TEST_F(MainDialogLoadingTest, LoadingWaitEndsWhenNoFileIsExpectedAnyMore) {
  dialog.filesQueued = 2;
  dialog.filesLoaded = 0;
  host.session.onSleep = [&] { dialog.filesQueued = 0; };  // message 34 twice
  EXPECT_FALSE(dialog.WaitForLoadingFiles());
  // After one sleep, none loaded matches none expected and the wait ends. No progress entry may
  // follow, as its share would be 0 of 0.
  EXPECT_EQ(host.session.log, "status0:Loading Files...;sleep:100;");
}

TEST_F(MainDialogLoadingTest, FolderQueuesSupportedFilesAndSkipsHiddenOnes) {
  const std::string root = TempPath("drop");
  // Parents come before their subfolders, because mkdir creates one level at a time.
  for (const char* folder : {"drop", "drop/__MACOSX", "drop/sub"})
    mkdir(TempPath(folder).c_str(), 0700);
  for (const char* file :
       {"drop/a.wav", "drop/.x.wav", "drop/__MACOSX/c.wav", "drop/a.sta", "drop/sub/b.mp3"})
    MakeFile(file);
  // A link back up the tree is entered once.
  ASSERT_EQ(symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);
  dialog.QueueFolderFiles(root.c_str());
  EXPECT_EQ(TakeQueuedNames(), (std::vector<std::string>{"a.wav", "b.mp3"}));
  // Inside a folder a.sta is passed over silently, whereas a.xyz, named directly further down,
  // brings up a message.
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
  EXPECT_EQ(dialog.filesQueued, 2);

  // An unsupported file is reported; a file path queues that file only.
  MakeFile("drop/a.xyz");
  dialog.QueueFolderFiles(TempPath("drop/a.xyz").c_str());
  dialog.QueueFolderFiles(TempPath("drop/sub/b.mp3").c_str());
  EXPECT_EQ(TakeQueuedNames(), std::vector<std::string>{"b.mp3"});
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{
                              "Tarvel Transcription|This .xyz file is not supported by Tarvel."});
}

TEST_F(MainDialogLoadingTest, FolderWalkStopsAtFiftyLevels) {
  std::string deep = TempPath("d");
  mkdir(deep.c_str(), 0700);
  // The starting folder is level 0 and each round adds one level. Only the last two levels hold a
  // file, so the result pins the limit exactly: level 50 is still read, level 51 is not.
  for (int level = 1; level <= 51; ++level) {
    deep += "/d";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    if (level == 50 || level == 51)
      WriteText(deep + "/level" + std::to_string(level) + ".wav", "x");
  }
  dialog.QueueFolderFiles(TempPath("d").c_str());
  EXPECT_EQ(TakeQueuedNames(), std::vector<std::string>{"level50.wav"});
}

TEST_F(MainDialogLoadingTest, CdCommandRunsTheTrackDialog) {
  // A machine without drives: the dialog says so and closes without queueing anything.
  disc::VirtualDiscHardware noDrives;
  disc::InstallDiscHardwareForTesting(&noDrives);
  dialog.OnCommand(1022, 0);
  // Taken out before the first ASSERT, which may leave the test early; the installed pointer would
  // otherwise outlive the local object.
  disc::InstallDiscHardwareForTesting(nullptr);
  const std::vector<std::string> alerts = AlertTexts();
  ASSERT_EQ(alerts.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the message is free to vary.
  EXPECT_EQ(alerts[0].rfind("Tarvel|No CD-ROM drives have been detected.", 0), 0u) << alerts[0];
  EXPECT_EQ(TakeQueuedNames(), std::vector<std::string>{});
}

TEST_F(MainDialogLoadingTest, IncomingSourceNeedsAReceiveMethodWhateverItsLoadMode) {
  // A null type or load mode means that the value is deleted, not empty. With a count of 1 only
  // type 3 is refused; a missing type is accepted, as are load modes 0, -1 and none.
  const struct {
    const char* count;
    const char* type;
    const char* loadMode;
    bool has;
  } cases[] = {{"0", "0", "1", false},   {"1", "2", "0", true},     {"1", "3", "0", false},
               {"1", "0", "-1", true},   {"1", nullptr, "0", true}, {"", "0", "0", false},
               {"1", "0", nullptr, true}};
  // Settings last from one round to the next, so each round writes or deletes all three values; a
  // skipped one would carry over the previous case.
  for (const auto& c : cases) {
    SettingsRegistry::SetUserString("Incoming", "Count", c.count);
    if (c.loadMode)
      SettingsRegistry::SetUserString("Incoming0", "LoadMode", c.loadMode);
    else
      SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Incoming0", "LoadMode");
    if (c.type)
      SettingsRegistry::SetUserString("Incoming0", "Type", c.type);
    else
      SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Incoming0", "Type");
    EXPECT_EQ(MainDialog::HasIncomingSource(), c.has)
        << c.count << " " << (c.loadMode ? c.loadMode : "-");
  }
  // The first source that qualifies decides, whatever comes before it.
  SettingsRegistry::SetUserString("Incoming", "Count", "2");
  // Sources are numbered from 0, so a count of 2 covers Incoming0 and Incoming1. The first does
  // not qualify, and the search must go on to the second.
  SettingsRegistry::SetUserString("Incoming0", "Type", "5");
  SettingsRegistry::SetUserString("Incoming1", "Type", "1");
  SettingsRegistry::SetUserString("Incoming1", "LoadMode", "2");
  EXPECT_TRUE(MainDialog::HasIncomingSource());
}

}  // namespace
