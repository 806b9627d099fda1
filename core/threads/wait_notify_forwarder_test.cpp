/*
 * Places a forwarder between two recording waits and compares their logs. `inner` is called
 * directly and logs at once; `display` is reached through Relay and logs only after the main run
 * loop has run. The second test calls Deliver itself, with no forwarder or loop, to feed it blocks
 * the forwarder would not post.
 */
#include "core/threads/wait_notify_forwarder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runloop/run_loop.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

// The worker's handler: carries forwarded reports out on the caller's display.
class Relay : public LQueuedNotifyDataHandler {
 public:
  explicit Relay(LWaitInterface* display) : display_(display) {}
  // Called while the object is still a Relay; once the base destructor starts, OnNotifyData no
  // longer resolves to the override below.
  ~Relay() { DestroyNotify(); }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    WaitNotifyForwarder::Deliver(display_, code, bytes, length);
  }

 private:
  LWaitInterface* display_;
};

class WaitNotifyForwarderTest : public ::testing::Test {
 protected:
  void TearDown() override { runloop::Main().ResetForTesting(); }
  RecordingWaitForTesting inner;
  RecordingWaitForTesting display;
  // Declared after `display` so that it is destroyed first, since it keeps a bare pointer to it.
  Relay relay{&display};
};

TEST_F(WaitNotifyForwarderTest, WaitsGoInsideAndReportsGoToBoth) {
  WaitNotifyForwarder forwarder(&inner, &relay);
  // Preset answers that show the results below come from `inner`; the calls without a time must
  // arrive as -1.
  inner.cancelled = true;
  inner.waitResult = kWaitCancelled;
  LSignalObject signal;
  LPollSet set;
  EXPECT_TRUE(forwarder.IsCancelled());
  EXPECT_TRUE(forwarder.Sleep(5));
  EXPECT_TRUE(forwarder.Sleep());
  EXPECT_EQ(kWaitCancelled, forwarder.WaitFd(signal, 6));
  EXPECT_EQ(kWaitCancelled, forwarder.WaitFd(signal));
  EXPECT_EQ(kWaitCancelled, forwarder.WaitFds(&set, 7));
  EXPECT_EQ(kWaitCancelled, forwarder.WaitFds(&set));
  EXPECT_EQ("cancelled?;sleep:5;sleep:-1;waitfd:6;waitfd:-1;waitfds:7;waitfds:-1;", inner.log);
  inner.log.clear();

  // Longer than the 260-byte text field: `inner` gets all 300 characters, `display` the first 259.
  std::string longText(300, 'a');
  forwarder.ReportMessage("disk full");
  forwarder.SetStatusText(longText.c_str(), 1);
  forwarder.SetProgress(0.375);
  forwarder.BeginIndeterminate();
  forwarder.EndIndeterminate();
  const std::string cut = "status1:" + std::string(259, 'a') + ";";
  EXPECT_EQ("message:disk full;status1:" + longText + ";progress:0.375;begin;end;", inner.log);
  // Still empty, because the reports wait in the queue until the loop runs.
  EXPECT_EQ("", display.log);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ("message:disk full;" + cut + "progress:0.375;begin;end;", display.log);

  forwarder.Detach();
  // After Detach the report still reaches `inner`, while the display log stays as it was.
  forwarder.SetProgress(0.5);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ("message:disk full;" + cut + "progress:0.375;begin;end;", display.log);
  EXPECT_EQ("message:disk full;status1:" + longText + ";progress:0.375;begin;end;progress:0.5;",
            inner.log);
}

TEST_F(WaitNotifyForwarderTest, DeliverIgnoresUnknownCodesAndMisshapenBlocks) {
  double fraction = 0.5;
  char shortBlock[8] = {};
  WaitNotifyForwarder::Deliver(&display, 5, nullptr, 0);
  // 8 bytes where a status block has 264; the progress block below has 4 of its 8.
  WaitNotifyForwarder::Deliver(&display, WaitNotifyForwarder::kCodeStatusText, shortBlock,
                               sizeof shortBlock);
  WaitNotifyForwarder::Deliver(&display, WaitNotifyForwarder::kCodeProgress, &fraction, 4);
  WaitNotifyForwarder::Deliver(&display, WaitNotifyForwarder::kCodeReportMessage, "ab", 2);
  EXPECT_EQ("message:ab;", display.log);  // an unterminated text is ended where the block ends
}

}  // namespace
