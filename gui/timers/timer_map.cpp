/*
 * Keeps a linked list that pairs each owner id with a loop timer, under one lock. SetTimer moves
 * the loop timer it already has if the loop agrees, else adds one. The loop reports its own timer
 * id, which Fire turns back into the owner's; if KillTimer got the lock first, no node matches and
 * OnTimer isn't called.
 */
#include "gui/timers/timer_map.h"

LTimerMap::LTimerMap() = default;

LTimerMap::~LTimerMap() {
  KillAll();
}

void LTimerMap::SetTimer(int32_t id, uint32_t ms) {
  if (id < 0)
    return;
  LAutoLock hold(lock_);
  Node* node = head_;
  while (node && node->id != id)
    node = node->next;
  runloop::Loop& loop = runloop::Main();
  if (node && node->timer && loop.SetTimerNextFire(node->timer, ms))
    return;
  runloop::TimerId timer = loop.AddTimer(ms, [this](runloop::TimerId fired) { Fire(fired); });
  if (!node) {
    node = new Node{head_, id, 0};
    head_ = node;
  }
  node->timer = timer;
}

void LTimerMap::KillTimer(int32_t id) {
  if (id < 0)
    return;
  LAutoLock hold(lock_);
  // link addresses the pointer that leads to the node, so unlinking the head needs no special
  // case.
  for (Node** link = &head_; *link; link = &(*link)->next) {
    Node* node = *link;
    if (node->id != id)
      continue;
    if (node->timer)
      runloop::Main().RemoveTimer(node->timer);
    *link = node->next;
    delete node;
    return;
  }
}

void LTimerMap::KillAll() {
  LAutoLock hold(lock_);
  while (Node* node = head_) {
    if (node->timer)
      runloop::Main().RemoveTimer(node->timer);
    head_ = node->next;
    delete node;
  }
}

void LTimerMap::Fire(runloop::TimerId timer) {
  int32_t id = -1;
  {
    LAutoLock hold(lock_);
    for (Node* node = head_; node; node = node->next) {
      if (node->timer == timer) {
        id = node->id;
        break;
      }
    }
  }
  if (id >= 0)
    OnTimer(id);  // without the lock: OnTimer may arm or kill its own id
}
