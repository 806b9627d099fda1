/*
 * Derives a SCHED_FIFO priority from the soft RLIMIT_RTPRIO limit and applies it to a thread.
 */
#include "platform/system/real_time.h"

#include <sched.h>
#include <sys/resource.h>

namespace sys {

int AllowedRealTimePriority() {
  rlimit limit;
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
    return 0;
  const int highest = sched_get_priority_max(SCHED_FIFO);
  if (limit.rlim_cur == RLIM_INFINITY)
    return highest;
  // Comparing as rlim_t avoids narrowing a huge limit to int. With a maximum of 99, a limit of 20
  // gives 20 and 200 gives 99.
  return limit.rlim_cur < static_cast<rlim_t>(highest) ? static_cast<int>(limit.rlim_cur) : highest;
}

bool SetRealTimeSchedule(pthread_t thread) {
  const int priority = AllowedRealTimePriority();
  if (priority <= 0)
    return false;
  sched_param param = {};
  param.sched_priority = priority;
  return pthread_setschedparam(thread, SCHED_FIFO, &param) == 0;
}

}  // namespace sys
