#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/seams/dock_interfaces.h"
#include "core/settings/settings_registry.h"
#include "core/threads/progress_task.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/toolbar/cocoa_toolbar_item_impl.h"
#include "platform/appkit/button.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/toolbar.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/preference_pages_dialog_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

using namespace tarvel::test;

// The "Loading Files" wait answered at once, so the queued jobs stay in the queue to be read.
class DockLoadingHost : public LProgressTaskHost {
 public:
  int RunModal(LProgressTask* task, LWindow*) override {
    titles.push_back(task->Title());
    return kResultDone;
  }
  bool ShowWindow(LProgressTask*, LWindow*) override { return false; }
  void DetachWindow(LProgressTask*) override {}
  void Cancel(LProgressTask*) override {}
  std::vector<std::string> titles;
};

bool g_dockOptionsConfirmed = true;
int g_dockOptionsRuns = 0;
bool DockOptionsDouble(LWindow*) {
  ++g_dockOptionsRuns;
  return g_dockOptionsConfirmed;
}

// Dock recording windows that note what happens to them in one shared log.
std::vector<std::string> g_dockRecorderLog;
class DockRecorderDouble : public DockAudioRecordDlg {
 public:
  explicit DockRecorderDouble(int number) : number_(number) {}
  ~DockRecorderDouble() override { Note("deleted"); }
  bool OpenModeless(const char* caption, int width, int height) override {
    Note("open " + std::string(caption) + " " + std::to_string(width) + "x" +
         std::to_string(height));
    return true;
  }
  void Close() override { Note("close"); }

 private:
  void Note(const std::string& what) {
    g_dockRecorderLog.push_back(std::to_string(number_) + " " + what);
  }
  int number_;
};
int g_dockRecordersMade = 0;
std::unique_ptr<DockAudioRecordDlg> MakeDockRecorderDouble(LWindow*) {
  return std::make_unique<DockRecorderDouble>(++g_dockRecordersMade);
}

// The intake thread's side of a pass now: a real pipe whose read end the test drains.
class IntakeSyncDouble : public IntakeSyncPort {
 public:
  IntakeSyncDouble() {
    EXPECT_EQ(0, pipe2(fds_, O_NONBLOCK | O_CLOEXEC));
    Install(this);
  }
  ~IntakeSyncDouble() override {
    Install(nullptr);
    close(fds_[0]);
    close(fds_[1]);
  }
  std::atomic<uint8_t>& SyncFlag() override { return flag; }
  int WakePipeWriteEnd() const override { return fds_[1]; }
  // The bytes waiting in the pipe, taken out.
  int TakeBytes() {
    char buffer[16];
    const ssize_t n = read(fds_[0], buffer, sizeof buffer);
    return n < 0 ? 0 : static_cast<int>(n);
  }
  std::atomic<uint8_t> flag{0};

 private:
  int fds_[2] = {-1, -1};
};

std::string DockSetting(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Dock", name, "<none>", value);
  return value;
}

class MainDialogDockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    StoreSettings::Instance().BuildFileTypes();
    DockOptionsDialog::Install(&DockOptionsDouble);
    g_dockOptionsConfirmed = true;
    g_dockOptionsRuns = 0;
    w = std::make_unique<DictationListWindow>(std::make_unique<PreferencePagesDialog>());
    // The set-up started the load worker; here the queued jobs stay in the queue.
    LoadQueue::Instance().StopAndWait();
    // After the set-up, which installs the toolkit's progress window.
    LProgressTask::SetHost(&host);
    top = TempPath("dock");
    mkdir(top.c_str(), 0700);
    SettingsRegistry::SetUserString("Dock", "Folder", top.c_str());
    SettingsRegistry::SetUserString("Dock", "Recursive", "1");
  }
  void TearDown() override {
    w.reset();
    LProgressTask::SetHost(nullptr);
    DockOptionsDialog::Install(nullptr);
    LoadQueue::Instance().StopAndWait();
    appkit::ScriptedAnswers::Get().Clear();
  }

  PreferencePagesDialog& Dialog() { return static_cast<PreferencePagesDialog&>(*w->dialog); }

  // A file of the dock folder, modified at `mtime` seconds.
  std::string AddDockFile(const std::string& relative, time_t mtime) {
    const std::string path = top + "/" + relative;
    WriteText(path, "x");
    const timeval times[2] = {{mtime, 0}, {mtime, 0}};
    EXPECT_EQ(0, utimes(path.c_str(), times));
    return path;
  }

  // The queued jobs' paths below the dock folder, sorted, taken out of the queue; " (delete)"
  // marks a job that deletes its file after loading.
  std::vector<std::string> TakeQueued() {
    std::vector<std::string> names;
    LoadJob job;
    while (LoadQueue::Instance().PopNext(job)) {
      const std::string path = job.filePath;
      names.push_back(path.substr(top.size() + 1) + (job.deleteAfterLoad ? " (delete)" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  StoreFoldersForTesting folders;
  DockLoadingHost host;
  std::unique_ptr<DictationListWindow> w;
  std::string top;
};

TEST_F(MainDialogDockTest, OnlyNewFilesQueuesNothingTheSecondTimeAndLastDateHoldsTheNewest) {
  SettingsRegistry::SetUserString("Dock", "OnlyNewFiles", "1");
  AddDockFile("a.wav", 1000);
  mkdir((top + "/sub").c_str(), 0700);
  AddDockFile("sub/b.MP3", 2000);
  AddDockFile(".hidden.wav", 5000);
  mkdir((top + "/__MACOSX").c_str(), 0700);
  AddDockFile("__MACOSX/c.wav", 5000);
  mkdir((top + "/.trash").c_str(), 0700);
  AddDockFile(".trash/d.wav", 5000);
  AddDockFile("readme.xyz", 5000);

  Dialog().LoadDockFolder();
  EXPECT_EQ(g_dockOptionsRuns, 1);
  EXPECT_EQ(TakeQueued(), (std::vector<std::string>{"a.wav", "sub/b.MP3"}));
  EXPECT_EQ(host.titles, std::vector<std::string>{"Loading Files"});
  EXPECT_EQ(DockSetting("LastDate"), "2000");
  // An unsupported file is reported by name, every time the folder is read.
  EXPECT_EQ(TakeAlertTexts(),
            std::vector<std::string>{
                "Tarvel Transcription|This readme.xyz file is not supported by Tarvel."});

  Dialog().LoadDockFolder();
  EXPECT_EQ(TakeQueued(), std::vector<std::string>{});
  EXPECT_EQ(DockSetting("LastDate"), "2000");
  EXPECT_EQ(host.titles.size(), 1u);
  EXPECT_EQ(TakeAlertTexts().size(), 1u);

  // A file newer than the last date is taken alone; one file needs no "Loading Files" wait.
  AddDockFile("sub/e.wav", 3000);
  Dialog().LoadDockFolder();
  EXPECT_EQ(TakeQueued(), std::vector<std::string>{"sub/e.wav"});
  EXPECT_EQ(DockSetting("LastDate"), "3000");
  EXPECT_EQ(host.titles.size(), 1u);
  EXPECT_EQ(TakeAlertTexts().size(), 1u);

  // Without "OnlyNewFiles" every supported file is taken again; the last date stays.
  SettingsRegistry::SetUserString("Dock", "OnlyNewFiles", "0");
  SettingsRegistry::SetUserString("Dock", "Recursive", "0");
  Dialog().LoadDockFolder();
  EXPECT_EQ(TakeQueued(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(DockSetting("LastDate"), "3000");
  EXPECT_EQ(TakeAlertTexts().size(), 1u);

  // A cancelled options dialog reads no folder.
  g_dockOptionsConfirmed = false;
  Dialog().LoadDockFolder();
  EXPECT_EQ(TakeQueued(), std::vector<std::string>{});
  EXPECT_EQ(TakeAlertTexts(), std::vector<std::string>{});
}

TEST_F(MainDialogDockTest, RecursiveWalkStopsAtDepthFiftyAndListsALinkedFolderOnce) {
  // 60 nested levels below the dock folder, a file on each, and a link on the first level back
  // to the top.
  std::string level = top;
  AddDockFile("f.wav", 1000);
  std::string relative;
  for (int depth = 1; depth <= 60; ++depth) {
    level += "/d";
    relative += "d/";
    ASSERT_EQ(0, mkdir(level.c_str(), 0700)) << depth;
    AddDockFile(relative + "f.wav", 1000);
  }
  ASSERT_EQ(0, symlink(top.c_str(), (top + "/d/up").c_str()));

  MainDialog::DockFolders list;
  Dialog().CollectFolders(top.c_str(), true, list, 0);
  ASSERT_EQ(list.paths.size(), 51u);
  EXPECT_EQ(list.paths.front(), top);
  std::string deepest = top;
  for (int depth = 1; depth <= 50; ++depth)
    deepest += "/d";
  EXPECT_EQ(list.paths.back(), deepest);
  EXPECT_EQ(std::count(list.paths.begin(), list.paths.end(), top), 1);

  // Not recursive: the folder alone.
  MainDialog::DockFolders single;
  Dialog().CollectFolders(top.c_str(), false, single, 0);
  EXPECT_EQ(single.paths, std::vector<std::string>{top});

  // The load takes the files of the 51 folders, each once.
  Dialog().LoadDockFolder();
  const std::vector<std::string> queued = TakeQueued();
  EXPECT_EQ(queued.size(), 51u);
  EXPECT_EQ(std::set<std::string>(queued.begin(), queued.end()).size(), queued.size());
}

TEST_F(MainDialogDockTest, DeleteFilesRemovesTheSourcesOnceLoaded) {
  SettingsRegistry::SetUserString("Dock", "DeleteFiles", "1");
  const std::string source = top + "/tone.wav";
  ASSERT_TRUE(
      RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", source, "synth", "0.2", "sine", "440"}));
  Dialog().LoadDockFolder();
  EXPECT_EQ(TakeQueued(), std::vector<std::string>{"tone.wav (delete)"});
  EXPECT_TRUE(Exists(source));

  // With the worker running the file is loaded into a record and the source goes.
  LoadQueue::Instance().Start();
  Dialog().LoadDockFolder();
  EXPECT_TRUE(WaitUntil([&] { return !Exists(source); }));
  LoadQueue::Instance().StopAndWait();
  runloop::Main().RunUntilIdle();
  Dialog().RefreshDictationList(-1);
  EXPECT_EQ(w->RowCount(), 1);
}

TEST_F(MainDialogDockTest, CableRecorderClosesTheOpenWindowAndDeletesItAfterTheEvent) {
  // Without the transfer subsystem's window nothing opens.
  Dialog().OpenDockCableRecorder();
  EXPECT_EQ(Dialog().dockRecordingDialog, nullptr);

  DockAudioRecordDlg::InstallMaker(&MakeDockRecorderDouble);
  g_dockRecorderLog.clear();
  Dialog().OpenDockCableRecorder();
  EXPECT_EQ(g_dockRecorderLog, std::vector<std::string>{"1 open Dock (Audio Cable) 560x458"});
  g_dockRecorderLog.clear();
  Dialog().OpenDockCableRecorder();
  EXPECT_EQ(g_dockRecorderLog,
            (std::vector<std::string>{"1 close", "2 open Dock (Audio Cable) 560x458"}));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(g_dockRecorderLog, (std::vector<std::string>{
                                   "1 close", "2 open Dock (Audio Cable) 560x458", "1 deleted"}));
  g_dockRecorderLog.clear();
  // The window's close hands the open recorder on the same way.
  Dialog().CloseDockRecorder();
  EXPECT_EQ(Dialog().dockRecordingDialog, nullptr);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(g_dockRecorderLog, (std::vector<std::string>{"2 close", "2 deleted"}));
  DockAudioRecordDlg::InstallMaker(nullptr);
}

TEST_F(MainDialogDockTest, DockMenuOffersTheTwoMethods) {
  appkit::ScriptedAnswers::Get().QueueMenuAnswer(appkit::MenuAnswer::Dismiss());
  Dialog().OnCommand(1014, 0);
  const auto& menus = appkit::ScriptedAnswers::Get().Menus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].titles,
            (std::vector<std::string>{"Audio Cable Method...", "Audio File Transfer Method..."}));
}

// The Sync toolbar item's label and whether its button is down.
std::string SyncItemState(MainDialog& d) {
  for (const auto& item : d.largeToolbar.impl->toolbar()->Items()) {
    if (std::string(item->ClassName()) != "LCocoaToolbarItemImpl")
      continue;
    auto* ours = static_cast<LCocoaToolbarItemImpl*>(item.get());
    if (ours->commandID() == 1021)
      return ours->itemString() +
             (ours->button()->State() == appkit::kOnState ? " (selected)" : "");
  }
  return "<none>";
}

TEST_F(MainDialogDockTest, SyncWakesTheIntakeThreadOrSendsToTheIncomingPage) {
  IntakeSyncDouble intake;
  ASSERT_EQ(SyncItemState(Dialog()), "Sync");
  // No source with a receive method: the preferences open at "Incoming".
  SettingsRegistry::SetUserString("Incoming", "Count", "1");
  SettingsRegistry::SetUserString("Incoming0", "Type", "3");
  SettingsRegistry::SetUserString("Incoming0", "LoadMode", "0");
  Dialog().OnCommand(1021, 0);
  EXPECT_EQ(Dialog().preferencePages, std::vector<int>{3});
  char incoming[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "Incoming", "", incoming);
  EXPECT_STREQ(incoming, "1");
  EXPECT_EQ(SyncItemState(Dialog()), "Sync");
  EXPECT_EQ(intake.flag.load(), 0);
  EXPECT_EQ(intake.TakeBytes(), 0);

  // With one (its loading mode never chosen, so automatic): a pass now, one byte on the wake pipe.
  SettingsRegistry::SetUserString("Incoming0", "Type", "1");
  SettingsRegistry::SetUserString("Incoming0", "LoadMode", "-1");
  Dialog().OnCommand(1021, 0);
  EXPECT_EQ(Dialog().preferencePages.size(), 1u);
  EXPECT_EQ(SyncItemState(Dialog()), "Synching... (selected)");
  EXPECT_EQ(intake.flag.load(), 1);
  EXPECT_EQ(intake.TakeBytes(), 1);
}

}  // namespace
