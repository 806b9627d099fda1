/*
 * Checks how the main window takes in files handed to it by a drop, an open request, a command or
 * the open panel, and how it sets up file types and hot keys and removes old job queues. The tests
 * write small files into a temporary folder, feed their paths to a dialog, then drain the shared
 * LoadQueue to see which jobs came of them. The queue is kept stopped for this, because a running
 * worker could take the jobs first. A recording progress host takes the place of the progress
 * window, and its sleep callback plays the worker by changing filesLoaded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/dragging.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/pasteboard_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/long_path_for_testing.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::CallerProgressHost;
using tarvel::test::DispatchDialogFixture;
using tarvel::test::RecordingProgram;
using tarvel::test::TempPath;
using Names = std::vector<std::string>;

// The single byte is enough: these tests look at paths and jobs, not at sound data, and the
// stopped queue leaves the file unread.
std::string MakeOpenedFile(const std::string& relative) {
  const std::string path = TempPath(relative);
  tarvel::test::WriteFileText(path, "x");
  return path;
}

// The queued jobs' file names, sorted, taken out of the queue; every one must be a manual load
// that keeps its source.
Names TakeOpenedJobs() {
  // Draining also empties the shared queue, so a second call in the same test sees just the jobs
  // queued since the first.
  Names names;
  LoadJob job;
  while (LoadQueue::Instance().PopNext(job)) {
    EXPECT_TRUE(job.manualLoad);
    EXPECT_FALSE(job.deleteAfterLoad);
    const std::string path = job.filePath;
    // Cuts the folder off, so that expectations need not know where the temporary folder lies.
    names.push_back(path.substr(path.rfind('/') + 1));
  }
  // Sorting frees the expectations from the order in which a folder's entries were listed and
  // queued.
  std::sort(names.begin(), names.end());
  return names;
}

class MainDialogOpenedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    // The queued jobs stay in the queue for the test to see.
    LoadQueue::Instance().StopAndWait();
    // Installed before the test body runs, so that a wait started by the dialog reports to this
    // host's titles and session log.
    host_.Install();
  }
  void TearDown() override {
    // The cancel test sets the queue running, so it is stopped here too and no worker goes on into
    // the next test.
    LoadQueue::Instance().StopAndWait();
    appkit::ScriptedAnswers::Get().Clear();
  }

  DispatchDialogFixture w_;
  CallerProgressHost host_;
};

TEST_F(MainDialogOpenedFilesTest, DroppingOneFileQueuesItWithoutAProgressWindow) {
  auto& d = *w_.dialog;
  // Leftover counts from an earlier load. LoadOpenedFiles has to zero both first; without that the
  // one file would make filesQueued 6, and 6 >= 2 would open the progress window.
  d.filesQueued = 5;
  d.filesLoaded = 3;
  appkit::Pasteboard& pasteboard = appkit::Pasteboard::WithName(appkit::kPasteboardNameDrag);
  (void)pasteboard.ClearContents();
  auto item = std::make_shared<appkit::PasteboardItem>();
  item->SetData(appkit::kPasteboardTypeFileUrl,
                appkit::FileUrlFromPath(MakeOpenedFile("a dropped.wav")));
  pasteboard.WriteObjects({item});
  // The drag carries its data on the named drag pasteboard, so that has to be filled before
  // OnDragDrop reads the paths from it.
  appkit::DraggingInfo info(d.window.get(), {10, 10}, &pasteboard, nullptr,
                            appkit::kDragOperationCopy, 1);
  d.OnDragDrop(info, d.GetView());
  // One queued file stays below the limit of two from which LoadOpenedFiles waits, so no progress
  // title is recorded.
  EXPECT_EQ(host_.titles, Names{});
  EXPECT_EQ(d.filesQueued, 1);
  EXPECT_EQ(d.filesLoaded, 0);
  EXPECT_EQ(TakeOpenedJobs(), Names{"a dropped.wav"});
}

TEST_F(MainDialogOpenedFilesTest, AFolderOfTwoSupportedFilesWaitsInLoadingFiles) {
  auto& d = *w_.dialog;
  ASSERT_EQ(mkdir(TempPath("dropped").c_str(), 0700), 0);
  MakeOpenedFile("dropped/one.wav");
  MakeOpenedFile("dropped/two.mp3");
  // The load worker's messages 20, as the wait polls.
  host_.session.onSleep = [&] { ++d.filesLoaded; };
  d.LoadOpenedFiles({TempPath("dropped")});
  EXPECT_EQ(host_.titles, Names{"Loading Files"});
  // Two polls make up this log. The first sleep raises filesLoaded to 1, shown as 1 / 2 = 0.5 and
  // "1 of 2"; the second raises it to 2, which ends the wait with no further status.
  EXPECT_EQ(host_.session.log,
            "status0:Loading Files...;sleep:100;progress:0.5;status0:1 of 2 Loaded;sleep:100;");
  // The callback merely counted, so both jobs are still in the queue after a wait that ended
  // normally.
  EXPECT_EQ(TakeOpenedJobs(), (Names{"one.wav", "two.mp3"}));
  EXPECT_FALSE(LoadQueue::Instance().IsStarted());

  // A file and a folder together count as one load.
  host_.titles.clear();
  host_.session.onSleep = nullptr;
  host_.session.log.clear();
  d.filesLoaded = 0;
  // Reports the whole load as done at the first sleep, however many files were queued, so the wait
  // ends after one poll.
  host_.session.onSleep = [&] { d.filesLoaded = d.filesQueued; };
  d.LoadOpenedFiles({MakeOpenedFile("single.dss"), TempPath("dropped")});
  // One single file plus the two still lying in the folder: the count runs on across the paths of
  // one call, and one wait covers them together.
  EXPECT_EQ(d.filesQueued, 3);
  EXPECT_EQ(host_.titles, Names{"Loading Files"});
  EXPECT_EQ(TakeOpenedJobs(), (Names{"one.wav", "single.dss", "two.mp3"}));
}

TEST_F(MainDialogOpenedFilesTest, CancellingTheWaitLeavesNoManualJob) {
  auto& d = *w_.dialog;
  // Set before the load, so the wait finds itself cancelled as soon as it asks.
  host_.session.cancelled = true;
  d.LoadOpenedFiles({MakeOpenedFile("first.wav"), MakeOpenedFile("second.wav")});
  EXPECT_EQ(host_.titles, Names{"Loading Files"});
  // Unlike a wait that runs to its end, a cancelled one leaves the queue started.
  EXPECT_TRUE(LoadQueue::Instance().IsStarted());
  // The timer request reaches the dialog through the main run loop, so the loop has to run before
  // the recorded timers are compared.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(d.timers, std::vector<int32_t>{12});
  // Stops the worker again before draining, so that an empty result is not read while a job is
  // being taken.
  LoadQueue::Instance().StopAndWait();
  EXPECT_EQ(TakeOpenedJobs(), Names{});
}

TEST_F(MainDialogOpenedFilesTest, OpenedFileIsQueued) {
  auto& d = *w_.dialog;
  // OpenFile goes straight to QueueFile and does not reset the count as LoadOpenedFiles does, so
  // the test starts it from zero itself.
  d.filesQueued = 0;
  d.OpenFile(MakeOpenedFile("opened.dct").c_str());
  EXPECT_EQ(d.filesQueued, 1);
  EXPECT_EQ(TakeOpenedJobs(), Names{"opened.dct"});
}

// A file whose path has 300 bytes; returns its path.
std::string MakeFileWith300BytePath(const std::string& leaf) {
  const std::string path = tarvel::test::MakeFoldersFor300BytePath(leaf);
  tarvel::test::WriteFileText(path, "x");
  // The message expected later names 300 bytes, so a helper that built another length must show up
  // here.
  EXPECT_EQ(path.size(), 300u);
  return path;
}

// Wherever a path reaches the main window, one too long for a load job is refused with a message
// that names it whole, and nothing is queued: a cut path would name another file.
TEST_F(MainDialogOpenedFilesTest, APathTooLongToUseIsRefusedWithAMessageThatNamesIt) {
  auto& d = *w_.dialog;
  const std::string tooLong = MakeFileWith300BytePath(".wav");
  // A folder that fits, holding a file whose joined path does not.
  const std::string folder = tooLong.substr(0, tooLong.rfind('/'));
  // One way by which a path comes in. The heading has a default, so just the open panel's entry
  // has to give its own.
  struct Entry {
    const char* name;
    std::function<void()> feed;
    const char* heading = "Tarvel Transcription";  // the panel's own message has none
  };
  const Entry entries[] = {
      {"drop",
       [&] {
         appkit::Pasteboard& pasteboard = appkit::Pasteboard::WithName(appkit::kPasteboardNameDrag);
         (void)pasteboard.ClearContents();
         auto item = std::make_shared<appkit::PasteboardItem>();
         item->SetData(appkit::kPasteboardTypeFileUrl, appkit::FileUrlFromPath(tooLong));
         pasteboard.WriteObjects({item});
         appkit::DraggingInfo info(d.window.get(), {10, 10}, &pasteboard, nullptr,
                                   appkit::kDragOperationCopy, 1);
         d.OnDragDrop(info, d.GetView());
       }},
      {"dropped folder", [&] { d.LoadOpenedFiles({folder}); }},
      {"opened with the program", [&] { d.OpenFile(tooLong.c_str()); }},
      {"command line or second instance",
       [&] {
         // The command returns 0 even though its file is refused; the refusal shows in the alert
         // and the unchanged count.
         const char* arguments[] = {tooLong.c_str()};
         char reply[64];
         EXPECT_EQ(d.OnApiCommand(1, arguments, reply, sizeof reply), 0);
       }},
      {"open panel",
       [&] {
         appkit::FilePanelAnswer answer;
         answer.ok = true;
         answer.paths = {tooLong};
         appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
         // The panel reports its count through this pointer, apart from filesQueued, so both are
         // checked for zero.
         int queued = 0;
         d.ChooseFilesToLoad(d.GetView(), false, &queued);
         EXPECT_EQ(queued, 0);
       },
       ""},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    // Clears the alerts of the entry before, so that the count of one below belongs to this entry
    // alone.
    appkit::ScriptedAnswers::Get().Clear();
    d.filesQueued = 0;
    entry.feed();
    EXPECT_EQ(d.filesQueued, 0);
    EXPECT_EQ(TakeOpenedJobs(), Names{});
    const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
    // A fatal check, because the lines below read alerts[0].
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, entry.heading);
    EXPECT_EQ(alerts[0].informativeText,
              "The path \"" + tooLong +
                  "\" is too long: it has 300 bytes, and at most 259 can be used. Please give the "
                  "file a shorter name or move it to a folder nearer the top.");
  }
}

TEST_F(MainDialogOpenedFilesTest, SetUpMakesTheProgramTheDefaultAndKeepsTheUsersHotKeys) {
  RecordingProgram xdgMime("xdg-mime");
  // The default hot keys are written just when this section does not exist, so it has to go first.
  SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, "Hotkey");
  MainDialog::SetUpFileTypesAndDefaultHotKeys();
  // One argument per line: the desktop entry, then the types in the order of the extension table,
  // .dct, .dss, .dvs and .msv.
  EXPECT_EQ(xdgMime.WaitForArguments(),
            "default\ncom.Orvanto.tarvel.desktop\naudio/x-tarvel-dct\naudio/x-tarvel-dss\n"
            "audio/x-tarvel-dvs\naudio/x-tarvel-msv\n");
  EXPECT_EQ(HotKeyStore::MaxId(), 7);

  // A "Hotkey" section of the user's own stays as it is.
  SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, "Hotkey");
  // A single value is enough to make the section exist. It holds no MaxID, so MaxId() stays 0
  // below unless the defaults were written over it, which would give 7.
  SettingsRegistry::SetUserString("Hotkey", "Enabled", "0");
  // Forgets the first run, so that the arguments awaited next can come from the second one alone.
  xdgMime.Clear();
  MainDialog::SetUpFileTypesAndDefaultHotKeys();
  EXPECT_FALSE(xdgMime.WaitForArguments().empty());
  EXPECT_EQ(HotKeyStore::MaxId(), 0);
}

TEST_F(MainDialogOpenedFilesTest, WithoutXdgMimeSetUpStillWritesTheHotKeys) {
  RecordingProgram missing("xdg-mime", /*script=*/false, /*onlyOnPath=*/true);
  SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, "Hotkey");
  MainDialog::SetUpFileTypesAndDefaultHotKeys();
  // The result of setting the default application is ignored, so its failure does not keep the
  // seven hot keys from being written.
  EXPECT_EQ(HotKeyStore::MaxId(), 7);
}

