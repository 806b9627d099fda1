#include "app/mainwindow/dialog/free_disk_space_thread.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog_folders.h"
#include "core/settings/settings_registry.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/record/store_settings.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

class DiskWatchMessages : public LQueuedNotifyDataHandler {
 public:
  ~DiskWatchMessages() { DestroyNotify(); }
  void OnNotifyData(int code, const void*, uint64_t) override { codes.push_back(code); }
  std::vector<int> codes;
};

uint64_t g_watchFreeMiB = 0;
std::string g_watchMeasured;

uint64_t WatchFreeBytes(const char* path) {
  g_watchMeasured = path;
  return g_watchFreeMiB << 20;
}

class FreeDiskSpaceThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(StoreSettings::Instance().currentFolder, kPathSize, "%s", TempHome().c_str());
    target = &messages;
  }
  void TearDown() override { runloop::Main().ResetForTesting(); }

  void StartWatch() {
    watch.Start();
    while (!watch.HasTimerForTesting())
      sched_yield();
  }
  // Moves the virtual clock by one check interval; returns the messages that check posted.
  std::vector<int> NextCheck(uint64_t freeMiB) {
    g_watchFreeMiB = freeMiB;
    messages.codes.clear();
    runloop::Main().AdvanceClockForTesting(ThreadFreeDiskSpace::kCheckIntervalMs);
    runloop::Main().RunUntilIdle();
    return messages.codes;
  }

  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  ScopedRestore space = SetFreeDiskSpaceForTesting(&WatchFreeBytes);
  DiskWatchMessages messages;
  LQueuedNotifyDataHandler* target = nullptr;
  ThreadFreeDiskSpace watch{&target};
};

using Codes = std::vector<int>;

TEST_F(FreeDiskSpaceThreadTest, NoWarningLevelNeverWarns) {
  StartWatch();
  for (int check = 0; check < 3; ++check)
    EXPECT_EQ(NextCheck(0), Codes{});
  EXPECT_EQ(g_watchMeasured, TempHome());
}

TEST_F(FreeDiskSpaceThreadTest, EachChangeAcrossTheLevelIsPostedOnce) {
  SettingsRegistry::SetUserString("Settings", "WarningMB", "100");
  StartWatch();
  // Nothing before the first 2 seconds have passed.
  g_watchFreeMiB = 50;
  runloop::Main().AdvanceClockForTesting(ThreadFreeDiskSpace::kCheckIntervalMs - 1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(messages.codes, Codes{});

  const struct {
    uint64_t freeMiB;
    Codes posted;
  } steps[] = {
      {50, {32}}, {99, {}}, {0, {}}, {100, {31}}, {500, {}}, {99, {32}}, {99, {}}, {4096, {31}},
  };
  for (const auto& step : steps)
    EXPECT_EQ(NextCheck(step.freeMiB), step.posted) << step.freeMiB;
}

TEST_F(FreeDiskSpaceThreadTest, AMissingDataFolderIsMeasuredOnTheRoot) {
  SettingsRegistry::SetUserString("Settings", "WarningMB", "10");
  snprintf(StoreSettings::Instance().currentFolder, kPathSize, "%s/unmounted/volume",
           TempHome().c_str());
  StartWatch();
  EXPECT_EQ(NextCheck(1), Codes{32});
  EXPECT_EQ(g_watchMeasured, "/");
}

TEST_F(FreeDiskSpaceThreadTest, ChecksGoOnAfterTheThreadEndsUntilTheWatchIsGone) {
  SettingsRegistry::SetUserString("Settings", "WarningMB", "10");
  StartWatch();
  watch.RequestStop();
  watch.WaitForEnd();
  EXPECT_FALSE(watch.IsStarted());
  EXPECT_EQ(NextCheck(1), Codes{32});

  const size_t installed = runloop::Main().InstalledTimerCountForTesting();
  {
    ThreadFreeDiskSpace second{&target};
    second.Start();
    while (!second.HasTimerForTesting())
      sched_yield();
    EXPECT_EQ(runloop::Main().InstalledTimerCountForTesting(), installed + 1);
  }
  EXPECT_EQ(runloop::Main().InstalledTimerCountForTesting(), installed);
}

}  // namespace
