/*
 * Runs the application's life around one main window object, from launch to termination, and leads
 * signals, the quit key and quit events into the same closing path. Launching has two steps: the
 * first makes the window object and hooks up signals and notifications, the second runs the start
 * checks and builds the native window. A signal travels from its handler through a pipe to a watch
 * on the main loop, which notes the reason and calls QuitOnSignal. That ends the modal runs, then
 * sends a quit event through HandleEvent to CloseMainWindowIfAllowed. The pipe and the delegate
 * pointer are file-wide, so one delegate at a time can hear signals.
 */
#include "app/shell/app_delegate.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/crash/run_marker.h"
#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/program_arguments.h"
#include "app/shell/scheduled_launch.h"
#include "app/shell/setup/first_run_setup.h"
#include "app/shell/setup/self_install.h"
#include "app/shell/single_instance.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/messages/message_box.h"
#include "gui/modal/progress_task_host.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"

namespace {

constexpr char kDelegateSettingsKey[] = "Settings";

// The quitting signals reach the main loop through a pipe: the handler only writes the signal's
// number.
int g_signalPipe[2] = {-1, -1};
// Installing and removing both walk this list, so a signal added here also gets its default action
// back.
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
// The delegate that hears the signals, while it does: a quit waiting for modal runs to return
// looks again through it.
LAppDelegate* g_signalDelegate = nullptr;
// How long a quit waits before it looks again whether the aborted modal runs have returned.
constexpr int64_t kModalEndRetryMs = 20;

// Runs in signal context, where few calls are allowed; write is one of them. It may change errno,
// which the interrupted code may be about to read, so the value is put back. The pipe doesn't
// block: when it is full the byte is dropped, but earlier bytes still wake the loop.
void OnSessionEndSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  (void)!write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

// A missing or empty value and exactly "0" count as off; anything else, even "00", counts as on.
bool IsSettingsFlagSet(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kDelegateSettingsKey, name, "", value);
  return value[0] != 0 && strcmp(value, "0") != 0;
}

bool IsSystemQuitReason(uint32_t reason) {
  return reason == kQuitReasonQuitAll || reason == kQuitReasonRestart ||
         reason == kQuitReasonShutDown || reason == kQuitReasonLogOut;
}

int ReopenApplication(MainDialog& window) {
  char shown[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kDelegateSettingsKey, "MainWindowShownAtStartup", "", shown);
  // Only a value that starts with '0' holds the window back, so an unset value lets it come to the
  // front. A minimised window comes up even with '0'.
  if (shown[0] == '0') {
    appkit::Window* native = window.window.get();
    if (!native || !native->IsMiniaturized())
      return 0;
  }
  BringApplicationFront(window);
  return 0;
}

int OpenDocuments(MainDialog& window, ApplicationShell& shell, const AppEvent& event) {
  // A new list isn't taken while an earlier one is pending. Otherwise the shell stores the paths
  // first and opens them at once only when its window is ready.
  if (shell.DocumentsPending() || !event.documents)
    return 0;
  (void)shell.SetPendingDocuments(*event.documents);
  if (shell.WindowReady())
    shell.OpenDocumentsEvent();
  (void)window;
  return 0;
}

int Quit(MainDialog& window, ApplicationShell& shell, const AppEvent& event) {
  // Set before the close is tried, so that the closing code can see who asked. An event without a
  // reason counts as the user's quit.
  shell.quitFromSystem = event.quitReason && IsSystemQuitReason(*event.quitReason);
  BringApplicationFront(window);
  if (CloseMainWindowIfAllowed(window))
    return 0;
  // After a refusal the mark must go, or a later close by the user would pass for the system's.
  shell.quitFromSystem = false;
  return kUserCancelledResult;
}

}  // namespace

bool CloseMainWindowIfAllowed(MainDialog& window) {
  appkit::Application& app = appkit::Application::Shared();
  appkit::Window* modal = app.ModalWindow();
  // The main window's own modal run doesn't block the close, another window's does. CanCancel
  // stands last, so the window is asked only when nothing else has already refused.
  if (window.quitInProgress || app.IsTerminating() || (modal && modal != window.window.get()) ||
      !window.CanCancel(kCommandQuit))
    return false;
  if (appkit::Window* native = window.window.get()) {
    if (native->IsMiniaturized())
      native->Deminiaturize();
    else if (!native->IsVisible())
      window.ShowWindow(true);
  }
  window.Close();
  return true;
}

int HandleAppleEvent(MainDialog& window, ApplicationShell& shell, const AppEvent& event) {
  // An unreadable id, another event class and an unknown id all give 0, the same result as a
  // handled event, so 0 doesn't tell the caller that something was done.
  if (!event.eventId)
    return 0;
  if (event.eventClass == kCoreEventClass) {
    switch (*event.eventId) {
      case kOpenApplicationEvent:
      case kReopenApplicationEvent:
        // The main window's reopen hook never claims the event.
        return ReopenApplication(window);
      case kOpenDocumentsEvent:
        return OpenDocuments(window, shell, event);
      case kQuitApplicationEvent:
        return Quit(window, shell, event);
      default:
        break;
    }
  }
  return 0;
}

