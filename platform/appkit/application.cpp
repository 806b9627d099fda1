/*
 * Keeps the list of windows, picks the key and main window, runs windows modally and routes
 * events. Posted events wait in a queue that a run loop task drains; they pass the modal filter
 * and then SendEvent, which tries the local monitors, a running drag, key equivalents and at last
 * the window. Modal runs form a stack whose top entry blocks input to other windows and takes the
 * stop code. Handlers can start nested loops, so several methods copy a list before calling out or
 * look an entry up again afterwards. The state has no lock and belongs to the main thread, which
 * Shared() checks on each access.
 */
#include "platform/appkit/application.h"

#include <algorithm>

#include "platform/appkit/combo_box_list.h"
#include "platform/appkit/dragging_session.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/utf8.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_delegate.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Whether a key-down that the key window did not take goes to the main menu's key equivalents:
// with Command or Control held, or a function key (F1-F20 and the other keys whose characters
// lie in the private range U+F700..U+F8FF), which menus may bind without a modifier.
bool OffersToMainMenu(const Event& event) {
  if (event.ModifierFlags() & (kCommandModifier | kControlModifier))
    return true;
  const char32_t c = FirstCodePoint(event.CharactersIgnoringModifiers());
  return c >= 0xF700 && c <= 0xF8FF;
}

void Notify(const char* name) {
  NotificationCenter::Default().Post(name, &Application::Shared());
}

// A modal run never starts inside the tracking of a menu or a list: the user could not reach its
// window there (the tracking takes every event), so the tracking closes without a choice first.
void CloseTracking() {
  if (MenuTracker* menu = MenuTracker::Current())
    menu->Cancel();
  if (ComboBoxList* list = ComboBoxList::Current())
    list->Cancel();
}

bool IsKeyboardEvent(const Event& event) {
  return event.Type() == EventType::kKeyDown || event.Type() == EventType::kKeyUp;
}

}  // namespace

Application::Application() = default;

Application& Application::Shared() {
  APPKIT_CHECK_MAIN_THREAD();
  // Allocated once and not deleted, so the object is still there for code that runs while the
  // process exits.
  static Application* const app = new Application();
  return *app;
}

void Application::AddWindow(Window* window) {
  // Numbers only count up, so a removed window's number is not handed to a later one and a lookup
  // by it finds nothing.
  window->number_ = nextWindowNumber_++;
  windows_.push_back(window);
}

void Application::RemoveWindow(Window* window) {
  std::erase(windows_, window);
  std::erase(hiddenWindows_, window);
  std::erase(deactivatedPanels_, window);
  if (menuBarWindow_ == window)
    menuBarWindow_ = nullptr;
  // The entry stays on the stack with a null window, because RunModalForWindow holds a pointer to
  // it and waits for its stopped flag. Until it goes, other windows remain blocked.
  for (auto& entry : modal_)
    if (entry->window == window)
      entry->window = nullptr;
  if (keyWindow_ == window || mainWindow_ == window) {
    if (keyWindow_ == window)
      keyWindow_ = nullptr;
    if (mainWindow_ == window)
      mainWindow_ = nullptr;
    ChooseNewKeyAndMain(window);
  }
}

// Windows that are hidden but not closed are included.
std::vector<Window*> Application::Windows() const {
  std::vector<Window*> open;
  for (Window* w : windows_)
    if (!w->IsClosed())
      open.push_back(w);
  return open;
}

std::vector<Window*> Application::OrderedWindows() const {
  std::vector<Window*> visible;
  for (Window* w : windows_)
    if (w->IsVisible())
      visible.push_back(w);
  // A child window counts at least at its parent's level, so that it stays above it.
  auto effectiveLevel = [](const Window* w) {
    // The highest level along the chain of parents counts: a panel at level 0 whose parent is at
    // level 3 is sorted as 3.
    int level = w->Level();
    for (const Window* p = w->ParentWindow(); p; p = p->ParentWindow())
      level = std::max(level, p->Level());
    return level;
  };
  // Puts the front window first: the higher level wins, and within a level the higher order stamp.
  std::stable_sort(visible.begin(), visible.end(), [&](const Window* a, const Window* b) {
    int la = effectiveLevel(a), lb = effectiveLevel(b);
    if (la != lb)
      return la > lb;
    return a->orderStamp_ > b->orderStamp_;
  });
  return visible;
}

