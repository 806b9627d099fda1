#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/shell/maker/maker_links.h"
#include "app/shell/single_instance.h"

class LPushNotificationClient;
class MainDialog;

// The application shell's side of the main window (LMainWindowShell): the single-instance
// listener that lives as long as the window, the arguments of a second instance (or the process's
// own, at start), the pending open-documents request, and the end of the application once the
// window has shut down; the push-notification client, the version check, the newsletter page and
// the window's links menu (empty: the main window has none); the about box, the usage counters
// with the closing prompts, the week thanks page on the 30-minute timer and the first-run thanks
// page. Installed by the application delegate for the life of the main window. Main thread.
class ApplicationShell : public LMainWindowShell {
 public:
  ApplicationShell();
  ~ApplicationShell();
  ApplicationShell(const ApplicationShell&) = delete;
  ApplicationShell& operator=(const ApplicationShell&) = delete;

  // The main window the shell serves; null when there is none.
  void SetWindow(MainDialog* window);
  MainDialog* Window() const { return window_; }

  // --- The open-documents request: one at a time; the window opens it once it is ready.
  // False when one is pending already (the new one is dropped).
  bool SetPendingDocuments(std::vector<std::string> paths);
  bool DocumentsPending() const { return documentsPending_; }
  // Set when the window took its start-up arguments (its first OpenDocumentsEvent).
  bool WindowReady() const { return windowReady_; }

  // Set while a quit that came from the system (a quitting signal, log out, restart, shut down)
  // runs: the closing prompts (rating, survey, related programs) are held back.
  bool quitFromSystem = false;

  // The single-instance listener of the main window.
  LMainWindowPipeListener pipeListener;

  // --- LMainWindowShell.
  void StartPushNotifications(LMainWindow& window) override;
  void StopPushNotifications() override;
  void OnPushNotificationCommand(uint32_t command) override;
  void StopPipeListener() override;
  void ShowAboutBox(LMainWindow& window) override;
  bool IsAboutBoxShown() override;
  void CloseAboutBox() override;
  void ShowSuiteDialog(LMainWindow& window) override;
  void LoadUsageCounts() override;
  void SaveUsageCounts() override;
  // LMainWindow::OnInstanceArguments: the request's reply, for the launch that sent it.
  std::string OnInstanceArguments(int count, const char* const* arguments) override;
  // LMainWindow::OpenDocumentsEvent: marks the window ready, then opens each pending path with
  // the main window's open-file operation and clears the request.
  void OpenDocumentsEvent() override;
  // The main window has shut down: the application terminates.
  void WriteTerminationByte() override;
  void OnThirtyMinuteTimer() override;
  void RunFirstRunServices() override;
  void CheckForNewVersion() override;
  // The related-programs wizard, or, when no program is left to offer, a message that says so.
  void ShowRelatedPrograms() override;
  void SignUpToNewsletter() override;
  bool HandleHelpLink(uint32_t command) override;
  std::string BugReportQuery() override;
  // The kept arguments, argv[0] included, as a second instance sends them.
  int ProcessArgumentCount() override;
  const char* const* ProcessArguments() override;

 private:
  MainDialog* window_ = nullptr;
  std::unique_ptr<LPushNotificationClient> push_;
  MakerHelpLinks helpLinks_;
  std::vector<std::string> pendingDocuments_;
  bool documentsPending_ = false;
  bool windowReady_ = false;
};