LAppDelegate::LAppDelegate() = default;

LAppDelegate::~LAppDelegate() {
  // Goes first, so that neither the pipe watch nor the key monitor can call into a delegate that
  // is being destroyed.
  RemoveSessionEndSignals();
  for (uint64_t id : observers_)
    if (id)
      appkit::NotificationCenter::Default().RemoveObserver(id);
  // Still set only when ApplicationWillTerminate hasn't run; the listener stops before the window
  // goes, as it does there.
  if (mainWindow_) {
    shell_.pipeListener.StopAll();
    mainWindow_.reset();
  }
  if (LMainWindowShell::Installed() == &shell_)
    LMainWindowShell::Install(nullptr);
}

void LAppDelegate::ApplicationWillFinishLaunching() {
  appkit::Application& app = appkit::Application::Shared();
  // Another start runs: it takes the arguments (after its set-up, when that still runs), and this
  // one ends before it touches anything the two share, saying so when a file request failed.
  InstanceReply reply;
  if (ForwardToRunningInstance(&reply)) {
    exitStatus_ = ReportInstanceReply(reply, ArgumentCount(), ArgumentList(), stderr);
    app.Terminate();
    return;
  }
  StartInstanceListener(shell_.pipeListener);
  // The set-up's pages run progress windows (a download) before the main window exists.
  InstallProgressTaskHost();
  if (!RunFirstRunSetup()) {
    app.Terminate();
    return;
  }
  // Installed before the window is constructed, so the shell can already be found during
  // construction.
  LMainWindowShell::Install(&shell_);
  mainWindow_.reset(maker_ ? maker_() : MainDialog::Construct());
  shell_.SetWindow(mainWindow_.get());
  InstallSessionEndSignals();
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  // The callbacks capture this, so the ids are kept for the destructor to remove them. They stay 0
  // when launching ended early, and the destructor skips those.
  observers_[0] =
      center.AddObserver(appkit::kApplicationWillTerminateNotification, nullptr,
                         [this](const appkit::Notification&) { ApplicationWillTerminate(); });
  // The notice is the one sent after hiding, so ApplicationWillHide runs when the application is
  // already hidden, whatever its name says.
  observers_[1] =
      center.AddObserver(appkit::kApplicationDidHideNotification, nullptr,
                         [this](const appkit::Notification&) { ApplicationWillHide(); });
  observers_[2] =
      center.AddObserver(appkit::kApplicationDidUnhideNotification, nullptr,
                         [this](const appkit::Notification&) { ApplicationWillUnhide(); });
}

void LAppDelegate::ApplicationDidFinishLaunching() {
  // There is no window object when the arguments went to a running instance or the set-up ended
  // the launch.
  if (!mainWindow_)
    return;
  if (!StartupChecks(*mainWindow_, shell_.pipeListener)) {
    appkit::Application::Shared().Terminate();
    return;
  }
  mainWindow_->CreateNativeWindow();
  DeliverWaitingArgumentBlocks();
  AskAboutLastRunCrash(*mainWindow_);
}

bool LAppDelegate::ApplicationShouldTerminateAfterLastWindowClosed() {
  if (!mainWindow_ || !mainWindow_->GetView())
    return true;
  if (!IsViewAttached(mainWindow_->GetView()))
    return true;
  return false;
}

void LAppDelegate::ApplicationWillTerminate() {
  if (IsSettingsFlagSet("ContinueInstallAtExit")) {
    FixDockTile(InstalledApplicationPath());
    // "0" reads as off in IsSettingsFlagSet, so the next exit doesn't repeat the step.
    SettingsRegistry::SetUserString(kDelegateSettingsKey, "ContinueInstallAtExit", "0");
  }
  if (mainWindow_) {
    // The listener stops first so that it can't serve a start while the window is being destroyed.
    // With the pointer empty, later events do nothing and the destructor skips this part.
    shell_.pipeListener.StopAll();
    mainWindow_.reset();
    shell_.SetWindow(nullptr);
  }
  if (IsSettingsFlagSet("DisableLaunchAtLogin")) {
    SettingsRegistry::DeleteUserValueAndSecure(kDelegateSettingsKey, "DisableLaunchAtLogin");
    (void)RunLaunchctl({"remove", sys::kBundleIdentifier});
  }
}

void LAppDelegate::ApplicationWillHide() {
  if (mainWindow_)
    LWindow::HideBubbleTip(mainWindow_.get(), &mainWindow_->bubbleTip);
}

void LAppDelegate::ApplicationWillUnhide() {}

int LAppDelegate::HandleEvent(const AppEvent& event) {
  if (!mainWindow_)
    return 0;
  return HandleAppleEvent(*mainWindow_, shell_, event);
}

