// The main window's platform commands, closing, quitting and shutdown.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/mainwindow/chrome/main_window.h"
#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/mainwindow/chrome/share_message.h"
#include "core/components/maker_hosts.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_delivery.h"
#include "gui/menus/popup_menu.h"
#include "gui/notifications/user_notification_manager.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"
#include "platform/system/workspace.h"

namespace {

// The pages the window opens in the browser: a host of the maker's hosts table and a path.
struct WebPage {
  // Command ids must not repeat within a table, since the search stops at the first match.
  uint32_t command;
  // A pointer to member, not a text: the tables stay compile-time constants while the host itself
  // is read from the hosts record at each lookup.
  const char* MakerHosts::*host;
  const char* path;
};
constexpr WebPage kWebPages[] = {
    {9005, &MakerHosts::web, "/tarvel/"},
    {9006, &MakerHosts::web, "/tarvel/support/"},
    {9007, &MakerHosts::web, "/tarvel/suggest/?product=tarvel"},
    {9008, &MakerHosts::web, "/tarvel/bugreport/"},
    {9009, &MakerHosts::web, "/"},
    {9012, &MakerHosts::web, "/dictation/"},
    {9014, &MakerHosts::web, "/tarvel/forum/"},
    {9015, &MakerHosts::web, "/privacy/"},
    {9030, &MakerHosts::socialOne, "/orvanto"},
    {9031, &MakerHosts::socialTwo, "/orvanto"},
    {9033, &MakerHosts::appStore, "/tarvel"},
    {9320, &MakerHosts::socialOne, "/orvanto"},
};
// Sharing the home page: the network's address of a new post, followed by its status text (the
// share message with the encoded home page).
constexpr WebPage kSharePages[] = {
    {9310, &MakerHosts::socialOne, "/share?status="},
    {9311, &MakerHosts::socialTwo, "/share?status="},
    {9316, &MakerHosts::socialThree, "/share?status="},
};

// The page's address; empty when the command has none.
std::string PageOf(const WebPage* pages, size_t count, uint32_t command) {
  // The hosts are fetched at each call, so an address is built from the hosts as they are then.
  const MakerHosts hosts = GetMakerHosts();
  for (size_t i = 0; i < count; ++i) {
    if (pages[i].command == command) {
      char url[kOpenUrlBufferSize];
      MakerUrl(url, sizeof url, hosts.*pages[i].host, pages[i].path);
      // Returned as a std::string, which copies the text out of the local buffer before it goes.
      return url;
    }
  }
  // The empty string is the "not a page command" answer that OnCommand and OpenWebPage test for.
  return "";
}

void Open(const std::string& url) {
  // A page that cannot be opened is not reported.
  (void)sys::OpenUrl(url.c_str());
}

}  // namespace

appkit::Window* LMainWindow::OtherModalWindow() const {
  appkit::Window* modal = appkit::Application::Shared().ModalWindow();
  // A modal run of the main window itself does not count, so it neither blocks a quit nor is
  // cancelled by Close.
  return modal && modal != window.get() ? modal : nullptr;
}

void LMainWindow::Close() {
  APPKIT_CHECK_MAIN_THREAD();
  // ToolbarVisible answers false without a native window, so the state has to be read before
  // Shutdown takes the window down. Coming before the tests below, it is also written when the
  // closing is put off.
  SettingsRegistry::SetUserString(LToolBar::kStateKey, largeToolbar.settingsName,
                                  ToolbarVisible() ? "1" : "0");
  if (quitInProgress || appkit::Application::Shared().IsTerminating())
    return;
  if (appkit::Window* other = OtherModalWindow()) {
    // The other modal window closes first; the main window closes once that run has ended.
    if (LMacWindow* object = WindowOfView(other->ContentView())) {
      // A window of the toolkit gets the cancel command, so its own handling ends it; a bare
      // native window has its modal run stopped with code 0 and is then closed.
      object->OnCommand(kCommandCancel, 0);
    } else {
      appkit::Application::Shared().StopModalWithCode(0);
      other->Close();
    }
    // Posted, not called, because the other window's modal run has to unwind first. quitInProgress
    // is still false here, so the posted command gets past the test above; with several modal
    // windows stacked, each pass closes one and posts again.
    PostCommandToWindowView(this, kCommandQuitAfterClose, 0);
    return;
  }
  // Set before Shutdown, so that a Close arriving while the window is being hidden and destroyed
  // returns early instead of shutting down twice.
  quitInProgress = true;
  Shutdown();
  if (LMainWindowShell* shell = LMainWindowShell::Installed())
    shell->WriteTerminationByte();
}

