#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace runloop {

using TimerId = uint64_t;
using TimerCallback = std::function<void(TimerId)>;

// The loop's one-shot timers, ordered by deadline and, for equal deadlines, by the order in which
// they were armed. A fired timer stays installed but disarmed until it is re-armed or removed,
// unless it was added as self-removing. Not thread-safe: the loop guards it with its mutex.
class TimerQueue {
 public:
  // Installs an armed timer; returns its id (never 0).
  TimerId Add(int64_t deadlineMs, uint64_t seq, TimerCallback callback, bool removeAfterFire);
  // Moves an installed timer's deadline (arming it again when it had fired). False when unknown.
  [[nodiscard]] bool Rearm(TimerId id, int64_t deadlineMs, uint64_t seq);
  // False when unknown. The callback is handed to `removed` (when given) so that the caller can
  // let it go outside its lock.
  [[nodiscard]] bool Remove(TimerId id, std::shared_ptr<TimerCallback>* removed = nullptr);
  // The earliest armed deadline; false when no timer is armed.
  bool NextDeadline(int64_t* deadlineMs) const;
  // Takes the earliest armed timer that is due at nowMs and was armed before `seqLimit`: disarms
  // (or removes) it and hands out its callback, which stays valid even if the timer is removed.
  [[nodiscard]] bool TakeDue(int64_t nowMs,
                             uint64_t seqLimit,
                             TimerId* id,
                             std::shared_ptr<TimerCallback>* callback);
  void Clear();
  size_t InstalledCount() const { return timers_.size(); }
  size_t ArmedCount() const { return order_.size(); }

 private:
  using Key = std::tuple<int64_t, uint64_t, TimerId>;  // deadline, seq, id
  struct Timer {
    std::shared_ptr<TimerCallback> callback;
    bool armed = false;
    bool removeAfterFire = false;
    Key key;
  };

  std::map<TimerId, Timer> timers_;
  std::set<Key> order_;
  TimerId nextId_ = 1;
};

}  // namespace runloop