Window* Application::WindowWithNumber(int number) const {
  for (Window* w : windows_)
    if (w->WindowNumber() == number)
      return w;
  return nullptr;
}

// Null can also mean that the running entry has lost its window, so callers that need to know
// whether a modal run exists must look at the stack itself.
Window* Application::ModalWindow() const {
  return modal_.empty() ? nullptr : modal_.back()->window;
}

void Application::SetKeyWindow(Window* window) {
  if (window == keyWindow_)
    return;
  Window* old = keyWindow_;
  // Changed before anyone is told, so delegates and observers that ask for the key window get the
  // new one. The old window hears that it resigned before the new one hears that it became key.
  keyWindow_ = window;
  // The focus ring shows in the key window only.
  for (Window* changed : {old, window}) {
    if (changed)
      changed->FocusRingMayHaveMoved();
  }
  if (old) {
    if (WindowDelegate* d = old->Delegate())
      d->WindowDidResignKey(*old);
    NotificationCenter::Default().Post(kWindowDidResignKeyNotification, old);
  }
  if (window) {
    if (WindowDelegate* d = window->Delegate())
      d->WindowDidBecomeKey(*window);
    NotificationCenter::Default().Post(kWindowDidBecomeKeyNotification, window);
    PresentWindowChange(*window, WindowChange::kKey);
  }
}

void Application::SetMainWindowTo(Window* window) {
  if (window == mainWindow_)
    return;
  Window* old = mainWindow_;
  mainWindow_ = window;
  if (old)
    NotificationCenter::Default().Post(kWindowDidResignMainNotification, old);
  if (window)
    NotificationCenter::Default().Post(kWindowDidBecomeMainNotification, window);
}

void Application::ChooseNewKeyAndMain(Window* leaving) {
  const bool wasKey = keyWindow_ == leaving || !keyWindow_;
  const bool wasMain = mainWindow_ == leaving || !mainWindow_;
  if (!wasKey && !wasMain)
    return;
  Window* newKey = nullptr;
  Window* newMain = nullptr;
  // A modal window keeps the keyboard while it runs.
  Window* modal = ModalWindow();
  if (modal && modal != leaving && modal->IsVisible())
    newKey = modal;
  // The list runs from front to back, so the first window that qualifies is the frontmost one.
  for (Window* w : OrderedWindows()) {
    if (w == leaving)
      continue;
    if (!newKey && w->CanBecomeKeyWindow())
      newKey = w;
    if (!newMain && w->CanBecomeMainWindow())
      newMain = w;
  }
  if (wasKey && keyWindow_ == leaving)
    SetKeyWindow(newKey);
  if (wasMain && mainWindow_ == leaving)
    SetMainWindowTo(newMain);
}

void Application::Activate() {
  APPKIT_CHECK_MAIN_THREAD();
  if (active_)
    return;
  // Posted while the application still counts as inactive; the matching "did" notification follows
  // once the panels are back.
  Notify(kApplicationWillBecomeActiveNotification);
  active_ = true;
  // Taken into a local first, so the loop does not walk the member while OrderFront calls out.
  std::vector<Window*> panels = std::move(deactivatedPanels_);
  deactivatedPanels_.clear();
  for (Window* w : panels)
    w->OrderFront();
  Notify(kApplicationDidBecomeActiveNotification);
}

