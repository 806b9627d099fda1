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
#include "platform/testing/scoped_restore.h"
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

// A disk that fills from `startMiB` at `rateMiBPerSecond` from the virtual time `sinceMs`; each
// measure is recorded.
struct FillingDisk {
  uint64_t startMiB = 0;
  uint64_t rateMiBPerSecond = 0;
  int64_t sinceMs = 0;
  std::vector<int64_t> checkedAtMs;
};
FillingDisk g_fillingDisk;

uint64_t FillingDiskFreeBytes(const char*) {
  const int64_t nowMs = runloop::Main().NowMs();
  g_fillingDisk.checkedAtMs.push_back(nowMs);
  const uint64_t filledMiB =
      g_fillingDisk.rateMiBPerSecond * static_cast<uint64_t>(nowMs - g_fillingDisk.sinceMs) / 1000;
  return (filledMiB < g_fillingDisk.startMiB ? g_fillingDisk.startMiB - filledMiB : 0) << 20;
}

constexpr int64_t kClockStepMs = 100;

// Moves the virtual clock in small steps for up to `limitMs`, until a message arrived; returns
// the virtual time at which it did, -1 when none did.
int64_t RunClockUntilMessage(DiskWatchMessages& messages, int64_t limitMs) {
  const int64_t endMs = runloop::Main().NowMs() + limitMs;
  while (messages.codes.empty() && runloop::Main().NowMs() < endMs) {
    runloop::Main().AdvanceClockForTesting(kClockStepMs);
    runloop::Main().RunUntilIdle();
  }
  return messages.codes.empty() ? -1 : runloop::Main().NowMs();
}

// However fast the checks are spaced, a disk that fills no faster than the watch allows for is
// warned of within 2 seconds of falling below the level.
TEST_F(FreeDiskSpaceThreadTest, AFillingDiskIsWarnedOfWithin2SecondsOfTheCrossing) {
  const struct {
    uint64_t startMiB;
    uint64_t rateMiBPerSecond;
    int levelMiB;
  } disks[] = {
      {1 << 20, ThreadFreeDiskSpace::kFastestFillMiBPerSecond, 300},  // 1 TiB at full speed
      {100 << 10, ThreadFreeDiskSpace::kFastestFillMiBPerSecond, 300},
      {100 << 10, 50, 5000},  // a slow fill from far above
      {2000, 5, 300},
      {301, 1, 300},  // from just above the level
  };
  ScopedRestore filling = SetFreeDiskSpaceForTesting(&FillingDiskFreeBytes);
  for (const auto& disk : disks) {
    SettingsRegistry::SetUserString("Settings", "WarningMB", std::to_string(disk.levelMiB).c_str());
    g_fillingDisk = {disk.startMiB, disk.rateMiBPerSecond, runloop::Main().NowMs(), {}};
    messages.codes.clear();
    ThreadFreeDiskSpace disksWatch{&target};
    disksWatch.Start();
    while (!disksWatch.HasTimerForTesting())
      sched_yield();
    // The first moment at which less than the level is free.
    const uint64_t aboveMiB = disk.startMiB - static_cast<uint64_t>(disk.levelMiB);
    const uint64_t fillMs =
        ((aboveMiB + 1) * 1000 + disk.rateMiBPerSecond - 1) / disk.rateMiBPerSecond;  // rounded up
    const int64_t crossingMs = g_fillingDisk.sinceMs + static_cast<int64_t>(fillMs);
    const int64_t warnedAtMs = RunClockUntilMessage(
        messages, crossingMs - g_fillingDisk.sinceMs + 2 * ThreadFreeDiskSpace::kCheckIntervalMs);
    const std::string label = std::to_string(disk.startMiB) + " MiB at " +
                              std::to_string(disk.rateMiBPerSecond) + " MiB/s";
    ASSERT_NE(warnedAtMs, -1) << label << ": no warning";
    EXPECT_EQ(messages.codes, Codes{ThreadFreeDiskSpace::kSpaceLowMessage}) << label;
    EXPECT_GE(warnedAtMs, crossingMs) << label;
    EXPECT_LE(warnedAtMs, crossingMs + ThreadFreeDiskSpace::kCheckIntervalMs + kClockStepMs)
        << label;
  }
}

// A disk far above the level, or without a level, is looked at about once a minute rather than
// every 2 seconds, until the level may have changed.
TEST_F(FreeDiskSpaceThreadTest, ADiskFarAboveTheLevelIsCheckedSeldomUntilAskedSooner) {
  ScopedRestore filling = SetFreeDiskSpaceForTesting(&FillingDiskFreeBytes);
  g_fillingDisk = {1 << 20, 0, runloop::Main().NowMs(), {}};
  constexpr int64_t kTenMinutesMs = 600000;
  for (const char* level : {"300", "0"}) {
    SettingsRegistry::SetUserString("Settings", "WarningMB", level);
    g_fillingDisk.checkedAtMs.clear();
    ThreadFreeDiskSpace steadyWatch{&target};
    steadyWatch.Start();
    while (!steadyWatch.HasTimerForTesting())
      sched_yield();
    EXPECT_EQ(RunClockUntilMessage(messages, kTenMinutesMs), -1) << level;
    EXPECT_LE(g_fillingDisk.checkedAtMs.size(),
              size_t{1 + kTenMinutesMs / ThreadFreeDiskSpace::kLongestCheckIntervalMs})
        << level;

    // A level above the free space, set while the checks are far apart, shows within 2 seconds
    // of the request.
    SettingsRegistry::SetUserString("Settings", "WarningMB", std::to_string(2 << 20).c_str());
    const int64_t askedMs = runloop::Main().NowMs();
    steadyWatch.CheckSoon();
    EXPECT_EQ(RunClockUntilMessage(messages, kTenMinutesMs),
              askedMs + ThreadFreeDiskSpace::kCheckIntervalMs)
        << level;
    messages.codes.clear();
  }
}

}  // namespace
