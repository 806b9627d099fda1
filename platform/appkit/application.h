#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/responder.h"
#include "platform/graphics/geometry.h"

namespace appkit {

class Menu;
class Window;

// Results of modal runs.
constexpr int kModalResponseCancel = 0;
constexpr int kModalResponseOK = 1;
constexpr int kModalResponseStop = -1000;
constexpr int kModalResponseAbort = -1001;
constexpr int kModalResponseContinue = -1002;

// The longest time between two clicks that still counts as a double click.
constexpr int64_t kDoubleClickIntervalMs = 500;

// Notifications posted with the application as object.
constexpr char kApplicationWillBecomeActiveNotification[] =
    "NSApplicationWillBecomeActiveNotification";
constexpr char kApplicationDidBecomeActiveNotification[] =
    "NSApplicationDidBecomeActiveNotification";
constexpr char kApplicationWillResignActiveNotification[] =
    "NSApplicationWillResignActiveNotification";
constexpr char kApplicationDidResignActiveNotification[] =
    "NSApplicationDidResignActiveNotification";
constexpr char kApplicationDidHideNotification[] = "NSApplicationDidHideNotification";
constexpr char kApplicationDidUnhideNotification[] = "NSApplicationDidUnhideNotification";
constexpr char kApplicationWillTerminateNotification[] = "NSApplicationWillTerminateNotification";

struct ModalEntry;
// A modal session begun with BeginModalSession; valid until EndModalSession.
using ModalSession = ModalEntry*;

using MonitorId = uint64_t;
// A local monitor sees an event before it is dispatched and may change it; false drops it.
using LocalMonitor = std::function<bool(Event& event)>;
// A global monitor sees events that went to other applications.
using GlobalMonitor = std::function<void(const Event& event)>;
// Where a local monitor stands among the others: a tracking that takes every event of its kinds
// (a menu's) sees them before every monitor installed earlier, which would act on them otherwise.
enum class MonitorPlace { kAfterOthers, kBeforeOthers };

// The application: the list of windows with key, main and modal window, activation, the event
// queue and dispatch, modal runs and sessions (nested runs of the main run loop), event monitors,
// the main menu, and the class-wide queries (modifier flags, pointer position). One per process,
// on the main thread.
//
// Events reach windows through the queue: PostEvent queues an event and the run loop dispatches
// queued events one by one on its next passes. While a modal run or session is active, user input
// for any window other than the modal window is dropped unless that window works while modal;
// timers and posted blocks keep running.
class Application : public Responder {
 public:
  static Application& Shared();

  // --- Windows.
  // Every window that exists and is not closed, in creation order.
  std::vector<Window*> Windows() const;
  // The visible windows, front to back.
  std::vector<Window*> OrderedWindows() const;
  Window* WindowWithNumber(int number) const;
  Window* KeyWindow() const { return keyWindow_; }
  Window* MainWindow() const { return mainWindow_; }
  // The window of the innermost modal run or session; null when none runs.
  Window* ModalWindow() const;
  int ModalDepth() const { return static_cast<int>(modal_.size()); }

  // --- Activation and life.
  void Activate();
  void Deactivate();
  bool IsActive() const { return active_; }
  void Hide();
  void Unhide();
  bool IsHidden() const { return hidden_; }
  // Runs the main loop until Terminate.
  void Run();
  // Posts will-terminate, ends every modal run and stops Run; no modal run starts until Run has
  // returned.
  void Terminate();
  bool IsTerminating() const { return terminating_; }
  uint64_t PresentationOptions() const { return presentationOptions_; }
  void SetPresentationOptions(uint64_t options) { presentationOptions_ = options; }

  // --- Modal runs.
  // Gives the window its opening focus (Window::SelectInitialKeyView), orders it front, makes it
  // key and runs the loop until StopModal or AbortModal;
  // returns their code (kModalResponseAbort for a null window). A menu or list being tracked
  // closes first (its tracking returns no choice), as it would for a session: the user could not
  // reach a modal window from inside it.
  int RunModalForWindow(Window* window);
  // Ends the innermost modal run or session: with kModalResponseStop, a code, or
  // kModalResponseAbort.
  void StopModal();
  void StopModalWithCode(int code);
  void AbortModal();
  // Ends every modal run and session, the outer ones too, with kModalResponseAbort; each run
  // returns once the work it is dispatching has returned, innermost first.
  void AbortModalRuns();
  ModalSession BeginModalSession(Window* window);
  // Whether a modal run or session keeps user input from the window: one runs, and the window is
  // neither its window nor one that works while modal.
  bool IsBlockedByModal(const Window& window) const;
  // Whether the window is the window of a modal run or session (an outer one too).
  bool RunsModally(const Window& window) const;
  // One pass of the loop for the session: kModalResponseContinue while it runs, else its code.
  int RunModalSession(ModalSession session);
  void EndModalSession(ModalSession session);

