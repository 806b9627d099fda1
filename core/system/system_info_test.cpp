#include "core/system/system_info.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

namespace {

// A thread pinned to one of the processors it may use counts one; unpinned again it counts what
// the process may use, never more than are online.
TEST(UsableProcessorCountTest, FollowsTheCallersAffinity) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int whole = CPU_COUNT(&allowed);
  EXPECT_EQ(UsableProcessorCount(), whole);
  EXPECT_LE(whole, int(sysconf(_SC_NPROCESSORS_ONLN)));
  int first = 0;
  while (!CPU_ISSET(first, &allowed))
    ++first;
  int pinned = 0, afterwards = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    pinned = UsableProcessorCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    afterwards = UsableProcessorCount();
  }).join();
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(afterwards, whole);
}

}  // namespace