TEST_F(MainDialogOpenedFilesTest, RemoveJobQueuesDeletesExactlyItsThreeNames) {
  // The names include near misses: "QueueLoadOld" and "tload.dat.bak" begin like names that are
  // removed and must survive, which rules out matching by prefix.
  const std::string root = TempPath("old root");
  // The empty entry makes the root itself and has to come first, since mkdir does not create
  // parents.
  for (const char* folder : {"", "/QueueLoad", "/QueueSpeechToText", "/QueueLoadOld", "/Current"})
    ASSERT_EQ(mkdir((root + folder).c_str(), 0700), 0);
  for (const char* file : {"/QueueLoad/job", "/QueueSpeechToText/job", "/tload.dat",
                           "/tload.dat.bak", "/QueueLoadOld/job", "/Current/00000001.dat"})
    tarvel::test::WriteFileText(root + file, "x");
  MainDialog::RemoveJobQueues(root.c_str());
  Names left = tarvel::test::FolderEntries(root);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Names{"Current", "QueueLoadOld", "tload.dat.bak"}));
  // The kept folder must keep its contents too, not just its name.
  EXPECT_EQ(tarvel::test::FolderEntries(root + "/QueueLoadOld"), Names{"job"});

  // A root that is not there is left alone.
  MainDialog::RemoveJobQueues(TempPath("nowhere").c_str());
  EXPECT_FALSE(tarvel::test::FolderEntries(root).empty());
}

}  // namespace
