#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/maker/push_notification_data.h"
#include "core/files/path.h"
#include "core/threads/thread.h"

class LWaitInterface;
class ScopedRestore;

class LMainWindow;

// The notification file's name in the application-support folder, its path on the maker's
// component server, and the least time between two polls of the server.
inline constexpr char kPushNotificationFileName[] = "notifications-en.txt";
inline constexpr char kPushNotificationUrlPath[] = "/components/notifications/tarvel.txt";
inline constexpr int64_t kPushPollSeconds = 604800;

// The commands of a shown notification: show it, button 1, button 2, the bar closed.
inline constexpr uint32_t kPushShowCommand = 810;
inline constexpr uint32_t kPushButton1Command = 811;
inline constexpr uint32_t kPushButton2Command = 812;
inline constexpr uint32_t kPushClosedCommand = 813;

// Offers at most one of the maker's notifications a run in the main window's notice bar. Its
// thread fetches the notification file at most once a week, reads its records and hands the first
// that fits this system, program and day to the main window once that window is the key window
// and does not hold notifications back. What the user did with a notification is kept per id in
// the settings, so an acted-on or closed one is not offered again. Owned by the application shell
// for the main window's life; the commands run on the main thread.
class LPushNotificationClient : public LThread {
 public:
  LPushNotificationClient();
  ~LPushNotificationClient() override;

  // Remembers the window and starts the thread (low priority) when the program ran at least twice.
  void Start(LMainWindow* window);
  void Run() override;
  // Holds a copy of the record and posts the show command to the main window.
  void OnData(const LPushNotificationData& record);
  // Commands 810 to 813; false for any other.
  bool OnCommand(uint32_t command);
  void OnButton(const LPushNotificationButton& button);
  void MarkViewed();
  void RemindLater();

  // The waits of the clients made from now on before the first look at the file and between
  // looks for the key window, until the returned restorer puts back 300000 and 60000 ms.
  static ScopedRestore SetWaitsForTesting(int firstMs, int retryMs);
  // Asked on the client's thread whether the main window may show a notification now; by default
  // the main thread is asked whether the window is key and does not hold notifications back.
  void SetWindowReadyProbeForTesting(std::function<bool()> probe) { probe_ = std::move(probe); }

  LMainWindow* mainWindow = nullptr;
  LPushNotificationData notification;  // held while its id is not empty

 private:
  bool WindowReady();
  // Hides the notice bar and gives its close cross back its own command.
  void HideBar();

  int firstWaitMs_;
  int retryWaitMs_;
  std::function<bool()> probe_;
};

// Makes sure the notification file is at `path` (the application-support folder's): downloads it
// when the last poll is a week old or more. True when the file is there afterwards.
bool PollPushNotificationFile(LPushNotificationClient* client, char (&path)[kPathSize]);

// The records of the notification file at `path` that are not dropped, in file order; none when
// the file cannot be read. Reading stops when `wait` is cancelled.
std::vector<std::unique_ptr<LPushNotificationData>> ReadPushNotifications(const char* path,
                                                                          LWaitInterface* wait);
// The first of `records` that fits this system, program and day at `now`; null when none does.
const LPushNotificationData* ChoosePushNotification(
    const std::vector<std::unique_ptr<LPushNotificationData>>& records,
    time_t now);

// Whether a program key from the notification file names a program plainly: not empty, no '/',
// no "..".
bool IsPlainProgramKey(const char* key);
// Whether a button may be shown: an install button only for a plain program name whose archive
// has a pinned digest (an installation that could never succeed is not offered).
bool IsButtonUsable(const LPushNotificationButton& button);
