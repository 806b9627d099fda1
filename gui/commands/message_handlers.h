#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/threads/command_handler_views.h"

namespace appkit {
class View;
}
class LWindow;
class LInterWinMessageHandler;

// One entry of the handler list: the window a message is addressed to (its view is the target
// handle) and the handler that takes its messages. `serial` identifies the record for messages in
// flight (an address may be reused once a record is freed).
struct LIOSEventHandlerRecord {
  LIOSEventHandlerRecord* next = nullptr;
  LWindow* window = nullptr;
  LInterWinMessageHandler* handler = nullptr;
  uint64_t serial = 0;
};

// The operations of a handler list held in `head` (newest record first). A record stands for its
// window, whose view is the list's handle. Main thread.
struct HandlerList {
  // The window's record, pushed at the head with no handler when missing; null for a null window.
  static LIOSEventHandlerRecord* FindOrAdd(LIOSEventHandlerRecord** head, LWindow* window);
  // Unlinks and frees the window's record; nothing when missing or for a null window.
  static void Remove(LIOSEventHandlerRecord** head, LWindow* window);
};

// The process-wide list of windows that take messages (newest first), and the message path that
// uses it: messages addressed by a window's view, with an event id and two data words, delivered
// to the window's handler on the main thread. Records are added and removed on the main thread;
// workers look records up under the list's lock before posting, and a message whose record was
// removed meanwhile is dropped at delivery. It is the list behind UnregisterCommandHandlerView of
// the core, installed by Install().
class LCommandHandlerList : public LCommandHandlerViewList {
 public:
  static LCommandHandlerList& Shared();
  // Installs the list as the core's LCommandHandlerViewList (once; later calls do nothing).
  static void Install();

  // Finds the window's record or pushes a new one with no handler; null for a null window (main
  // thread).
  LIOSEventHandlerRecord* FindOrAdd(LWindow* window);
  // Unlinks and frees the window's record; nothing for a null window (main thread).
  void Remove(LWindow* window);
  // The serial of the record whose window's view is `view`; 0 when none (any thread).
  uint64_t FindSerialByView(const appkit::View* view);
  // Whether the view belongs to a window that has a record (any thread).
  bool HasRecordForView(const appkit::View* view) { return FindSerialByView(view) != 0; }
  // LCommandHandlerViewList: clears the handler of the view's record and removes it.
  void Unregister(const void* view) override;

  // Delivers a message to the record now (main thread): only when the record still exists, its
  // window is alive, the event id is not kEventIdWindowCommand and a handler is set.
  void Dispatch(uint64_t serial, uint32_t eventId, uint64_t data1, uint64_t data2);
  // The message path: on the main thread without `delayed`, at once; otherwise on the main
  // thread later (waiting for it when `wait`; a delayed one through a 1 ms timer that looks the
  // record up again by the target view).
  void Deliver(uint64_t serial,
               uint32_t eventId,
               uint64_t data1,
               uint64_t data2,
               bool wait,
               bool delayed);

  // For tests: removes every record.
  void ClearForTesting();

 private:
  LCommandHandlerList() = default;
  LIOSEventHandlerRecord* FindLocked(uint64_t serial);

  std::mutex mutex_;  // guards the list and the serial counter
  LIOSEventHandlerRecord* head_ = nullptr;
  uint64_t nextSerial_ = 1;
};

class CommandHandlerRegistration;

// A handler of messages to one window. Register binds it to the window's record (installing the
// list as the core's, so that the core's UnregisterCommandHandlerView reaches it) and keeps a
// CommandHandlerRegistration of the window's view; Unregister, or the handler's end, takes the
// record out through it. Main thread.
class LInterWinMessageHandler {
 public:
  LInterWinMessageHandler();
  virtual ~LInterWinMessageHandler();
  LInterWinMessageHandler(const LInterWinMessageHandler&) = delete;
  LInterWinMessageHandler& operator=(const LInterWinMessageHandler&) = delete;

  virtual void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t data2) = 0;
  // Nothing when `key` is negative or the handler is registered already.
  void Register(LWindow* window, int key);
  // Takes the window's record out of the list; nothing when not registered.
  void Unregister();
  LWindow* RegisteredWindow() const { return window_; }

 private:
  LWindow* window_ = nullptr;
  std::unique_ptr<CommandHandlerRegistration> registration_;
};

// Holds a view's place in the command-handler list: destroying it takes the view out of the
// list (UnregisterCommandHandlerView). Main thread.
class CommandHandlerRegistration {
 public:
  explicit CommandHandlerRegistration(const appkit::View* view) : view_(view) {}
  ~CommandHandlerRegistration();
  CommandHandlerRegistration(const CommandHandlerRegistration&) = delete;
  CommandHandlerRegistration& operator=(const CommandHandlerRegistration&) = delete;

 private:
  const appkit::View* view_;
};

// Sends a message to the window whose view is `view` (main thread waits for the handler):
// kEventIdWindowCommand with a bound view sends data1 as a command with data2 as extra detail;
// any other message (or a view without binding) goes to the handler record of the view's window.
// False when neither path applies.
bool RouteCommandToView(appkit::View* view, uint32_t eventId, uint64_t data1, uint64_t data2);
// The posting form (any thread): the command is posted; a message is delivered later (on the
// main thread without `delayed`: at once). True only when the view was bound or registered when
// the message was posted.
bool PostMessageToView(appkit::View* view,
                       uint32_t eventId,
                       uint64_t data1,
                       uint64_t data2,
                       bool delayed);
