#include "export/output/encoder_threads.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kPlenty = 8192 * kMiB;

TEST(EncoderThreads, RuleFollowsMemoryRunningEncodersAndPriority) {
  struct Case {
    int64_t available;
    int processors;
    int running;
    int priority;
    int expected;
  };
  const Case cases[] = {
      {699 * kMiB, 8, 0, 20, 1},  // short of memory: one thread whatever the processors
      {700 * kMiB, 8, 0, 20, 8}, {kPlenty, 8, 0, 4, 8},
      {kPlenty, 8, 1, 20, 7},  // a second export at normal priority: one thread less
      {kPlenty, 8, 1, 19, 4},  // below: half
      {kPlenty, 8, 2, 20, 4},  // a third: half at normal priority
      {kPlenty, 8, 2, 4, 1},     {kPlenty, 1, 1, 20, 1},  // never below one
      {kPlenty, 1, 2, 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.available / kMiB << " MiB, " << c.processors << " processors, " << c.running
                 << " running, priority " << c.priority);
    EXPECT_EQ(EncoderThreadRule(c.available, c.processors, c.running, c.priority), c.expected);
  }
}

TEST(EncoderThreads, EncoderHalvesItsThreadsFromUltraHdFrames) {
  EXPECT_EQ(EncoderThreadCount(true, 8, 3840, 2160), 4);
  EXPECT_EQ(EncoderThreadCount(true, 8, 3839, 2160), 8);
  EXPECT_EQ(EncoderThreadCount(true, 1, 3840, 2160), 1);
  EXPECT_EQ(EncoderThreadCount(false, 8, 640, 480), 1);  // not multi-threaded
}

}  // namespace
