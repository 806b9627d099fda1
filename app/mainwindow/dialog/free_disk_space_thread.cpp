#include "app/mainwindow/dialog/free_disk_space_thread.h"

#include <algorithm>

#include "app/mainwindow/dialog/main_dialog_folders.h"
#include "core/files/file_system.h"
#include "core/settings/settings_registry.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/record/store_settings.h"
#include "platform/runloop/run_loop.h"

ThreadFreeDiskSpace::ThreadFreeDiskSpace(LQueuedNotifyDataHandler* const* messageTarget)
    : messageTarget_(messageTarget) {}

ThreadFreeDiskSpace::~ThreadFreeDiskSpace() {
  {
    LAutoLock hold(timerLock_);
    if (timer_ != 0)
      runloop::Main().RemoveTimer(timer_);
    timer_ = 0;
  }
  StopAndWait();
}

void ThreadFreeDiskSpace::Run() {
  SetCurrentThreadTag("TVDiskSpace");
  warned_ = false;
  {
    LAutoLock hold(timerLock_);
    ArmTimer(kCheckIntervalMs);
  }
  // The checks run on the main loop's timer; the thread only waits, without waking, for its stop.
  (void)Sleep();
}

void ThreadFreeDiskSpace::Check() {
  // An unreachable data folder (an unmounted volume) is measured on the root volume.
  const char* folder = StoreSettings::Instance().currentFolder;
  const char* measured = folder[0] != '\0' && FileExists(folder) ? folder : "/";
  const uint32_t freeMiB = static_cast<uint32_t>(FreeDiskSpaceBytes(measured) >> 20);
  const int warningMiB = SettingsRegistry::GetUserInt("Settings", "WarningMB", 0);
  if (warningMiB > 0 && freeMiB < static_cast<uint32_t>(warningMiB)) {
    if (!warned_.exchange(true))
      LQueuedNotifyDataHandler::PostCode(messageTarget_, kSpaceLowMessage);
  } else if (warned_.exchange(false)) {
    LQueuedNotifyDataHandler::PostCode(messageTarget_, kSpaceBackMessage);
  }
  const int64_t delayMs = NextCheckDelayMs(freeMiB, warningMiB);
  LAutoLock hold(timerLock_);
  ArmTimer(delayMs);
}

void ThreadFreeDiskSpace::CheckSoon() {
  LAutoLock hold(timerLock_);
  if (timer_ != 0)
    ArmTimer(kCheckIntervalMs);
}

int64_t ThreadFreeDiskSpace::NextCheckDelayMs(uint32_t freeMiB, int warningMiB) const {
  // A warning that shows goes as soon as space is back, which one deleted file can bring.
  if (warned_)
    return kCheckIntervalMs;
  if (warningMiB <= 0)
    return kLongestCheckIntervalMs;
  // Not warned, so the space is at or above the level: the crossing is at least this far off.
  const uint64_t aboveMiB = freeMiB - static_cast<uint32_t>(warningMiB);
  const int64_t fillMs = static_cast<int64_t>(aboveMiB * 1000 / kFastestFillMiBPerSecond);
  return std::clamp(fillMs, kCheckIntervalMs, kLongestCheckIntervalMs);
}

bool ThreadFreeDiskSpace::HasTimerForTesting() {
  LAutoLock hold(timerLock_);
  return timer_ != 0;
}

void ThreadFreeDiskSpace::ArmTimer(int64_t delayMs) {
  runloop::Loop& loop = runloop::Main();
  if (timer_ != 0 && loop.SetTimerNextFire(timer_, delayMs))
    return;
  timer_ = loop.AddTimer(delayMs, [this](runloop::TimerId) { Check(); });
}