void Application::Deactivate() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!active_)
    return;
  Notify(kApplicationWillResignActiveNotification);
  active_ = false;
  // OrderedWindows returns a fresh list of visible windows, so ordering out inside the loop does
  // not disturb it. A panel that was already out of sight is not remembered and does not come back
  // with Activate.
  for (Window* w : OrderedWindows()) {
    if (w->HidesOnDeactivate()) {
      deactivatedPanels_.push_back(w);
      w->OrderOut();
    }
  }
  Notify(kApplicationDidResignActiveNotification);
}

void Application::Hide() {
  APPKIT_CHECK_MAIN_THREAD();
  if (hidden_)
    return;
  hidden_ = true;
  // Saved before anything is ordered out, since a window that is no longer visible drops out of
  // OrderedWindows.
  hiddenWindows_ = OrderedWindows();
  for (Window* w : hiddenWindows_)
    w->OrderOut();
  Notify(kApplicationDidHideNotification);
}

void Application::Unhide() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!hidden_)
    return;
  hidden_ = false;
  std::vector<Window*> windows = std::move(hiddenWindows_);
  hiddenWindows_.clear();
  // Each window goes in front of those before it: with A, B, C saved from the front, ordering C,
  // B, A leaves A in front again.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)  // back to front
    (*it)->OrderFront();
  Notify(kApplicationDidUnhideNotification);
}

void Application::Run() {
  APPKIT_CHECK_MAIN_THREAD();
  terminating_ = false;
  // The loop returns after handling a source, which gives this condition a chance to see that
  // Terminate was called.
  while (!terminating_)
    runloop::Main().RunFor(runloop::kForever, /*returnAfterSource=*/true);
  terminating_ = false;  // the run is over; the process may go on to exit
}

void Application::Terminate() {
  APPKIT_CHECK_MAIN_THREAD();
  if (terminating_)
    return;
  Notify(kApplicationWillTerminateNotification);
  // Set before the modal runs are aborted, so that RunModalForWindow refuses to start another
  // while they unwind. Handlers of the notification above run before this and can still show a
  // modal window.
  terminating_ = true;
  // Nested modal loops watch their own stopped flag and not terminating_; without this Run would
  // not get control back from them.
  AbortModalRuns();
  runloop::Main().Stop();
}

int Application::RunModalForWindow(Window* window) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!window || terminating_)
    return kModalResponseAbort;
  CloseTracking();
  // Entries live on the heap, so the pointer taken below stays valid when a nested run grows the
  // vector.
  modal_.push_back(std::make_unique<ModalEntry>(ModalEntry{window, false}));
  ModalEntry* entry = modal_.back().get();
  PresentModalWindow(window);
  // A run that is stopped while another is nested inside it returns only after the inner one has
  // returned.
  while (!entry->stopped)
    runloop::Main().RunFor(runloop::kForever, /*returnAfterSource=*/true);
  // Read before the erase, which destroys the entry.
  const int code = entry->code;
  // Removed by identity and not from the top, since a session begun during this run may still lie
  // above it.
  std::erase_if(modal_, [entry](const std::unique_ptr<ModalEntry>& e) { return e.get() == entry; });
  return code;
}

void Application::StopModal() {
  StopModalWithCode(kModalResponseStop);
}

void Application::StopModalWithCode(int code) {
  APPKIT_CHECK_MAIN_THREAD();
  // Only the innermost run is stopped, and its first code stands: after 1001, a second stop with 7
  // changes nothing.
  if (modal_.empty() || modal_.back()->stopped)
    return;
  modal_.back()->stopped = true;
  modal_.back()->code = code;
}

void Application::AbortModal() {
  StopModalWithCode(kModalResponseAbort);
}

void Application::AbortModalRuns() {
  APPKIT_CHECK_MAIN_THREAD();
  // Reaches the outer runs too, which StopModalWithCode cannot. A run that was already stopped
  // keeps its code.
  for (auto& entry : modal_) {
    if (!entry->stopped) {
      entry->stopped = true;
      entry->code = kModalResponseAbort;
    }
  }
}

