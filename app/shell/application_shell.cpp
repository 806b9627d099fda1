/*
 * Does the main window's outside work: calls go on to free functions and service classes, while
 * the object keeps the state that spans calls. A documents request is parked by
 * SetPendingDocuments and opened by the next OpenDocumentsEvent, which also marks the window
 * ready. The shell does not own window_, which may be null, so methods that use it test it first
 * or pass the null on. The public quitFromSystem decides whether SaveUsageCounts runs the closing
 * prompts.
 */
#include "app/shell/application_shell.h"

#include <memory>

#include "app/crash/bug_report.h"
#include "app/crash/run_marker.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/about_box.h"
#include "app/shell/maker/like_survey.h"
#include "app/shell/maker/push_notification_client.h"
#include "app/shell/maker/update_check.h"
#include "app/shell/maker/usage_counters.h"
#include "app/shell/program_arguments.h"
#include "app/shell/setup/related_programs_page.h"
#include "app/shell/suite_dialog.h"
#include "app/shell/usage_counts.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/runloop/run_loop.h"

ApplicationShell::ApplicationShell() {
  InstallOnlineHelpUrlBuilder();
}

ApplicationShell::~ApplicationShell() {
  pipeListener.StopAll();
}

void ApplicationShell::SetWindow(MainDialog* window) {
  // The shell outlives the window, so the window's links pointer never dangles.
  window_ = window;
  if (window_)
    window_->helpLinks = &helpLinks_;
}

bool ApplicationShell::SetPendingDocuments(std::vector<std::string> paths) {
  // The flag decides, not the list, so an empty list also counts as a request and blocks the next
  // one. With {a, b} waiting, a call with {c} returns false and {a, b} stays.
  if (documentsPending_)
    return false;
  pendingDocuments_ = std::move(paths);
  documentsPending_ = true;
  return true;
}

void ApplicationShell::StartPushNotifications(LMainWindow& window) {
  push_ = std::make_unique<LPushNotificationClient>();
  push_->Start(&window);
}

void ApplicationShell::StopPushNotifications() {
  push_.reset();
}

void ApplicationShell::OnPushNotificationCommand(uint32_t command) {
  if (push_)
    (void)push_->OnCommand(command);
}

void ApplicationShell::StopPipeListener() {
  pipeListener.StopAll();
}

void ApplicationShell::ShowAboutBox(LMainWindow& window) {
  ::ShowAboutBox(window.GetView());
}

bool ApplicationShell::IsAboutBoxShown() {
  return ShownAboutBox() != nullptr;
}

void ApplicationShell::CloseAboutBox() {
  if (LAboutBox* box = ShownAboutBox())
    box->EndDialog(static_cast<int>(kCommandCancel));
}

void ApplicationShell::ShowSuiteDialog(LMainWindow& window) {
  ::ShowSuiteDialog(&window, nullptr);
}

void ApplicationShell::LoadUsageCounts() {
  UsageCounts::Load();
}

void ApplicationShell::SaveUsageCounts() {
  // A quit that the system asked for (a signal, the session's end) must not wait on a prompt that
  // nobody may answer: the closing sequence runs only when the user chose to quit.
  if (!quitFromSystem)
    UsageCounters::OnClose(nullptr);
  // Runs for both kinds of quit, so the counts are saved even when the prompts are skipped.
  UsageCounts::Save();
}

std::string ApplicationShell::OnInstanceArguments(int count, const char* const* arguments) {
  if (!window_)
    return {};
  // The buffer starts zeroed, so a call that writes nothing gives an empty reply. The returned
  // string copies the text up to the first zero byte before the buffer is freed.
  auto reply = std::make_unique<char[]>(kApiReplyBytes);
  (void)::OnInstanceArguments(*window_, count, arguments, reply.get());
  return reply.get();
}

void ApplicationShell::OpenDocumentsEvent() {
  windowReady_ = true;
  if (!documentsPending_)
    return;
  // The request is taken out and the flag cleared before a file is opened, so a request that
  // arrives during OpenFile can be parked instead of refused. Without a window the paths are
  // dropped.
  std::vector<std::string> paths = std::move(pendingDocuments_);
  pendingDocuments_.clear();
  documentsPending_ = false;
  if (!window_)
    return;
  for (const std::string& path : paths)
    window_->OpenFile(path.c_str());  // one too long is refused there, never cut
}

void ApplicationShell::WriteTerminationByte() {
  ClearRunMarkers();
  // Posted, so the caller can finish its own shutdown work before the run loop ends the
  // application; the markers are already cleared by then.
  runloop::Main().Post([] { appkit::Application::Shared().Terminate(); });
}

void ApplicationShell::OnThirtyMinuteTimer() {
  // The browser that the page opens in would take the keys the typist types.
  if (window_)
    window_->WhenTypistPauses([] { ShowThanksForTheWeekPage(); });
  else
    ShowThanksForTheWeekPage();
}

void ApplicationShell::RunFirstRunServices() {
  ShowFirstRunThanksPage();
}

void ApplicationShell::CheckForNewVersion() {
  CheckForUpdatesInteractive(window_);
}

void ApplicationShell::ShowRelatedPrograms() {
  if (ShowRelatedProgramsWizard())
    return;
  LMessageBox box(window_ ? window_->GetView() : nullptr, kNoRelatedProgramsText,
                  kRelatedPageTitle);
  (void)box.Run();
}

void ApplicationShell::SignUpToNewsletter() {
  OpenNewsletterPage();
}

bool ApplicationShell::HandleHelpLink(uint32_t command) {
  return RunLinkMenuCommand(helpLinks_, command);
}

std::string ApplicationShell::BugReportQuery() {
  return BugReportQueryText();
}

int ApplicationShell::ProcessArgumentCount() {
  return ArgumentCount();
}

const char* const* ApplicationShell::ProcessArguments() {
  return ArgumentList();
}
