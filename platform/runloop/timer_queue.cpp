/*
 * Holds timers in two containers: a map by id that keeps each callback, and a sorted set with one
 * key for each armed timer. A timer remembers its own key, so rearming and removal can find its
 * entry in the set. Add and Rearm insert keys, TakeDue consumes them, and the set must agree with
 * the armed flag.
 */
#include "platform/runloop/timer_queue.h"

#include <utility>

namespace runloop {

TimerId TimerQueue::Add(int64_t deadlineMs,
                        uint64_t seq,
                        TimerCallback callback,
                        bool removeAfterFire) {
  TimerId id = nextId_++;
  Timer& timer = timers_[id];
  timer.callback = std::make_shared<TimerCallback>(std::move(callback));
  timer.removeAfterFire = removeAfterFire;
  timer.armed = true;
  timer.key = Key(deadlineMs, seq, id);
  order_.insert(timer.key);
  return id;
}

bool TimerQueue::Rearm(TimerId id, int64_t deadlineMs, uint64_t seq) {
  auto it = timers_.find(id);
  if (it == timers_.end())
    return false;
  Timer& timer = it->second;
  // The old key must leave the set before it is overwritten, or the timer would keep a second
  // entry.
  if (timer.armed)
    order_.erase(timer.key);
  timer.key = Key(deadlineMs, seq, id);
  timer.armed = true;
  order_.insert(timer.key);
  return true;
}

bool TimerQueue::Remove(TimerId id, std::shared_ptr<TimerCallback>* removed) {
  auto it = timers_.find(id);
  if (it == timers_.end())
    return false;
  if (removed)
    *removed = std::move(it->second.callback);
  if (it->second.armed)
    order_.erase(it->second.key);
  timers_.erase(it);
  return true;
}

bool TimerQueue::NextDeadline(int64_t* deadlineMs) const {
  if (order_.empty())
    return false;
  *deadlineMs = std::get<0>(*order_.begin());
  return true;
}

bool TimerQueue::TakeDue(int64_t nowMs,
                         uint64_t seqLimit,
                         TimerId* id,
                         std::shared_ptr<TimerCallback>* callback) {
  // Scan the due timers in order; one armed during the current pass waits for the next one.
  for (auto keyIt = order_.begin(); keyIt != order_.end(); ++keyIt) {
    if (std::get<0>(*keyIt) > nowMs)
      return false;
    // Skipping instead of stopping matters because keys sort by deadline first: at nowMs 1000 and
    // seqLimit 5, key (900, 7) is passed over and (1000, 3) is still taken.
    if (std::get<1>(*keyIt) >= seqLimit)
      continue;
    *id = std::get<2>(*keyIt);
    order_.erase(keyIt);
    auto it = timers_.find(*id);
    *callback = it->second.callback;
    if (it->second.removeAfterFire) {
      timers_.erase(it);
    } else {
      it->second.armed = false;
    }
    return true;
  }
  return false;
}

void TimerQueue::Clear() {
  timers_.clear();
  order_.clear();
}

}  // namespace runloop
