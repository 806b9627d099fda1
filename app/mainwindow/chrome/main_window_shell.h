#pragma once

#include <cstdint>
#include <string>

class LMainWindow;

// What the main window uses of the application shell: the objects that live as long as the main
// window (push-notification client, single-instance pipe listener, about box, usage counters)
// and the shell's handlers of start-up arguments, opened documents, the 30-minute timer, the
// first-run services, the version check, the related programs, the newsletter and the help links.
// The shell installs its implementation once at start-up; until then the main window calls none of
// these. Main thread.
class LMainWindowShell {
 public:
  static void Install(LMainWindowShell* shell);
  static LMainWindowShell* Installed();

  // The push-notification client: started with the window, stopped at shutdown, and its
  // commands (810 to 813).
  virtual void StartPushNotifications(LMainWindow& window) = 0;
  virtual void StopPushNotifications() = 0;
  virtual void OnPushNotificationCommand(uint32_t command) = 0;
  // The single-instance pipe listener: stopped and waited for at shutdown.
  virtual void StopPipeListener() = 0;
  // The about box.
  virtual void ShowAboutBox(LMainWindow& window) = 0;
  virtual bool IsAboutBoxShown() = 0;
  virtual void CloseAboutBox() = 0;
  // The maker's suite dialog over the window (command 98).
  virtual void ShowSuiteDialog(LMainWindow& window) = 0;
  // The usage counters, loaded when the window object is made and saved at shutdown.
  virtual void LoadUsageCounts() = 0;
  virtual void SaveUsageCounts() = 0;
  // Arguments as a second instance would send them (at most 128, each at most 259 bytes); the
  // reply of their request (empty when there was none).
  virtual std::string OnInstanceArguments(int count, const char* const* arguments) = 0;
  // A pending request of the system to open documents, when there is one.
  virtual void OpenDocumentsEvent() = 0;
  // One byte to the application's termination pipe: the main window has shut down.
  virtual void WriteTerminationByte() = 0;
  // The 30-minute timer has fired.
  virtual void OnThirtyMinuteTimer() = 0;
  // Launch at login and the other services of a first start.
  virtual void RunFirstRunServices() = 0;
  virtual void CheckForNewVersion() = 0;
  // The maker's other programs offered as optional extras.
  virtual void ShowRelatedPrograms() = 0;
  virtual void SignUpToNewsletter() = 0;
  // The window's help links (9021 to 9039 and others); true when the command was one.
  virtual bool HandleHelpLink(uint32_t command) = 0;
  // The query of the bug-report page ("?..."): installation id, diagnostic and referral data.
  virtual std::string BugReportQuery() = 0;
  // The process's own arguments, handed on at start-up (argv without the program).
  virtual int ProcessArgumentCount() = 0;
  virtual const char* const* ProcessArguments() = 0;

 protected:
  ~LMainWindowShell() = default;
};
