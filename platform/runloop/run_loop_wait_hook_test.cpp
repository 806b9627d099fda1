#include <gtest/gtest.h>

#include <string>

#include "platform/runloop/run_loop.h"

namespace runloop {
namespace {

// A client library that has read input into its own buffer: its descriptor will not report it
// again, so only the before-wait hook can see it. Real clock, so that a broken hook would end in
// the run's time-out rather than a hang.
TEST(BeforeWaitHook, BufferedInputPostedByTheHookIsHandledWithoutWaiting) {
  Loop loop;
  int buffered = 1;
  std::string trace;
  HookId hook = loop.AddBeforeWaitHook([&] {
    trace += "h";
    if (buffered > 0)
      loop.Post([&] {
        trace += "drain";
        buffered = 0;
      });
  });
  EXPECT_EQ(RunResult::kHandledSource, loop.RunFor(10000, /*returnAfterSource=*/true));
  EXPECT_EQ(0, buffered);
  EXPECT_EQ("hdrain", trace);

  // RunUntilIdle's own poll asks the hook too, so it does not return while input is buffered.
  buffered = 1;
  trace.clear();
  EXPECT_EQ(1, loop.RunUntilIdle());
  EXPECT_EQ(0, buffered);
  EXPECT_EQ(0u, trace.find("hdrainh"));

  loop.RemoveBeforeWaitHook(hook);
  trace.clear();
  loop.Post([] {});
  loop.RunUntilIdle();
  EXPECT_EQ("", trace);
}

TEST(BeforeWaitHook, HookMayRemoveItselfWhileHooksRun) {
  Loop loop;
  int firstCalls = 0, secondCalls = 0;
  HookId first = 0;
  first = loop.AddBeforeWaitHook([&] {
    ++firstCalls;
    loop.RemoveBeforeWaitHook(first);
  });
  loop.AddBeforeWaitHook([&] { ++secondCalls; });
  loop.Post([] {});
  loop.RunUntilIdle();
  loop.Post([] {});
  loop.RunUntilIdle();
  EXPECT_EQ(1, firstCalls);
  EXPECT_GE(secondCalls, 2);
}

}  // namespace
}  // namespace runloop
