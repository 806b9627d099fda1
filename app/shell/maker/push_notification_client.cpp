/*
 * Fetches a notification file, picks one record from it, shows it in the main window's notice bar
 * and saves what the user did with it. A low-priority thread does the waiting, downloading,
 * reading and choosing; OnData then copies the choice into `notification` and posts a command to
 * the main thread, where OnCommand shows the bar and serves its buttons and close cross. The
 * answer goes into the settings group of the record's id, which PushNotificationPasses reads when
 * records are chosen again. The thread returns after handing over one record.
 */
#include "app/shell/maker/push_notification_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_info_bar.h"
#include "app/mainwindow/chrome/main_window.h"
#include "app/shell/maker/maker_clock.h"
#include "core/components/maker_hosts.h"
#include "core/components/sibling_apps.h"
#include "core/files/app_folders.h"
#include "core/files/caches_folder.h"
#include "core/files/copy_or_replace_file.h"
#include "core/files/file_system.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "core/threads/progress_task.h"
#include "core/threads/signal_object.h"
#include "gui/commands/command_delivery.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"

namespace {

// Five minutes and one minute. The constructor reads both, so a client keeps the waits it was made
// with.
std::atomic<int> g_firstWaitMs{300000};
std::atomic<int> g_retryWaitMs{60000};

// The notification file is small; more than this is not a notification file.
constexpr off_t kMaxFileBytes = 1 << 20;

// The file's text, read under a shared lock; false when it cannot be opened or read.
bool ReadNotificationFile(const char* path, std::string& text) {
  // O_NONBLOCK keeps the open from hanging if the path turns out to be a FIFO without a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info;
  // LOCK_NB gives up at once when another process holds an exclusive lock. The size is tested
  // before the buffer is made, so an oversized file costs no memory.
  bool ok =
      flock(fd, LOCK_SH | LOCK_NB) == 0 && fstat(fd, &info) == 0 && info.st_size <= kMaxFileBytes;
  if (ok) {
    text.resize(size_t(info.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = read(fd, text.data() + got, text.size() - got);
      if (n <= 0)
        break;
      got += size_t(n);
    }
    // Cuts off the zero bytes that the first resize put past the last byte read, in case the file
    // ended early.
    text.resize(got);
  }
  // Closing the descriptor gives up the shared lock too.
  close(fd);
  return ok;
}

// Saves the current time as decimal text, the form in which PushNotificationPasses reads it back
// as a number.
void StoreTime(const char* group, const char* name) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", int(MakerNow()));
  SettingsRegistry::SetUserString(group, name, text);
}

// A record the notice bar can show: known system and action values, ordered ranges, a message.
bool WellFormed(const LPushNotificationData& record) {
  // The cast also catches -1, which IndexOf gives for an unknown name: as uint32_t it is
  // 4294967295 and fails the test.
  return uint32_t(record.os) < 3 && record.osMin <= record.osMax &&
         record.appMin <= record.appMax && record.buildMin <= record.buildMax &&
         record.body[0] != '\0';
}

// The install button's work: the named program, fetched and checked like every program installed
// on demand.
class InstallTask : public LProgressTask {
 public:
  InstallTask(const char* title, const char* key) : LProgressTask(title) {
    descriptor_.InitEmpty(key);
  }
  int Operation() override { return DownloadInstallOnDemandApp(this, descriptor_); }

 private:
  LaunchDescriptor descriptor_;
};

}  // namespace

bool IsPlainProgramKey(const char* key) {
  // The slash test refuses "../wavetool"; the second test is needed for a bare "..", which has no
  // slash.
  return key[0] && !strchr(key, '/') && !strstr(key, "..");
}

bool IsButtonUsable(const LPushNotificationButton& button) {
  // An install button is offered only for a program that can be installed: a plain name whose
  // archive has a pinned digest.
  return button.action != kPushActionInstall ||
         (IsPlainProgramKey(button.programKey) && IsSiblingImagePinned(button.programKey));
}

