#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/application_shell.h"
#include "gui/commands/command_ids.h"

class MainDialog;
namespace appkit {
class Event;
}

// The application's events, in place of the system's: open application, reopen, open documents,
// quit (with the reason of a quit that the system asks for) and open URL (ignored).
inline constexpr uint32_t kCoreEventClass = FourCharCode("aevt");
inline constexpr uint32_t kUrlEventClass = FourCharCode("GURL");
inline constexpr uint32_t kOpenApplicationEvent = FourCharCode("oapp");
inline constexpr uint32_t kReopenApplicationEvent = FourCharCode("rapp");
inline constexpr uint32_t kOpenDocumentsEvent = FourCharCode("odoc");
inline constexpr uint32_t kQuitApplicationEvent = FourCharCode("quit");
inline constexpr uint32_t kOpenUrlEvent = FourCharCode("GURL");
// Quit reasons that mark a quit as the system's: quit all, restart, shut down, log out.
inline constexpr uint32_t kQuitReasonQuitAll = FourCharCode("quia");
inline constexpr uint32_t kQuitReasonRestart = FourCharCode("rest");
inline constexpr uint32_t kQuitReasonShutDown = FourCharCode("shut");
inline constexpr uint32_t kQuitReasonLogOut = FourCharCode("rlgo");
// The result of a quit that the main window refused (user cancelled).
inline constexpr int kUserCancelledResult = -128;

struct AppEvent {
  uint32_t eventClass = kCoreEventClass;
  std::optional<uint32_t> eventId;  // none: unreadable
  std::optional<uint32_t> quitReason;
  // The open-documents event's direct object: the documents' paths; none when it has none.
  std::optional<std::vector<std::string>> documents;
};

// Handles one event for the main window: 0, or kUserCancelledResult when a quit was refused.
int HandleAppleEvent(MainDialog& window, ApplicationShell& shell, const AppEvent& event);

// The main window closes when it may: not while a quit runs, another modal window is open or the
// window refuses the quit; otherwise it is shown and closed. True when it closed.
bool CloseMainWindowIfAllowed(MainDialog& window);

// The application object's delegate: first-run set-up and the main window object before anything
// is shown, the event handlers, the start checks once launching has finished, and the tidying up
// at termination. It owns the main window object from will-finish-launching to will-terminate.
// Main thread; one per process.
class LAppDelegate {
 public:
  LAppDelegate();
  ~LAppDelegate();
  LAppDelegate(const LAppDelegate&) = delete;
  LAppDelegate& operator=(const LAppDelegate&) = delete;

  // A start while another instance runs hands its arguments over and terminates before it
  // touches anything shared. Otherwise: the single-instance listener (so that a start during the
  // set-up hands over too) and the progress-window host, first-run set-up (false terminates the
  // application), the main window object, the event handlers: the system's session end (SIGTERM,
  // SIGHUP) and an interrupt (SIGINT) arrive as a quit with a system reason, after every modal
  // window has ended, and such a quit shows no closing prompt.
  void ApplicationWillFinishLaunching();
  // The start checks (false terminates), then the main window is built and shown.
  void ApplicationDidFinishLaunching();
  // True without a main window or view, or when the view is in no window; else false (the main
  // window stays when its last window closes).
  bool ApplicationShouldTerminateAfterLastWindowClosed();
  // Finishes a pending installation (the Dock tile), destroys the main window object and removes
  // the launch-at-login agent when the user switched it off.
  void ApplicationWillTerminate();
  // The bubble tip goes; the main window hears of hiding and showing again.
  void ApplicationWillHide();
  void ApplicationWillUnhide();
  // The handler of every registered event: nothing (0) without a main window.
  int HandleEvent(const AppEvent& event);

  MainDialog* MainWindow() const { return mainWindow_.get(); }
  ApplicationShell& Shell() { return shell_; }
  // The process's exit status: 1 when this start handed a file request to a running instance
  // that found no dictation of its file, else 0.
  int ExitStatus() const { return exitStatus_; }

  // Makes the main window object; tests give one of their own.
  using WindowMaker = MainDialog* (*)();
  void SetWindowMakerForTesting(WindowMaker maker) { maker_ = maker; }

 private:
  void InstallSessionEndSignals();
  void RemoveSessionEndSignals();
  // The quit a signal asked for: the modal runs end first (a quit inside one would destroy the
  // main window under it), then the main window quits as it does for the system. The user's quit
  // key pressed over a progress window or an error box takes the same road, as the user's quit.
  void QuitOnSignal();
  // Ctrl+Q (the Quit item's key) over a progress window or a main window's error box, whose
  // modal run would swallow it: cancels the task under way and every modal run, then quits. Other
  // keys pass.
  bool TakeQuitKeyOverModalWindow(const appkit::Event& event);

  ApplicationShell shell_;
  std::unique_ptr<MainDialog> mainWindow_;
  WindowMaker maker_ = nullptr;
  int exitStatus_ = 0;
  uint64_t watch_ = 0;
  std::optional<uint32_t> signalQuitReason_;
  bool userQuitPending_ = false;  // the quit key over a progress window asked for a quit
  bool signalQuitRetryPosted_ = false;
  uint64_t quitKeyMonitor_ = 0;
  uint64_t observers_[3] = {};
};
