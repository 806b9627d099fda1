#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "core/threads/signal_object.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "platform/result/operation_result.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"
#include "transfer/intake/file_settling.h"
#include "transfer/intake/folder_intake.h"
#include "transfer/intake/incoming_sections.h"
#include "transfer/intake/intake_thread.h"
#include "transfer/status/status_sync_thread.h"

// Files arriving in the watched folders of automatic folder sources, against real folders and a
// running intake thread.

namespace {

using namespace tarvel::test;

constexpr int kArrivalWaitMs = 60000;  // far below a source's 30-minute interval
// A wait that polls what is pending and then times out.
constexpr int kShortWaitMs = 300;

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

// Whether an inotify descriptor of this process watches `folder` (its inode, as
// /proc/self/fdinfo lists each watch).
bool InotifyWatches(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0)
    return false;
  char wanted[64];
  snprintf(wanted, sizeof wanted, " ino:%llx ", static_cast<unsigned long long>(info.st_ino));
  DIR* fds = opendir("/proc/self/fd");
  if (!fds)
    return false;
  bool found = false;
  while (const dirent* entry = readdir(fds)) {
    char link[256] = {};
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(path.c_str(), link, sizeof link - 1) <= 0 ||
        std::string(link) != "anon_inode:inotify")
      continue;
    const std::string watches = ReadFileText(std::string("/proc/self/fdinfo/") + entry->d_name);
    found = found || watches.find(wanted) != std::string::npos;
  }
  closedir(fds);
  return found;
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

  // Starts `thread` reporting to `target` and waits for its first pass to check a folder; the
  // automatic folders are watched from before that pass.
  static void StartAndAwaitFirstCheck(IntakeThread& thread, CountingTarget& target) {
    thread.SetNotifyTarget(&target);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return target.folderChecks.load() > 0; }, kArrivalWaitMs))
        << "the first pass checked a folder";
  }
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
  // The first pass checks the automatic source (it was never checked) and stores its check.
  ASSERT_NO_FATAL_FAILURE(StartAndAwaitFirstCheck(thread, target));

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
  arrivals.WatchFolders({{folder, {".wav"}}});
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

  // Only a file of a type the folder's sources take arrives, in any case of its extension.
  WriteFileText(folder + "/s0000000-desk.sta", "status");
  WriteFileText(folder + "/memo.wav.lck", "");
  EXPECT_EQ(kWaitTimedOut, arrivals.Wait(waiter, wake, kShortWaitMs, &arrived));
  EXPECT_TRUE(arrived.empty());
  WriteFileText(folder + "/LOUD.WAV", "RIFF");
  EXPECT_EQ(kWaitReady, arrivals.Wait(waiter, wake, kArrivalWaitMs, &arrived));
  EXPECT_EQ(std::set<std::string>{folder}, arrived);

  // A folder no longer watched reports nothing.
  arrivals.WatchFolders({});
  WriteFileText(folder + "/b.wav", "RIFF");
  EXPECT_EQ(kWaitTimedOut, arrivals.Wait(waiter, wake, 1, &arrived));
  EXPECT_TRUE(arrived.empty());

  // Set during the wait (here before it), the rewatch signal has the folders looked up again and
  // the wait goes on: a file written then arrives.
  LSignalObject rewatch;
  rewatch.Set();
  const auto folders = [&] { return ArrivalFolders{{folder, {".wav"}}}; };
  EXPECT_EQ(kWaitTimedOut, arrivals.Wait(waiter, wake, kShortWaitMs, &arrived, &rewatch, folders));
  EXPECT_FALSE(rewatch.IsSet());
  WriteFileText(folder + "/c.wav", "RIFF");
  EXPECT_EQ(kWaitReady, arrivals.Wait(waiter, wake, kArrivalWaitMs, &arrived, &rewatch, folders));
  EXPECT_EQ(std::set<std::string>{folder}, arrived);
}

