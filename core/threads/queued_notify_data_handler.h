#pragma once

#include <cstdint>
#include <mutex>

#include "core/text/pointers.h"

class LQueuedNotifyDataHandlerImpl;

// A message from any thread to the main thread: an int code with either a copy of a byte block or
// a free integer. Embedded as a base in objects that own workers; OnNotifyData runs on the main
// thread in posting order, also while a modal loop runs. Posting always queues, even on the main
// thread. The owner (on the main thread) calls DestroyNotify, or lets this destructor do it,
// before the members that OnNotifyData uses are gone; from then on nothing is delivered.
class LQueuedNotifyDataHandler {
 public:
  LQueuedNotifyDataHandler();
  LQueuedNotifyDataHandler(const LQueuedNotifyDataHandler&) = delete;
  LQueuedNotifyDataHandler& operator=(const LQueuedNotifyDataHandler&) = delete;

  // Any thread. `handlerSlot` is the address of a field that holds the handler; when that field
  // or the handler's impl is null nothing happens. With bytes, a copy of `length` bytes travels
  // (also when length is 0) and OnNotifyData receives that copy and its length; without, it
  // receives null and `length` as a plain integer.
  static void PostData(LQueuedNotifyDataHandler* const* handlerSlot,
                       int code,
                       const void* bytes,
                       uint64_t length);
  // PostData without bytes, with 0.
  static void PostCode(LQueuedNotifyDataHandler* const* handlerSlot, int code);

  // Main thread.
  void DestroyNotify();
  virtual void OnNotifyData(int code, const void* bytes, uint64_t length) = 0;

 protected:
  // Not deleted through this base.
  ~LQueuedNotifyDataHandler();

 private:
  LCountedPtr<LQueuedNotifyDataHandlerImpl> impl;  // null after DestroyNotify
  std::mutex implMutex_;  // lets a worker's post race safely with DestroyNotify
};