  // --- Events.
  void PostEvent(const Event& event, bool atStart = false);
  // The first queued event whose type is in the mask, waiting up to timeoutMs (0: no wait) while
  // the loop runs; it is removed from the queue when `dequeue` is set.
  std::optional<Event> NextEventMatchingMask(EventMask mask, int64_t timeoutMs, bool dequeue);
  void DiscardEventsMatchingMask(EventMask mask);
  size_t PendingEventCount() const { return queue_.size(); }
  // Dispatches an event now: local monitors, key equivalents, then the window.
  void SendEvent(const Event& event);
  // The event being dispatched (also during the actions it causes); null between events.
  const Event* CurrentEvent() const { return current_ ? &*current_ : nullptr; }
  // An event that went to another application: only global monitors see it.
  void DispatchGlobalEvent(const Event& event);

  MonitorId AddLocalMonitor(EventMask mask,
                            LocalMonitor handler,
                            MonitorPlace place = MonitorPlace::kAfterOthers);
  MonitorId AddGlobalMonitor(EventMask mask, GlobalMonitor handler);
  void RemoveMonitor(MonitorId id);

  // --- Class-wide state, as the last dispatched events left it.
  // With a window system, both come from it instead.
  uint64_t CurrentModifierFlags() const;
  // The pointer position in screen coordinates.
  gfx::Point MouseLocation() const;
  void SetMouseLocation(gfx::Point screenPoint) { mouseLocation_ = screenPoint; }
  int64_t DoubleClickIntervalMs() const { return kDoubleClickIntervalMs; }

  // --- Actions by name (kActionCut ...). With a target: performed when the target answers the
  // action. Without: the first responder of the key window and the responders after it are
  // asked in turn. True when some responder performed it.
  [[nodiscard]] bool SendAction(std::string_view action, Responder* target, Responder* sender);

  // --- Menus.
  Menu* MainMenu() const { return mainMenu_.get(); }
  void SetMainMenu(std::shared_ptr<Menu> menu) { mainMenu_ = std::move(menu); }
  Menu* HelpMenu() const { return helpMenu_.get(); }
  void SetHelpMenu(std::shared_ptr<Menu> menu) { helpMenu_ = std::move(menu); }
  // The one window that shows the main menu where a window system has no menu bar of its own
  // (the program's main window); dialogs, sheets and panels never show it, even while they are
  // main. Null (the default, and after the window closed): no window shows it.
  Window* MenuBarWindow() const { return menuBarWindow_; }
  void SetMenuBarWindow(Window* window) { menuBarWindow_ = window; }

  // The screen list changed: windows take their new screens and scales.
  void ScreensChanged();

 private:
  friend class Window;
  Application();

  void AddWindow(Window* window);
  void RemoveWindow(Window* window);
  void SetKeyWindow(Window* window);
  void SetMainWindowTo(Window* window);
  // Gives a window that a modal run or session begins its opening focus, then orders it front
  // and makes it key.
  void PresentModalWindow(Window* window);
  // After a window left the screen: another window becomes key and main.
  void ChooseNewKeyAndMain(Window* leaving);
  uint64_t NextOrderStamp() { return ++orderStamp_; }
  void ScheduleDrain();
  void DrainEvents();
  // Sends a queued event on, unless a modal run keeps it from its window: key events typed into a
  // blocked window go to the modal window instead, as if it had the keyboard.
  void DispatchQueued(const Event& event);
  void TrackPointer(const Event& event);

  struct Monitor {
    MonitorId id;
    EventMask mask;
    std::shared_ptr<LocalMonitor> local;
    std::shared_ptr<GlobalMonitor> global;
  };

  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  Window* mainWindow_ = nullptr;
  int lastPointerWindow_ = 0;
  std::vector<std::unique_ptr<ModalEntry>> modal_;
  std::deque<Event> queue_;
  bool drainScheduled_ = false;
  std::optional<Event> current_;
  std::vector<Monitor> monitors_;
  MonitorId nextMonitorId_ = 1;
  uint64_t modifierFlags_ = 0;
  gfx::Point mouseLocation_;
  bool active_ = true;
  bool hidden_ = false;
  std::vector<Window*> hiddenWindows_;
  std::vector<Window*> deactivatedPanels_;
  bool terminating_ = false;
  uint64_t presentationOptions_ = 0;
  uint64_t orderStamp_ = 0;
  int nextWindowNumber_ = 1;
  std::shared_ptr<Menu> mainMenu_;
  std::shared_ptr<Menu> helpMenu_;
  Window* menuBarWindow_ = nullptr;
};

// One level of the modal stack.
struct ModalEntry {
  Window* window;
  bool isSession;
  bool stopped = false;
  int code = kModalResponseContinue;
};

}  // namespace appkit