bool PollPushNotificationFile(LPushNotificationClient* client, char (&path)[kPathSize]) {
  path[0] = '\0';
  char folder[kPathSize];
  if (!GetAppSupportFolder(folder) || !PathJoin(path, folder, kPushNotificationFileName, ""))
    return false;
  const int64_t polled = SettingsRegistry::GetUserInt64("PushNotifications", "Polled", 0);
  const int64_t now = MakerNow();
  // Inside the week the file on disk decides. After a poll at 1800000000 the server is next asked
  // at 1800604801, since the last second of the week still counts as inside. A stored 0 means no
  // poll yet and goes on to the download.
  if (polled > 0 && polled + kPushPollSeconds >= now)
    return FileExists(path);
  char caches[kPathSize], temp[kPathSize];
  if (!GetCachesFolder(caches) || !PathJoin(temp, caches, "0XXXXXX", ""))
    return false;
  // mkostemp replaces the six X's in `temp` itself, so from here on `temp` names a new file of
  // this call alone.
  const int fd = mkostemp(temp, O_CLOEXEC);  // private to the user (0600)
  if (fd < 0)
    return false;
  // Only the name is needed from here on, as the download is given the path.
  close(fd);
  char url[kPathSize];
  MakerUrl(url, sizeof url, GetMakerHosts().components, kPushNotificationUrlPath);
  const int result = NetworkServices::Get().DownloadUrlToFile(client, url, temp, 1);
  bool available = false;
  // A failed download counts as a poll too, so the server is left alone for a week. A cancelled
  // one leaves "Polled" as it was, and the next run asks again.
  if (result != kResultCancelled) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", (long long)now);
    SettingsRegistry::SetUserString("PushNotifications", "Polled", text);
    if (result == kResultDone) {
      // rename swaps the new file in as one step, so a reader finds either the old text or the
      // new, never half of one. It cannot cross file systems; EXDEV reports that case, and the
      // file is copied instead.
      if (rename(temp, path) == 0)
        available = true;
      else if (errno == EXDEV)
        available = CopyOrReplaceFile(temp, path);
    }
  }
  // After a successful rename the name is gone and this does nothing; in the other cases it
  // removes the leftover.
  unlink(temp);
  return available;
}

std::vector<std::unique_ptr<LPushNotificationData>> ReadPushNotifications(const char* path,
                                                                          LWaitInterface* wait) {
  std::vector<std::unique_ptr<LPushNotificationData>> records;
  std::string text;
  if (!ReadNotificationFile(path, text))
    return records;
  PushNotificationReader reader(text.data(), text.size());
  while (!wait->IsCancelled()) {
    auto record = std::make_unique<LPushNotificationData>();
    bool dropped = false;
    if (!reader.Next(*record, dropped))
      break;
    if (!dropped)
      records.push_back(std::move(record));
  }
  return records;
}

// File order is the order of preference. The result still belongs to `records`, so the list must
// outlive its use; OnData takes a copy for that reason.
const LPushNotificationData* ChoosePushNotification(
    const std::vector<std::unique_ptr<LPushNotificationData>>& records,
    time_t now) {
  for (const auto& record : records) {
    if (PushNotificationPasses(*record, now))
      return record.get();
  }
  return nullptr;
}

LPushNotificationClient::LPushNotificationClient()
    : firstWaitMs_(g_firstWaitMs.load()), retryWaitMs_(g_retryWaitMs.load()) {}

ScopedRestore LPushNotificationClient::SetWaitsForTesting(int firstMs, int retryMs) {
  // The values found here are the ones put back, so nested calls must be undone in reverse order.
  const int oldFirst = g_firstWaitMs.exchange(firstMs);
  const int oldRetry = g_retryWaitMs.exchange(retryMs);
  return ScopedRestore([oldFirst, oldRetry] {
    g_firstWaitMs = oldFirst;
    g_retryWaitMs = oldRetry;
  });
}

LPushNotificationClient::~LPushNotificationClient() {
  // The thread must end here and not in the base destructor: by then `probe_` and `notification`,
  // which Run uses, would already be destroyed.
  StopAndWait();
}

void LPushNotificationClient::Start(LMainWindow* window) {
  // Set before the thread starts, because Run reads it without a lock.
  mainWindow = window;
  if (SettingsRegistry::GetUserInt("Settings", "Runs", 0) >= 2)
    LThread::Start(kPriorityLow);
}

bool LPushNotificationClient::WindowReady() {
  if (probe_)
    return probe_();
  // Windows live on the main thread: ask there, and wait for the answer or the stop.
  struct Answer {
    LSignalObject done;
    std::atomic<bool> ready{false};
  };
  // A stop can end the wait before the main loop gets to the closure. Shared ownership keeps the
  // answer alive for whichever side finishes last.
  auto answer = std::make_shared<Answer>();
  runloop::Main().Post([answer] {
    LMainWindow* window = LMainWindow::Get();
    appkit::Window* native = window ? window->window.get() : nullptr;
    // Stored before the signal is set, so the waiting thread reads the final value.
    answer->ready = native && !window->holdPushNotification && native->IsKeyWindow();
    answer->done.Set();
  });
  return WaitFd(answer->done, -1) == 0 && answer->ready;
}

void LPushNotificationClient::Run() {
  if (Sleep(firstWaitMs_))
    return;
  char path[kPathSize];
  if (!PollPushNotificationFile(this, path))
    return;
  const std::vector<std::unique_ptr<LPushNotificationData>> records =
      ReadPushNotifications(path, this);
  if (records.empty())
    return;
  for (;;) {
    // A stop during reading leaves a shortened list, which must not be used.
    if (IsCancelled())
      return;
    // Chosen anew in each round because the clock moves on: a start date may arrive or a reminder
    // fall due while the thread waits. The file itself is not read again.
    const LPushNotificationData* chosen = ChoosePushNotification(records, MakerNow());
    if (chosen) {
      if (!mainWindow)
        return;
      if (WindowReady()) {
        OnData(*chosen);
        return;
      }
    }
    if (Sleep(retryWaitMs_))
      return;
  }
}