void LMainWindow::Shutdown() {
  LMainWindowShell* shell = LMainWindowShell::Installed();
  if (shell && shell->IsAboutBoxShown())
    shell->CloseAboutBox();
  if (shell)
    shell->StopPushNotifications();
  ShowWindow(false);
  // The window was given a plain pointer to the handler, so it must let go of it before the
  // handler is deleted.
  SetResizableHandler(nullptr);
  resizeHandler.reset();
  // The placement is taken from the window, so this has to come before Destroy.
  SavePlacement(kMainWindowSection);
  keyHandler.Detach();
  Destroy();
  RecordRunCounters();
  if (shell)
    shell->StopPipeListener();
  notificationManager.reset();
}

void LMainWindow::RecordRunCounters() {
  if (web.startTimeSet) {
    // Whole seconds, cut: a run of 59.9 s counts as 59.
    const int64_t seconds = (runloop::Main().NowMs() - web.startMs) / 1000;
    char text[32];
    // A stored 0 counts as not yet recorded: a first run of 600 ms stores "0", and the next run
    // writes its own duration.
    if (SettingsRegistry::GetUserInt64(kMainSettingsKey, "FirstRunDurationSeconds", 0) == 0) {
      std::snprintf(text, sizeof text, "%" PRId64, seconds);
      SettingsRegistry::SetUserString(kMainSettingsKey, "FirstRunDurationSeconds", text);
    }
    // Each run is rounded to the nearest minute before it is added: 29 s adds 0, 30 s adds 1, 89 s
    // adds 1 and 90 s adds 2. Several runs of 20 s therefore add nothing.
    const int64_t minutes =
        SettingsRegistry::GetUserInt64(kMainSettingsKey, "MinutesRunSinceLastInstall", 0) +
        (seconds + 30) / 60;
    std::snprintf(text, sizeof text, "%" PRId64, minutes);
    SettingsRegistry::SetUserString(kMainSettingsKey, "MinutesRunSinceLastInstall", text);
  }
  if (LMainWindowShell* shell = LMainWindowShell::Installed())
    shell->SaveUsageCounts();
}

void LMainWindow::RestoreAndActivate() {
  APPKIT_CHECK_MAIN_THREAD();
  // CanCancel comes last, so the window is asked only when nothing else already stops the quit.
  if (quitInProgress || appkit::Application::Shared().IsTerminating() || OtherModalWindow() ||
      !CanCancel(kCommandQuit))
    return;
  if (appkit::Window* native = window.get()) {
    if (native->IsMiniaturized())
      native->Deminiaturize();
    else if (!native->IsVisible())
      ShowWindow(true);
    Close();
    return;
  }
  // Without a native window the shutdown still runs, and the termination is posted so that it
  // starts from the run loop after this call has returned.
  Close();
  runloop::Main().Post([] { appkit::Application::Shared().Terminate(); });
}

void LMainWindow::OpenWebPage(uint32_t command, const char* text) {
  if (const std::string share = PageOf(kSharePages, std::size(kSharePages), command);
      !share.empty()) {
    // A page that cannot be opened is not reported.
    (void)OpenUrlOrPath((share + ShareMessage(web.encodedHomePage)).c_str());
    return;
  }
  const std::string page = PageOf(kWebPages, std::size(kWebPages), command);
  if (page.empty())
    return;
  std::string url = page;
  // The page's path already carries a "?product=" query, hence the "&". The text is encoded so
  // that its own "&" or "#" cannot end the value.
  if (command == kCommandSuggestion && text && *text) {
    char encoded[kPercentEncodedSize];
    PercentEncode(text, encoded);
    url += "&suggestion=";
    url += encoded;
  } else if (command == kCommandBugReport) {
    if (LMainWindowShell* shell = LMainWindowShell::Installed())
      url += shell->BugReportQuery();
  }
  Open(url);
}

