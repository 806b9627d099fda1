/*
 * Posts messages to a handler that records them and then runs the main loop by hand to see what
 * arrives. Nothing is delivered before RunUntilIdle, which lets a test change the source bytes,
 * detach the handler or join its threads between posting and delivery. The recorder is filled on
 * the main thread alone, so it needs no lock.
 */
#include "core/threads/queued_notify_data_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/run_loop.h"

namespace {

struct Message {
  int code;
  bool hasBytes;
  std::string bytes;
  uint64_t length;
};

class Recorder : public LQueuedNotifyDataHandler {
 public:
  // The base destructor detaches too, but only after `received` is gone.
  ~Recorder() { DestroyNotify(); }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    received.push_back(Message{code, bytes != nullptr,
                               bytes ? std::string(static_cast<const char*>(bytes), length) : "",
                               length});
  }
  std::vector<Message> received;
  // Posts take the address of a field that holds the handler, not the handler itself.
  LQueuedNotifyDataHandler* self = this;
};

class QueuedNotifyDataHandlerTest : public ::testing::Test {
 protected:
  void TearDown() override { runloop::Main().ResetForTesting(); }
  runloop::Loop& loop = runloop::Main();
};

TEST_F(QueuedNotifyDataHandlerTest, BytesAreCopiedAndIntegersTravelWithout) {
  Recorder recorder;
  char text[] = "abc";
  char empty = 'x';
  LQueuedNotifyDataHandler::PostData(&recorder.self, 1, text, 3);
  text[0] = 'z';  // the copy was taken at posting
  LQueuedNotifyDataHandler::PostData(&recorder.self, 2, &empty, 0);
  LQueuedNotifyDataHandler::PostData(&recorder.self, 3, nullptr, 77);
  LQueuedNotifyDataHandler::PostCode(&recorder.self, 4);
  EXPECT_TRUE(recorder.received.empty());  // always queued, also on the main thread
  loop.RunUntilIdle();

  ASSERT_EQ(4u, recorder.received.size());
  EXPECT_EQ(1, recorder.received[0].code);
  EXPECT_EQ("abc", recorder.received[0].bytes);
  EXPECT_TRUE(recorder.received[1].hasBytes);  // a zero-length block, not "no bytes"
  EXPECT_EQ(0u, recorder.received[1].length);
  EXPECT_FALSE(recorder.received[2].hasBytes);
  EXPECT_EQ(77u, recorder.received[2].length);
  EXPECT_FALSE(recorder.received[3].hasBytes);
  EXPECT_EQ(0u, recorder.received[3].length);
}

TEST_F(QueuedNotifyDataHandlerTest, NullSlotsAndDestroyedHandlersReceiveNothing) {
  Recorder recorder;
  LQueuedNotifyDataHandler* none = nullptr;
  LQueuedNotifyDataHandler::PostCode(&none, 1);
  LQueuedNotifyDataHandler::PostCode(nullptr, 1);
  for (int i = 0; i < 10; ++i)
    LQueuedNotifyDataHandler::PostCode(&recorder.self, i);
  // The ten queued messages share one link to the recorder, and clearing it silences them all. The
  // post after this finds no link and queues nothing.
  recorder.DestroyNotify();
  LQueuedNotifyDataHandler::PostCode(&recorder.self, 11);
  loop.RunUntilIdle();
  EXPECT_TRUE(recorder.received.empty());
}

TEST_F(QueuedNotifyDataHandlerTest, PostsFromFourThreadsKeepEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 250;
  Recorder recorder;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      // The code carries the thread number and the free integer the position in that thread's
      // sequence.
      for (int i = 0; i < kPosts; ++i)
        LQueuedNotifyDataHandler::PostData(&recorder.self, t, nullptr, i);
    });
  }
  for (auto& worker : workers)
    worker.join();
  loop.RunUntilIdle();

  ASSERT_EQ(static_cast<size_t>(kThreads * kPosts), recorder.received.size());
  // Starting at -1 makes 0 the first number expected from each thread; how the threads interleave
  // is left open.
  int64_t last[kThreads] = {-1, -1, -1, -1};
  for (const Message& message : recorder.received) {
    EXPECT_EQ(last[message.code] + 1, static_cast<int64_t>(message.length));
    last[message.code] = message.length;
  }
}

}  // namespace