// A file still being written is no arrival and is not taken: not at the wait's end while its
// chunks keep coming, not while its writer, holding it open, pauses for longer than the settle
// time. Closed, it arrives once it settled and is taken whole.
TEST_F(FolderArrivalsTest, AFileStillBeingWrittenIsNeitherHandedToAPassNorTaken) {
  const std::string folder = MadeFolder("writing");
  const std::string path = folder + "/memo.wav";
  FolderArrivals arrivals;
  arrivals.WatchFolders({{folder, {".wav"}}});
  LDefaultWait waiter;
  LSignalObject wake;
  std::set<std::string> arrived;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string chunk(4096, 'x');
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    while (writing.load()) {
      EXPECT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
      usleep(100 * 1000);  // the writer's pace: a chunk every 100 ms
    }
  });
  EXPECT_EQ(kWaitTimedOut, arrivals.Wait(waiter, wake, FileSettling::kSettleMs / 2, &arrived))
      << "handed over at the wait's end while still growing";
  EXPECT_TRUE(arrived.empty());
  writing.store(false);
  writer.join();

  // The writer pauses, the file open: nothing arrives, and a pass leaves the file.
  EXPECT_EQ(kWaitTimedOut, arrivals.Wait(waiter, wake, 2 * FileSettling::kSettleMs, &arrived));
  EXPECT_TRUE(arrived.empty());
  LDefaultWait passWait;
  ASSERT_EQ(FolderIntake::Run(&passWait, folder.c_str(), kFetchAll, {".wav"}, arrivals.Settling()),
            kResultDone);
  EXPECT_FALSE(Queued(path)) << "taken while its writer held it open";

  ASSERT_EQ(write(fd, "end", 3), 3);
  const off_t whole = lseek(fd, 0, SEEK_CUR);
  close(fd);
  EXPECT_EQ(kWaitReady, arrivals.Wait(waiter, wake, kArrivalWaitMs, &arrived));
  EXPECT_EQ(std::set<std::string>{folder}, arrived);
  ASSERT_EQ(FolderIntake::Run(&passWait, folder.c_str(), kFetchAll, {".wav"}, arrivals.Settling()),
            kResultDone);
  EXPECT_TRUE(Queued(path));
  EXPECT_EQ(off_t(ReadFileText(path).size()), whole);
}

// A writer that holds its file open and pauses for 5 s between chunks, as a network share's
// server does for a slow copy, against the running thread: passes made during its pauses (asked
// for by Sync) leave the file, and the file is taken once the writer closed it, whole, its source
// still there for the load.
TEST_F(FolderArrivalsTest, AWriterPausingFiveSecondsIsTakenOnlyWhole) {
  const std::string folder = MadeFolder("slow-copy");
  const std::string path = folder + "/memo.wav";
  SettingsRegistry::SetUserString(kIncomingSourcesSection, kIncomingSourceCountName, "0");
  SetArrivalSource(0, {{"Type", "0"},
                       {"LoadMode", "2"},
                       {"CheckInterval", "30"},
                       {"Folder", folder},
                       {"FileTypes", "2"}});
  IntakeThread thread;
  CountingTarget target;
  ASSERT_NO_FATAL_FAILURE(StartAndAwaitFirstCheck(thread, target));
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string chunk(4096, 'x');
  constexpr int kChunks = 3;
  for (int i = 0; i < kChunks; ++i) {
    ASSERT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
    const auto pauseEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const int checks = target.folderChecks.load();
    thread.SyncFlag().store(1);
    thread.WakeSignal().Set();
    ASSERT_TRUE(WaitUntil([&] { return target.folderChecks.load() > checks; }, kArrivalWaitMs))
        << "no pass during the writer's pause";
    std::this_thread::sleep_until(pauseEnd);  // the rest of the writer's pause
    EXPECT_FALSE(Queued(path)) << "taken after chunk " << i + 1 << " of " << kChunks + 1;
  }
  ASSERT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
  close(fd);
  EXPECT_TRUE(WaitUntil([&] { return Queued(path); }, kArrivalWaitMs))
      << "the closed file was never taken";
  EXPECT_EQ(ReadFileText(path).size(), (kChunks + 1) * chunk.size());
  thread.StopAndWait();
  thread.SetNotifyTarget(nullptr);
}

