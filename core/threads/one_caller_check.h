#pragma once

#include <atomic>

#include "platform/check/check.h"

// The check of an object that one thread at a time may use (a decoder, a reader) and that takes
// no lock of its own: every entry point holds an LOneCallerCheck::Scope for the length of the
// call, and a second thread that enters while the first is inside stops the process with the
// check's message, on every build, before it can corrupt the object's state. Successive callers
// on different threads are allowed (a player's thread that ends and another that starts), and so
// is a call that enters again on the thread already inside. Owned by the object it checks.
//
// The check orders nothing: its operations are relaxed, so it adds no happens-before edge between
// one caller and the next, and a hand-over of the object between threads without a lock or a join
// is still reported by ThreadSanitizer as the race it is.
class LOneCallerCheck {
 public:
  LOneCallerCheck() = default;
  LOneCallerCheck(const LOneCallerCheck&) = delete;
  LOneCallerCheck& operator=(const LOneCallerCheck&) = delete;

  class Scope {
   public:
    explicit Scope(LOneCallerCheck& check) : check_(check) {
      const void* inside = nullptr;
      outermost_ =
          check_.caller_.compare_exchange_strong(inside, ThisThread(), std::memory_order_relaxed);
      if (!outermost_)
        TARVEL_CHECK(inside == ThisThread() && "two threads inside an object of one caller");
    }
    ~Scope() {
      if (outermost_)
        check_.caller_.store(nullptr, std::memory_order_relaxed);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LOneCallerCheck& check_;
    bool outermost_ = false;
  };

 private:
  // A token that tells the calling thread apart from every other thread alive.
  static const void* ThisThread() {
    static thread_local const char token = 0;
    return &token;
  }

  std::atomic<const void*> caller_{nullptr};
};