void LAppDelegate::InstallSessionEndSignals() {
  // When the pipe can't be made, the signals keep their present action and the quit key gets no
  // monitor.
  if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  g_signalDelegate = this;
  watch_ = runloop::Main().AddFdWatch(g_signalPipe[0], POLLIN, [this](int fd, short) {
    unsigned char byte = 0;
    // Empties the pipe; as it doesn't block, read fails once nothing is left and the loop ends.
    // The last byte wins: SIGTERM followed by SIGHUP leaves the log-out reason, while SIGINT gives
    // shut-down.
    while (read(fd, &byte, 1) == 1)
      signalQuitReason_ = byte == SIGHUP ? kQuitReasonLogOut : kQuitReasonShutDown;
    QuitOnSignal();
  });
  // The handlers are set after the pipe and its watch exist, so a signal finds a valid descriptor
  // to write to.
  struct sigaction action {};
  action.sa_handler = OnSessionEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kQuitSignals)
    sigaction(number, &action, nullptr);
  // The result is turned round: a key that was taken gives false, any other gives true.
  quitKeyMonitor_ = appkit::Application::Shared().AddLocalMonitor(
      appkit::kKeyDownMask,
      [this](appkit::Event& event) { return !TakeQuitKeyOverModalWindow(event); });
}

void LAppDelegate::RemoveSessionEndSignals() {
  if (g_signalPipe[0] < 0)
    return;
  // The default actions come back before the pipe closes; otherwise a late signal would write to a
  // closed descriptor, or to a file that has since got the same number.
  for (int number : kQuitSignals)
    signal(number, SIG_DFL);
  appkit::Application::Shared().RemoveMonitor(quitKeyMonitor_);
  quitKeyMonitor_ = 0;
  // A retry already posted finds null here and does nothing.
  g_signalDelegate = nullptr;
  runloop::Main().RemoveFdWatch(watch_);
  close(g_signalPipe[0]);
  close(g_signalPipe[1]);
  g_signalPipe[0] = g_signalPipe[1] = -1;
}

bool LAppDelegate::TakeQuitKeyOverModalWindow(const appkit::Event& event) {
  appkit::Application& app = appkit::Application::Shared();
  // A box that only tells (an error, a notice) never holds a quit, nor does a progress window; a
  // dialog beneath one (its entries not yet taken) holds it as it does alone.
  if (!app.ModalWindow())
    return false;
  const std::vector<appkit::Window*> windows = app.Windows();
  if (std::any_of(windows.begin(), windows.end(), [&app](const appkit::Window* window) {
        return app.RunsModally(*window) && !IsProgressTaskWindow(window) &&
               !LMessageBox::OnlyTells(window);
      }))
    return false;
  // Quit stands in more than one menu (the application's and File), not each with the key.
  std::vector<appkit::MenuItem*> quitItems;
  LCocoaMenuImpl::findItems(app.MainMenu(), int(kCommandQuit), &quitItems);
  // With no quit item in the menu the list is empty, none_of is true and the key passes on.
  if (std::none_of(quitItems.begin(), quitItems.end(),
                   [&](const appkit::MenuItem* quit) { return quit->MatchesKeyEquivalent(event); }))
    return false;
  // Must be set before the call, as QuitOnSignal returns at once when neither a signal nor the
  // user has asked.
  userQuitPending_ = true;
  QuitOnSignal();
  return true;
}

void LAppDelegate::QuitOnSignal() {
  appkit::Application& app = appkit::Application::Shared();
  if ((!signalQuitReason_ && !userQuitPending_) || app.IsTerminating())
    return;
  if (app.ModalDepth() > 0) {
    // Each modal run returns once what it dispatches has returned, its dialog cancelled; the
    // quit looks again until none is left (a dialog that opens another gets it aborted too).
    app.AbortModalRuns();
    // One retry at a time: more signals during the wait don't add timers.
    if (!signalQuitRetryPosted_) {
      signalQuitRetryPosted_ = true;
      // The lambda captures nothing, since the delegate may be gone after the 20 ms. It clears the
      // flag before looking again, so that a run still open can post the next retry.
      runloop::Main().PostDelayed(kModalEndRetryMs, [] {
        if (g_signalDelegate) {
          g_signalDelegate->signalQuitRetryPosted_ = false;
          g_signalDelegate->QuitOnSignal();
        }
      });
    }
    return;
  }
  AppEvent quit;
  quit.eventId = kQuitApplicationEvent;
  // When a signal and the quit key are both waiting, the signal's reason is sent and the quit
  // counts as the system's.
  quit.quitReason = signalQuitReason_;  // none for the user's quit
  // Both requests are cleared before the event is handled, so a refused quit isn't tried again by
  // itself and a modal run opened while closing isn't aborted for the old request.
  signalQuitReason_.reset();
  userQuitPending_ = false;
  (void)HandleEvent(quit);
}