ModalSession Application::BeginModalSession(Window* window) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!window)
    return nullptr;
  CloseTracking();
  modal_.push_back(std::make_unique<ModalEntry>(ModalEntry{window, true}));
  PresentModalWindow(window);
  // The handle is the address of the stack entry, so it must not be given to RunModalSession after
  // EndModalSession has destroyed the entry.
  return modal_.back().get();
}

void Application::PresentModalWindow(Window* window) {
  // Whatever built the window (a dialog, a box, a file panel), it opens with its focus chosen
  // and ringed, so the first key pressed goes where the typist sees it.
  window->SelectInitialKeyView();
  window->OrderFront();
  window->MakeKeyWindow();
}

int Application::RunModalSession(ModalSession session) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!session)
    return kModalResponseAbort;
  if (!session->stopped) {
    // Handles what is ready without waiting, so the caller can call again between steps of its own
    // work.
    runloop::Main().RunFor(0, /*returnAfterSource=*/false);
    // What ran may have ended the session (a Cancel button ending a wait): it is gone then.
    if (std::none_of(modal_.begin(), modal_.end(), [session](const std::unique_ptr<ModalEntry>& e) {
          return e.get() == session;
        }))
      return kModalResponseStop;
  }
  // The entry was found on the stack, so it can be read; a stop made during the pass above is
  // reported by this same call.
  return session->stopped ? session->code : kModalResponseContinue;
}

void Application::EndModalSession(ModalSession session) {
  APPKIT_CHECK_MAIN_THREAD();
  // Removes the entry wherever it lies on the stack; a null or already removed session matches
  // nothing. The window is not ordered out here.
  std::erase_if(modal_,
                [session](const std::unique_ptr<ModalEntry>& e) { return e.get() == session; });
}

void Application::PostEvent(const Event& event, bool atStart) {
  APPKIT_CHECK_MAIN_THREAD();
  if (atStart)
    queue_.push_front(event);
  else
    queue_.push_back(event);
  ScheduleDrain();
}

void Application::ScheduleDrain() {
  if (drainScheduled_)
    return;
  // Keeps one drain task pending however many events are posted before it runs.
  drainScheduled_ = true;
  runloop::Main().Post([] { Application::Shared().DrainEvents(); });
}

void Application::DrainEvents() {
  // Cleared first, so that events posted by a handler, or left for a nested loop, can schedule a
  // new drain.
  drainScheduled_ = false;
  while (!queue_.empty()) {
    // Copied and removed before dispatch, because a handler may run a nested loop that drains the
    // same queue. This loop then finds the queue empty and ends.
    Event event = queue_.front();
    queue_.pop_front();
    // A modal run started by this event must go on delivering the rest.
    if (!queue_.empty())
      ScheduleDrain();
    DispatchQueued(event);
  }
}

bool Application::IsBlockedByModal(const Window& window) const {
  const Window* modal = ModalWindow();
  // Tests the stack and not the pointer, so input stays blocked while the top entry has a null
  // window.
  return !modal_.empty() && &window != modal && !window.WorksWhenModal();
}

bool Application::RunsModally(const Window& window) const {
  // Looks through the whole stack, so a window whose run is covered by a nested one counts too.
  return std::any_of(modal_.begin(), modal_.end(), [&window](const std::unique_ptr<ModalEntry>& e) {
    return e->window == &window;
  });
}

void Application::DispatchQueued(const Event& event) {
  Window* target = event.GetWindow();
  // A key event without a window is meant for the key window, so that is the window the modal test
  // has to look at.
  if (!target && IsKeyboardEvent(event))
    target = keyWindow_;
  if (!event.IsUserInput() || !target || !IsBlockedByModal(*target)) {
    SendEvent(event);
    return;
  }
  // The window system may give the keyboard to a blocked window (a click on it under a window
  // manager): its keys go to the modal window, so that its own keys (Escape, Return) and the
  // menu's key equivalents that work while modal (Quit) still answer.
  Window* modal = ModalWindow();
  // Other user input for a blocked window, such as a click, ends here undelivered, as does a key
  // when the modal entry has lost its window.
  if (modal && IsKeyboardEvent(event))
    SendEvent(event.WithWindow(modal, event.LocationInWindow()));
}

