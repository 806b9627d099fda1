/*
 * Keeps one record per window that takes messages and carries messages to its handler on the main
 * thread. A sender names a view; the view is turned into a record's serial, Deliver chooses
 * between an immediate call, a waiting post, a plain post and a timer, and Dispatch finds the
 * record again before calling the handler. Window commands for a bound view leave this path and go
 * through command delivery instead. The list changes on the main thread under its mutex, which
 * also lets workers search it.
 */
#include "gui/commands/message_handlers.h"

#include <memory>

#include "gui/binding/view_binding.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/runloop/run_loop.h"

namespace {
constexpr int64_t kDelayedMessageMs = 1;
}  // namespace

LCommandHandlerList& LCommandHandlerList::Shared() {
  // The list is allocated once and not freed, so handlers that unregister during process exit, and
  // closures that captured it, still find it.
  static LCommandHandlerList* list = new LCommandHandlerList();
  return *list;
}

void LCommandHandlerList::Install() {
  if (!LCommandHandlerViewList::Installed())
    LCommandHandlerViewList::Install(&Shared());
}

LIOSEventHandlerRecord* HandlerList::FindOrAdd(LIOSEventHandlerRecord** head, LWindow* window) {
  if (!window)
    return nullptr;
  for (LIOSEventHandlerRecord* r = *head; r; r = r->next)
    if (r->window == window)
      return r;
  auto* record = new LIOSEventHandlerRecord();
  record->window = window;
  record->next = *head;
  *head = record;
  return record;
}

void HandlerList::Remove(LIOSEventHandlerRecord** head, LWindow* window) {
  if (!window)
    return;
  // Walking the links instead of the records lets the head be removed like any other entry. In A,
  // B, C, removing B points A's next at C, and removing A points the head at B.
  for (LIOSEventHandlerRecord** link = head; *link; link = &(*link)->next) {
    if ((*link)->window == window) {
      LIOSEventHandlerRecord* record = *link;
      *link = record->next;
      delete record;
      return;
    }
  }
}

LIOSEventHandlerRecord* LCommandHandlerList::FindOrAdd(LWindow* window) {
  APPKIT_CHECK_MAIN_THREAD();
  std::lock_guard<std::mutex> lock(mutex_);
  LIOSEventHandlerRecord* record = HandlerList::FindOrAdd(&head_, window);
  // A fresh record has serial 0, which also means "none" in lookups, so it is numbered here; a
  // record found again keeps its number. Numbers are not reused: a window added as 1, removed and
  // added again becomes 2, and a message still carrying 1 finds nothing.
  if (record && record->serial == 0)
    record->serial = nextSerial_++;
  return record;
}

void LCommandHandlerList::Remove(LWindow* window) {
  APPKIT_CHECK_MAIN_THREAD();
  std::lock_guard<std::mutex> lock(mutex_);
  HandlerList::Remove(&head_, window);
}

uint64_t LCommandHandlerList::FindSerialByView(const appkit::View* view) {
  if (!view)
    return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  // The view is only compared by address, so a worker can pass one without this lookup reading
  // from it.
  for (LIOSEventHandlerRecord* r = head_; r; r = r->next)
    if (r->window && r->window->ViewForPosting().get() == view)
      return r->serial;
  return 0;
}

void LCommandHandlerList::Unregister(const void* view) {
  APPKIT_CHECK_MAIN_THREAD();
  LWindow* window = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (LIOSEventHandlerRecord* r = head_; r; r = r->next) {
      if (r->window && r->window->GetView() == view) {
        r->handler = nullptr;
        window = r->window;
        break;
      }
    }
  }
  // Remove locks the same mutex, which is not recursive, so it must be called after the block
  // above has released it.
  if (window)
    Remove(window);
}

// The caller must hold mutex_ and use the result only while holding it, since a record can be
// freed once the lock is gone.
LIOSEventHandlerRecord* LCommandHandlerList::FindLocked(uint64_t serial) {
  for (LIOSEventHandlerRecord* r = head_; r; r = r->next)
    if (r->serial == serial)
      return r;
  return nullptr;
}

void LCommandHandlerList::Dispatch(uint64_t serial,
                                   uint32_t eventId,
                                   uint64_t data1,
                                   uint64_t data2) {
  APPKIT_CHECK_MAIN_THREAD();
  LWindow* window = nullptr;
  LInterWinMessageHandler* handler = nullptr;
  {
    // Window and handler are copied out and the lock released before the call. A handler may
    // register, unregister or post messages, and each of these takes the same mutex, so calling it
    // under the lock would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    LIOSEventHandlerRecord* record = FindLocked(serial);
    if (!record)
      return;  // removed while the message was on its way
    window = record->window;
    handler = record->handler;
  }
  if (!window || !window->IsAlive() || eventId == kEventIdWindowCommand || !handler)
    return;
  handler->HandleMessage(eventId, data1, data2);
}

