#pragma once

#include <pthread.h>

namespace sys {

// The real-time schedule that audio threads (a device's render thread, a player's fill side) run
// on when the system grants it: SCHED_FIFO at the highest priority that RLIMIT_RTPRIO allows.

// That priority; 0 when the limit grants none.
int AllowedRealTimePriority();

// Puts `thread` on the real-time schedule. False (the thread keeps its schedule) when no priority
// is granted or the system refuses.
[[nodiscard]] bool SetRealTimeSchedule(pthread_t thread);

}  // namespace sys