std::optional<Event> Application::NextEventMatchingMask(EventMask mask,
                                                        int64_t timeoutMs,
                                                        bool dequeue) {
  APPKIT_CHECK_MAIN_THREAD();
  // Fixed once, so wake-ups for other reasons do not extend the wait: with 100 ms and a wake-up
  // after 30, 70 are left. A negative timeout counts as 0, which looks through the queue once and
  // does not wait.
  const int64_t deadline = runloop::Main().NowMs() + std::max<int64_t>(0, timeoutMs);
  for (;;) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->Mask() & mask) {
        Event found = *it;
        if (dequeue)
          queue_.erase(it);
        return found;
      }
    }
    const int64_t left = deadline - runloop::Main().NowMs();
    if (left <= 0)
      return std::nullopt;
    runloop::Main().RunFor(left, /*returnAfterSource=*/true);
  }
}

void Application::DiscardEventsMatchingMask(EventMask mask) {
  APPKIT_CHECK_MAIN_THREAD();
  std::erase_if(queue_, [mask](const Event& e) { return (e.Mask() & mask) != 0; });
}

void Application::TrackPointer(const Event& event) {
  if (event.Type() != EventType::kApplicationDefined)
    modifierFlags_ = event.ModifierFlags() & kDeviceIndependentModifierMask;
  if (!event.IsMouseEvent() || event.Type() == EventType::kMouseEntered ||
      event.Type() == EventType::kMouseExited)
    return;
  Window* window = event.GetWindow();
  // Kept in screen coordinates; the location of an event without a window is taken to be in them
  // already.
  mouseLocation_ =
      window ? window->ConvertPointToScreen(event.LocationInWindow()) : event.LocationInWindow();
  // The window is remembered by number and not by pointer, so one that has been destroyed since
  // the last event is simply not found below.
  const int number = window ? window->WindowNumber() : 0;
  if (lastPointerWindow_ != number) {
    // The pointer left the window it was in: its tracking areas see it go.
    if (Window* previous = WindowWithNumber(lastPointerWindow_))
      previous->ExitTrackingAreas(
          event.WithWindow(previous, previous->ConvertPointFromScreen(mouseLocation_)));
    lastPointerWindow_ = number;
  }
}

void Application::SendEvent(const Event& incoming) {
  APPKIT_CHECK_MAIN_THREAD();
  Event event = incoming;
  // A copy, so that handlers may add and remove monitors while the loop runs. One added meanwhile
  // does not see this event, and one removed meanwhile is skipped by the check below.
  std::vector<Monitor> monitors = monitors_;
  for (const Monitor& m : monitors) {
    if (!m.local || !(m.mask & event.Mask()))
      continue;
    bool stillInstalled = std::any_of(monitors_.begin(), monitors_.end(),
                                      [&m](const Monitor& x) { return x.id == m.id; });
    // A handler that returns false consumes the event. The copied entry shares ownership of the
    // handler, so a monitor that removes itself is not destroyed while it runs.
    if (stillInstalled && !(*m.local)(event))
      return;
  }

  // SendEvent can be entered again from a handler, for instance through a modal run, so the outer
  // event is set aside and put back on each way out. Monitors ran before this point and still see
  // the outer one as current.
  std::optional<Event> outer = std::move(current_);
  current_ = event;
  TrackPointer(event);
  // A running drag takes the pointer's drags and the release that ends it.
  if (DraggingSession::RouteEvent(event)) {
    current_ = std::move(outer);
    return;
  }
  switch (event.Type()) {
    case EventType::kKeyDown: {
      Window* window = event.GetWindow() ? event.GetWindow() : keyWindow_;
      if (!window)
        break;
      // Holds the window through its key handling, which may drop the last other reference to it,
      // as when a key closes it.
      std::shared_ptr<Window> keep = window->weak_from_this().lock();
      // The window's own key equivalents come before the main menu, and ordinary key handling
      // comes last, so a shortcut does not also arrive as typed text.
      if (window->PerformKeyEquivalent(event))
        break;
      if (mainMenu_ && OffersToMainMenu(event)) {
        // Shares ownership during the call, since a menu action may replace the main menu.
        std::shared_ptr<Menu> menu = mainMenu_;
        if (menu->PerformKeyEquivalent(event))
          break;
      }
      window->SendEvent(event);
      break;
    }
    case EventType::kKeyUp:
    case EventType::kFlagsChanged: {
      Window* window = event.GetWindow() ? event.GetWindow() : keyWindow_;
      if (window)
        window->SendEvent(event);
      break;
    }
    case EventType::kApplicationDefined:
      break;
    default:
      // Unlike keys, these events have no fallback to the key window; without a window of their
      // own they go no further.
      if (Window* window = event.GetWindow())
        window->SendEvent(event);
      break;
  }
  current_ = std::move(outer);
}