void LCommandHandlerList::Deliver(uint64_t serial,
                                  uint32_t eventId,
                                  uint64_t data1,
                                  uint64_t data2,
                                  bool wait,
                                  bool delayed) {
  runloop::Loop& main = runloop::Main();
  const bool onMain = runloop::IsMainThread();
  // On the main thread the handler has finished when this returns, so `wait` needs no treatment of
  // its own here.
  if (onMain && !delayed) {
    Dispatch(serial, eventId, data1, data2);
    return;
  }
  // The closure carries the serial, not the record's address, so a record freed before it runs is
  // noticed in Dispatch.
  auto run = [this, serial, eventId, data1, data2] { Dispatch(serial, eventId, data1, data2); };
  if (wait) {
    main.PostAndWait(run);
    return;
  }
  if (!delayed) {
    main.Post(run);
    return;
  }
  // A delayed message looks its record up again by the window's view when the timer fires.
  std::weak_ptr<LCocoaWindowContentView> target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (LIOSEventHandlerRecord* record = FindLocked(serial); record && record->window)
      target = record->window->ViewForPosting();
  }
  // Looking up by view means that a window unregistered and registered again before the timer
  // fires still gets the message, under its new serial; a plain post would drop it. If the view is
  // gone, or no record was found above, the lookup gets null, returns 0 and nothing is dispatched.
  main.PostDelayed(kDelayedMessageMs, [this, target, eventId, data1, data2] {
    std::shared_ptr<LCocoaWindowContentView> view = target.lock();
    if (uint64_t found = FindSerialByView(view.get()))
      Dispatch(found, eventId, data1, data2);
  });
}

void LCommandHandlerList::ClearForTesting() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The serial counter is left as it is, so messages still queued for removed records cannot match
  // records added later.
  while (LIOSEventHandlerRecord* r = head_) {
    head_ = r->next;
    delete r;
  }
}

CommandHandlerRegistration::~CommandHandlerRegistration() {
  (void)UnregisterCommandHandlerView(view_);
}

LInterWinMessageHandler::LInterWinMessageHandler() = default;

// Destroying registration_ takes the record out of the list, so a handler that ends without
// Unregister is not left behind in it.
LInterWinMessageHandler::~LInterWinMessageHandler() = default;

void LInterWinMessageHandler::Register(LWindow* window, int key) {
  if (key < 0 || window_ || !window)
    return;
  // The list must be installed before the registration exists, because the registration's
  // destructor reaches the list through the core.
  LCommandHandlerList::Install();
  LIOSEventHandlerRecord* record = LCommandHandlerList::Shared().FindOrAdd(window);
  // A window has a single record, so a second handler registered for it takes over its messages.
  record->handler = this;
  window_ = window;
  registration_ = std::make_unique<CommandHandlerRegistration>(window->GetView());
}

void LInterWinMessageHandler::Unregister() {
  registration_.reset();
  window_ = nullptr;
}

namespace {

// What RouteCommandToView and PostMessageToView share; main thread.
bool RouteOnMain(appkit::View* view,
                 uint32_t eventId,
                 uint64_t data1,
                 uint64_t data2,
                 bool send,
                 bool delayed) {
  LMacWindow* window = WindowOfView(view);
  if (eventId == kEventIdWindowCommand && window) {
    if (send)
      SendCommand(*view, static_cast<uint32_t>(data1), static_cast<uint32_t>(data2), window);
    else
      PostCommandToWindowView(window, static_cast<uint32_t>(data1), static_cast<uint32_t>(data2));
    // True says that a bound window was found, not what became of the command: SendCommand's own
    // answer is not passed on.
    return true;
  }
  const uint64_t serial = LCommandHandlerList::Shared().FindSerialByView(view);
  if (!serial)
    return false;
  // A send is never delayed, so on this thread Deliver dispatches at once and does not get to its
  // waiting post.
  LCommandHandlerList::Shared().Deliver(serial, eventId, data1, data2, send,
                                        send ? false : delayed);
  return true;
}

}  // namespace

bool RouteCommandToView(appkit::View* view, uint32_t eventId, uint64_t data1, uint64_t data2) {
  if (!view)
    return false;
  if (runloop::IsMainThread())
    return RouteOnMain(view, eventId, data1, data2, /*send=*/true, /*delayed=*/false);
  bool result = false;
  // Capturing by reference works because PostAndWait returns only after the closure has run, so
  // `view` and `result` outlive it.
  runloop::Main().PostAndWait(
      [&] { result = RouteOnMain(view, eventId, data1, data2, /*send=*/true, false); });
  return result;
}

bool PostMessageToView(appkit::View* view,
                       uint32_t eventId,
                       uint64_t data1,
                       uint64_t data2,
                       bool delayed) {
  if (!view)
    return false;
  if (runloop::IsMainThread())
    return RouteOnMain(view, eventId, data1, data2, /*send=*/false, delayed);
  if (eventId != kEventIdWindowCommand || !IsViewBoundToWindow(view)) {
    // Workers resolve the record under the list's lock and post the message.
    const uint64_t serial = LCommandHandlerList::Shared().FindSerialByView(view);
    if (!serial)
      return false;
    LCommandHandlerList::Shared().Deliver(serial, eventId, data1, data2, false, delayed);
    return true;
  }
  // A window command to a bound view: the window is reached on the main thread, where a view
  // unbound meanwhile drops it.
  std::weak_ptr<appkit::View> target = view->weak_from_this();
  runloop::Main().Post([target, data1, data2] {
    // RouteOnMain posts the command once more, so it reaches the window on a further turn of the
    // loop and not inside this closure.
    if (std::shared_ptr<appkit::View> v = target.lock())
      RouteOnMain(v.get(), kEventIdWindowCommand, data1, data2, /*send=*/false, false);
  });
  return true;
}