// The order decides who gets a command: the switch, the push notification range, the page tables,
// the shell's help links and last the base class. Without a shell, the commands that need it do
// nothing.
void LMainWindow::OnCommand(uint32_t command, uint64_t extraDetail) {
  APPKIT_CHECK_MAIN_THREAD();
  LMainWindowShell* shell = LMainWindowShell::Installed();
  appkit::Application& app = appkit::Application::Shared();
  appkit::Window* native = window.get();
  switch (command) {
    case kCommandAbout:
      if (shell)
        shell->ShowAboutBox(*this);
      return;
    case kCommandSuite:
      if (shell)
        shell->ShowSuiteDialog(*this);
      return;
    case kCommandHelp:
    case kCommandHelpContents:
      OnHelp(command);
      return;
    case kCommandClose:
      // The main window's keys see the keys of the program's other windows first: the key typed
      // there closes that window alone.
      if (CloseTheWindowTypedIn(*this, filteredKey ? filteredKey : app.CurrentEvent()))
        return;
      // Closing the main window does not end the program: it is treated like hiding, and only the
      // quit commands lead to Close.
      [[fallthrough]];
    case kCommandHide:
      // No menu bar or dock icon brings a hidden window back on a Linux desktop: the window goes
      // to the taskbar, from where the user restores it.
      if (native && !native->IsMiniaturized())
        native->Miniaturize();
      return;
    case kCommandHideOthers:  // other programs' windows are not ours to hide
    case kCommandShowAll:
      return;
    case kCommandCancel:
      ShowWindow(false);
      return;
    case kCommandMinimizeAll:
      for (appkit::Window* each : app.OrderedWindows())
        each->Miniaturize();
      return;
    case kCommandMinimize:
      if (native && !native->IsMiniaturized())
        native->Miniaturize();
      return;
    case kCommandMaximize:
      if (!native)
        return;
      // A miniaturised or hidden window is only brought back; zooming takes a further command once
      // it is visible.
      if (native->IsMiniaturized())
        native->Deminiaturize();
      else if (!native->IsVisible())
        native->OrderFront();
      else
        native->Zoom();
      return;
    case kCommandSettings:
      OpenPreferences(0, 0);
      return;
    case kCommandQuit:
      RestoreAndActivate();
      return;
    case kCommandQuitAfterClose:
      // Goes straight to Close, so the CanCancel question of RestoreAndActivate is not asked for
      // this command.
      Close();
      return;
    case kCommandHideInfoBar:
      infoBar.Hide();
      return;
    case kCommandToggleToolbar:
      ToggleLargeToolbar();
      return;
    case kCommandCheckVersion:
      if (shell)
        shell->CheckForNewVersion();
      return;
    case kCommandRelatedPrograms:
      if (shell)
        shell->ShowRelatedPrograms();
      return;
    case kCommandNewsletter:
      if (shell)
        shell->SignUpToNewsletter();
      return;
    case kCommandShareMenu: {
      int rect[4] = {};
      if (largeToolbar.GetDropDownItemRect(kCommandShareMenu, rect)) {
        // The rectangle is divided by the backing scale for the menu's position: at scale 2,
        // entries of 100 and 60 become 50 and 30.
        const double scale = BackingScale();
        ShowPopupMenuAtMouse(&largeToolbar.popup, this, nullptr, false, rect[0] / scale,
                             rect[3] / scale);
      }
      return;
    }
    case kCommandStartupArguments:
      // CreateNativeWindow posts this command before it sets `shown`. If it is delivered that
      // early, only the flag is set, and CreateNativeWindow posts the command again at its end.
      if (!shown) {
        startupArgumentsDeferred = true;
        return;
      }
      if (shell)
        shell->OpenDocumentsEvent();
      HandStartupArgumentsOn();
      // The qualified call goes to the base class directly, past any override, and comes after the
      // arguments have been handed on.
      LClientAreaWindow::OnCommand(kCommandReady, 0);
      return;
    default:
      break;
  }
  if (command >= kFirstPushNotificationCommand && command <= kLastPushNotificationCommand) {
    if (shell)
      shell->OnPushNotificationCommand(command);
    return;
  }
  if (!PageOf(kWebPages, std::size(kWebPages), command).empty() ||
      !PageOf(kSharePages, std::size(kSharePages), command).empty()) {
    // Only the suggestion command reads the detail as text, so its sender must pass 0 or a pointer
    // to a null-terminated string that is still alive when the command is handled.
    OpenWebPage(command, reinterpret_cast<const char*>(extraDetail));
    return;
  }
  if (shell && shell->HandleHelpLink(command))
    return;
  LClientAreaWindow::OnCommand(command, extraDetail);
}