void Application::DispatchGlobalEvent(const Event& event) {
  APPKIT_CHECK_MAIN_THREAD();
  std::vector<Monitor> monitors = monitors_;
  // These handlers only watch: their result is not used, and the event goes on to no window from
  // here.
  for (const Monitor& m : monitors) {
    if (!m.global || !(m.mask & event.Mask()))
      continue;
    bool stillInstalled = std::any_of(monitors_.begin(), monitors_.end(),
                                      [&m](const Monitor& x) { return x.id == m.id; });
    if (stillInstalled)
      (*m.global)(event);
  }
}

MonitorId Application::AddLocalMonitor(EventMask mask, LocalMonitor handler, MonitorPlace place) {
  APPKIT_CHECK_MAIN_THREAD();
  MonitorId id = nextMonitorId_++;
  // A monitor carries either a local or a global handler; the empty one is how SendEvent and
  // DispatchGlobalEvent pass over those that are not theirs.
  Monitor monitor{id, mask, std::make_shared<LocalMonitor>(std::move(handler)), {}};
  // Monitors are asked in list order, so one placed at the front can consume an event before the
  // others see it.
  monitors_.insert(place == MonitorPlace::kBeforeOthers ? monitors_.begin() : monitors_.end(),
                   std::move(monitor));
  return id;
}

MonitorId Application::AddGlobalMonitor(EventMask mask, GlobalMonitor handler) {
  APPKIT_CHECK_MAIN_THREAD();
  MonitorId id = nextMonitorId_++;
  monitors_.push_back(Monitor{id, mask, {}, std::make_shared<GlobalMonitor>(std::move(handler))});
  return id;
}

void Application::RemoveMonitor(MonitorId id) {
  APPKIT_CHECK_MAIN_THREAD();
  std::erase_if(monitors_, [id](const Monitor& m) { return m.id == id; });
}

uint64_t Application::CurrentModifierFlags() const {
  uint64_t flags;
  // The presenter's live state is preferred; without a presenter, or when its query fails, the
  // flags of the last event sent here are used.
  if (Presenter* presenter = Presenter::Current();
      presenter && presenter->QueryModifierFlags(&flags))
    return flags;
  return modifierFlags_;
}

gfx::Point Application::MouseLocation() const {
  gfx::Point location;
  if (Presenter* presenter = Presenter::Current();
      presenter && presenter->QueryMouseLocation(&location))
    return location;
  return mouseLocation_;
}

void Application::ScreensChanged() {
  // Works on a copy of the list, in case updating a window adds or removes one. The windows are
  // updated before the notification, so its observers find them on their new screens.
  for (Window* w : std::vector<Window*>(windows_))
    w->UpdateScreen();
  NotificationCenter::Default().Post(kApplicationDidChangeScreenParametersNotification, this);
}

}  // namespace appkit