// The status files the program copies into the folder sources' folders wake no pass: a file that
// was in a watched folder before it was watched stays there after the copies, while a file
// written into another watched folder after them arrives. (A pass woken by a copy would have
// taken the first file no later than the second: the copies come first, and the passes go
// through the sources in their order.)
TEST_F(FolderArrivalsTest, TheProgramsStatusCopiesWakeNoPass) {
  const std::string quiet = MadeFolder("quiet");
  const std::string busy = MadeFolder("busy");
  const std::string checked = MadeFolder("checked");
  const std::string status = MadeFolder("status");
  WriteFileText(status + "/s0000000.sta", std::string(4, '\0'));
  WriteFileText(quiet + "/before.wav", "RIFF");
  const std::string now = std::to_string(time(nullptr));
  SettingsRegistry::SetUserString(kIncomingSourcesSection, kIncomingSourceCountName, "0");
  for (const auto& [index, folder, lastCheck] :
       {std::tuple{0, quiet, now}, std::tuple{1, busy, now},
        std::tuple{2, checked, std::string()}}) {
    SetArrivalSource(index, {{"Type", "0"},
                             {"LoadMode", "2"},
                             {"CheckInterval", "30"},
                             {"LastCheck", lastCheck.empty() ? "1" : lastCheck},
                             {"Folder", folder},
                             {"FileTypes", "2"}});
  }

  IntakeThread thread;
  CountingTarget target;
  // The first pass checks only the source never checked before; every folder is watched by then.
  ASSERT_NO_FATAL_FAILURE(StartAndAwaitFirstCheck(thread, target));
  LDefaultWait copier;
  ASSERT_EQ(StatusSyncThread::CopyToSources(&copier, status.c_str()), 0);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  ASSERT_TRUE(Exists(quiet + "/s0000000-" + host + ".sta")) << "the copy was written";
  WriteFileText(busy + "/arrived.wav", "RIFF");
  EXPECT_TRUE(WaitUntil([&] { return Queued(busy + "/arrived.wav"); }, kArrivalWaitMs))
      << "the file written after the copies arrived";
  EXPECT_FALSE(Queued(quiet + "/before.wav")) << "a status copy woke a pass of its folder";
  thread.StopAndWait();
  thread.SetNotifyTarget(nullptr);
}

// A folder source saved while the thread waits between passes: told from another thread, the
// thread watches its folder, and a file written there after arrives although the source's check was
// just stored. (Whether this happens before the next pass, 30 s on, the program test shows.)
TEST_F(FolderArrivalsTest, ASourceSavedBetweenPassesIsWatchedFromAnotherThreadsWord) {
  const std::string first = MadeFolder("first");
  const std::string saved = MadeFolder("saved");
  SettingsRegistry::SetUserString(kIncomingSourcesSection, kIncomingSourceCountName, "0");
  SetArrivalSource(0, {{"Type", "0"}, {"LoadMode", "2"}, {"Folder", first}, {"FileTypes", "2"}});
  IntakeThread thread;
  CountingTarget target;
  ASSERT_NO_FATAL_FAILURE(StartAndAwaitFirstCheck(thread, target));
  ASSERT_TRUE(WaitUntil([&] { return InotifyWatches(first); }, kArrivalWaitMs));
  EXPECT_FALSE(InotifyWatches(saved));

  SetArrivalSource(1, {{"Type", "0"},
                       {"LoadMode", "2"},
                       {"LastCheck", std::to_string(time(nullptr))},
                       {"Folder", saved},
                       {"FileTypes", "2"}});
  thread.SourcesChanged();
  EXPECT_TRUE(WaitUntil([&] { return InotifyWatches(saved); }, kArrivalWaitMs))
      << "the saved source's folder was never watched";
  WriteFileText(saved + "/new.wav", "RIFF");
  EXPECT_TRUE(WaitUntil([&] { return Queued(saved + "/new.wav"); }, kArrivalWaitMs));
  thread.StopAndWait();
  thread.SetNotifyTarget(nullptr);
}

}  // namespace
