#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "core/threads/signal_object.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"
#include "transfer/intake/folder_intake.h"
#include "transfer/intake/incoming_sections.h"
#include "transfer/intake/intake_thread.h"

// Files arriving in the watched folders of automatic folder sources, against real folders and a
// running intake thread.

namespace {

using namespace tarvel::test;

constexpr int kArrivalWaitMs = 60000;  // far below a source's 30-minute interval

std::string MadeFolder(const std::string& name) {
  const std::string path = TempPath(name);
  mkdir(path.c_str(), 0700);
  return path;
}

void SetArrivalSource(int index, const std::vector<std::pair<const char*, std::string>>& values) {
  const std::string section = IncomingSectionName(index);
  for (const auto& [name, value] : values)
    SettingsRegistry::SetUserString(section.c_str(), name, value.c_str());
  SettingsRegistry::SetUserString(
      kIncomingSourcesSection, kIncomingSourceCountName,
      std::to_string(std::max(IncomingSourceCount(), index + 1)).c_str());
}

void DrainLoadQueue() {
  LoadJob job;
  while (LoadQueue::Instance().PopNext(job)) {
  }
}

bool Queued(const std::string& path) {
  return LoadQueue::Instance().HoldsFile(path.c_str());
}

// Counts the status texts of the thread's passes (their folder checks), from the intake thread.
class CountingTarget : public LDefaultWait {
 public:
  void SetStatusText(const char*, int line) override {
    if (line == 0)
      ++folderChecks;
  }
  std::atomic<int> folderChecks{0};
};

class FolderArrivalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreSettings& store = StoreSettings::Instance();
    snprintf(store.dataRoot, sizeof store.dataRoot, "%s", TempHome().c_str());
    SetUpStoreFoldersForTesting();
    store.BuildFileTypes();
    DrainLoadQueue();
  }
  void TearDown() override { DrainLoadQueue(); }
};

// A file written into an automatic folder source's folder after the thread's first pass is taken
// once it settled, long before the source's next check; sources that load only on sync or never
// automatically are not watched.
TEST_F(FolderArrivalsTest,
       AFileArrivingInAnAutomaticSourcesFolderIsTakenWithoutWaitingForTheCheck) {
  const std::string watched = MadeFolder("arrivals");
  const std::string onSync = MadeFolder("on-sync");
  const std::string neverAutomatic = MadeFolder("interval-0");
  SettingsRegistry::SetUserString(kIncomingSourcesSection, kIncomingSourceCountName, "0");
  SetArrivalSource(0, {{"Type", "0"},
                       {"LoadMode", "2"},
                       {"CheckInterval", "30"},
                       {"Folder", watched},
                       {"FileTypes", "2"}});
  SetArrivalSource(1, {{"Type", "0"}, {"LoadMode", "1"}, {"Folder", onSync}, {"FileTypes", "2"}});
  SetArrivalSource(2, {{"Type", "0"},
                       {"LoadMode", "2"},
                       {"CheckInterval", "0"},
                       {"Folder", neverAutomatic},
                       {"FileTypes", "2"}});

  IntakeThread thread;
  CountingTarget target;
  thread.SetNotifyTarget(&target);
  thread.Start();
  // The first pass checks the automatic source (it was never checked) and stores its check.
  ASSERT_TRUE(WaitUntil([&] { return target.folderChecks.load() > 0; }, kArrivalWaitMs))
      << "the first pass checked the folder";

  // The unwatched sources' files come first: were they watched, they would be taken no later.
  WriteFileText(onSync + "/sync.wav", "RIFF");
  WriteFileText(neverAutomatic + "/never.wav", "RIFF");
  WriteFileText(watched + "/arrived.wav", "RIFF");
  EXPECT_TRUE(WaitUntil([&] { return Queued(watched + "/arrived.wav"); }, kArrivalWaitMs))
      << "the arrived file was queued";
  EXPECT_FALSE(Queued(onSync + "/sync.wav")) << "a sync-only source waits for the sync";
  EXPECT_FALSE(Queued(neverAutomatic + "/never.wav")) << "an interval of 0 is never automatic";

  // A file moved in is taken too.
  WriteFileText(TempPath("elsewhere.wav"), "RIFF");
  ASSERT_EQ(0, rename(TempPath("elsewhere.wav").c_str(), (watched + "/moved.wav").c_str()));
  EXPECT_TRUE(WaitUntil([&] { return Queued(watched + "/moved.wav"); }, kArrivalWaitMs))
      << "the moved-in file was queued";
  thread.StopAndWait();
  thread.SetNotifyTarget(nullptr);
}

// The wait ends for the wake signal at once, for an arrival once the folder is quiet, and after
// its time with nothing to report.
TEST_F(FolderArrivalsTest, TheWaitEndsForAWakeASettledArrivalOrItsTime) {
  const std::string folder = MadeFolder("waited");
  FolderArrivals arrivals;
  arrivals.WatchFolders({folder});
  LDefaultWait waiter;
  LSignalObject wake;
  std::set<std::string> arrived = {"left from before"};

  EXPECT_EQ(kWaitTimedOut, arrivals.Wait(waiter, wake, 1, &arrived));
  EXPECT_TRUE(arrived.empty());

  wake.Set();
  EXPECT_EQ(kWaitReady, arrivals.Wait(waiter, wake, kArrivalWaitMs, &arrived));
  EXPECT_TRUE(arrived.empty()) << "woken, nothing arrived";
  wake.Reset();

  WriteFileText(folder + "/a.wav", "RIFF");
  EXPECT_EQ(kWaitReady, arrivals.Wait(waiter, wake, kArrivalWaitMs, &arrived));
  EXPECT_EQ(std::set<std::string>{folder}, arrived);

  // A folder no longer watched reports nothing.
  arrivals.WatchFolders({});
  WriteFileText(folder + "/b.wav", "RIFF");
  EXPECT_EQ(kWaitTimedOut, arrivals.Wait(waiter, wake, 1, &arrived));
  EXPECT_TRUE(arrived.empty());
}

}  // namespace