void LPushNotificationClient::OnData(const LPushNotificationData& record) {
  // The copy must be complete before the post, as the main thread reads `notification` once the
  // command arrives.
  notification.CopyFrom(record);
  LMainWindow* window = mainWindow;
  runloop::Main().Post([window] {
    // The window may be gone by the time this runs, so its pointer is compared before it is used.
    // The closure captures the window alone and does not depend on the client still existing.
    if (LMainWindow::Get() == window)
      PostCommandToWindow(window, kPushShowCommand);
  });
}

bool LPushNotificationClient::OnCommand(uint32_t command) {
  switch (command) {
    case kPushShowCommand: {
      // With nothing held the command is still ours, so it is reported as handled.
      if (!mainWindow || !notification.id[0])
        return true;
      const LPushNotificationButton& b1 = notification.button1;
      const LPushNotificationButton& b2 = notification.button2;
      const LPushNotificationButton* shown[2] = {};
      int commands[2] = {-1, -1};
      int count = 0;
      // Button 2 counts only when button 1 has an action. If button 1 is an install button that
      // cannot be used, button 2 moves to the first place on the bar but keeps command 812, so
      // OnCommand still finds the right button.
      if (b1.action != kPushActionNone) {
        if (IsButtonUsable(b1)) {
          shown[count] = &b1;
          commands[count++] = int(kPushButton1Command);
        }
        if (b2.action != kPushActionNone && IsButtonUsable(b2)) {
          shown[count] = &b2;
          commands[count++] = int(kPushButton2Command);
        }
      }
      mainWindow->infoBar.Show(notification.body, shown[0] ? shown[0]->label : nullptr, commands[0],
                               shown[1] ? shown[1]->label : nullptr, commands[1], nullptr, -1, 0,
                               0);
      // Sends the close cross to this client, so that closing the bar marks the notification as
      // viewed. HideBar must undo this, or the cross of a later notice would arrive here too.
      mainWindow->infoBar.closeButton.command = kPushClosedCommand;
      return true;
    }
    case kPushButton1Command:
    case kPushButton2Command: {
      if (!notification.id[0] || !WellFormed(notification))
        return true;
      HideBar();
      // A copy, so the button stays intact while OnButton runs a modal task.
      const LPushNotificationButton button =
          command == kPushButton1Command ? notification.button1 : notification.button2;
      OnButton(button);
      // Cleared last, since MarkViewed and RemindLater build the settings group from the held id.
      // A repeated click then finds no id and does nothing.
      notification.Clear();
      return true;
    }
    case kPushClosedCommand:
      HideBar();
      MarkViewed();
      notification.Clear();
      return true;
    default:
      return false;
  }
}

void LPushNotificationClient::HideBar() {
  if (!mainWindow)
    return;
  mainWindow->infoBar.closeButton.command = kCommandHideInfoBar;
  mainWindow->infoBar.Hide();
}

void LPushNotificationClient::OnButton(const LPushNotificationButton& button) {
  switch (button.action) {
    case kPushActionWebPage:
      (void)OpenUrlOrPath(button.data.c_str());
      MarkViewed();
      return;
    case kPushActionInstall: {
      // The key comes from the server: it may only name a program, never a path.
      if (!IsPlainProgramKey(button.programKey))
        return;
      char title[kPushTextSize + 8];
      std::snprintf(title, sizeof title, kRunTitleFormat, button.programKey);
      InstallTask task(title, button.programKey);
      // A cancelled or failed installation stores nothing, so the notification may be offered
      // again in another run.
      if (task.RunModal(mainWindow) == kResultDone)
        MarkViewed();
      return;
    }
    case kPushActionLater:
      RemindLater();
      return;
    default:
      return;
  }
}

void LPushNotificationClient::MarkViewed() {
  char group[kPushTextSize + 32];
  PushNotificationGroup(notification.id, group);
  (void)SettingsRegistry::CreateKeyPath(kSettingsCurrentUser, group);
  StoreTime(group, "Viewed");
  // The group keeps one answer at a time; a final one replaces the reminder.
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, group, "RemindLater");
}

// Puts the notification off: one stored at 1800000000 passes again from 1800043200 on, as long as
// its other conditions hold.
void LPushNotificationClient::RemindLater() {
  char group[kPushTextSize + 32];
  PushNotificationGroup(notification.id, group);
  (void)SettingsRegistry::CreateKeyPath(kSettingsCurrentUser, group);
  StoreTime(group, "RemindLater");
  // "Viewed" is tested first and would hide the notification for good, whatever the reminder says.
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, group, "Viewed");
}
