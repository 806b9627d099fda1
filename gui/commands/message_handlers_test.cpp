/*
 * Checks that commands sent or posted to a native view reach the handler and window registered for
 * it, both from the main thread and from workers. The fixture shows a RecordingWindow, drains the
 * main run loop, clears what setup recorded and only then registers a RecordingHandler. Tests send
 * through the view and compare the two recorders, pumping the loop first wherever a message has to
 * wait for the main thread. The last tests cover how records enter and leave the handler list.
 */
#include "gui/commands/message_handlers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

struct Message {
  uint32_t eventId;
  uint64_t data1;
  uint64_t data2;
  bool operator==(const Message&) const = default;
};

// Keeps messages in arrival order, so a test can check order, count and payload together.
struct RecordingHandler : LInterWinMessageHandler {
  void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t data2) override {
    received.push_back({eventId, data1, data2});
  }
  std::vector<Message> received;
};

class MessageHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LCommandHandlerList::Install();
    window_.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    // Showing the window can queue work; draining it before the clear below lets each test compare
    // against exact command lists.
    runloop::Main().RunUntilIdle();
    window_.commands.clear();
    handler_.Register(&window_, 1);
  }
  void TearDown() override {
    // The window goes first, then the list's records; the final drain runs what is still queued so
    // that it does not spill into the next test.
    window_.Destroy();
    LCommandHandlerList::Shared().ClearForTesting();
    runloop::Main().RunUntilIdle();
  }
  appkit::View* View() { return window_.GetView(); }

  RecordingWindow window_;
  RecordingHandler handler_;
};

TEST_F(MessageHandlerTest, SendsRunAtOncePostsAtOnceOrOnALaterPassWhenDelayed) {
  // With a virtual clock the delayed post cannot come due by real time passing, so the check that
  // it is still pending does not depend on machine speed.
  const ScopedRestore virtualClock = runloop::Main().UseVirtualClockForTesting();
  EXPECT_TRUE(RouteCommandToView(View(), 11, 1, 2));
  // No pump between the send and this check: delivery happened inside the call.
  EXPECT_EQ(std::vector<Message>({{11, 1, 2}}), handler_.received);
  EXPECT_TRUE(PostMessageToView(View(), 12, 3, 4, /*delayed=*/false));
  EXPECT_EQ(2u, handler_.received.size());  // from the main thread: at once
  EXPECT_TRUE(PostMessageToView(View(), 13, 5, 6, /*delayed=*/true));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(2u, handler_.received.size());  // its timer is not due yet
  // Advancing the clock makes the timer due, and the pump after it delivers the message, taking
  // the count from 2 to 3.
  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(3u, handler_.received.size());
  EXPECT_EQ((Message{13, 5, 6}), handler_.received.back());
  runloop::Main().ResetForTesting();
}

TEST_F(MessageHandlerTest, EventIdAllOnesBecomesAWindowCommandWithData1) {
  // With this event id data1 is the command: 77 lands in the window's commands and the handler
  // sees nothing.
  EXPECT_TRUE(RouteCommandToView(View(), kEventIdWindowCommand, 77, 0));
  EXPECT_EQ(std::vector<uint32_t>{77}, window_.commands);
  EXPECT_TRUE(PostMessageToView(View(), kEventIdWindowCommand, 78, 0, false));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>({77, 78}), window_.commands);
  EXPECT_TRUE(handler_.received.empty());  // never a handler message
  // A view that belongs to no registered window takes neither form.
  auto loose = std::make_shared<appkit::View>(gfx::Rect());
  EXPECT_FALSE(RouteCommandToView(loose.get(), 1, 0, 0));
  EXPECT_FALSE(RouteCommandToView(loose.get(), kEventIdWindowCommand, 1, 0));
}

TEST_F(MessageHandlerTest, AWorkersWindowCommandAnswersWhetherTheViewIsBound) {
  auto loose = std::make_shared<appkit::View>(gfx::Rect());
  // Each flag starts as the opposite of the expected answer, so the checks pass only on what the
  // worker stored.
  bool bound = false;
  bool unbound = true;
  std::thread worker([&] {
    bound = PostMessageToView(View(), kEventIdWindowCommand, 81, 0, false);
    unbound = PostMessageToView(loose.get(), kEventIdWindowCommand, 82, 0, false);
  });
  // Joining before any pump also shows that a worker's post does not wait for the main thread, or
  // this would hang. It makes the flags readable here too.
  worker.join();
  EXPECT_TRUE(bound);
  EXPECT_FALSE(unbound);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>{81}, window_.commands);
  EXPECT_TRUE(handler_.received.empty());
}

TEST_F(MessageHandlerTest, AMessageInFlightToARemovedRecordIsDropped) {
  // The post is accepted while the view still has its record, but it stays queued because the main
  // loop is not running yet.
  std::thread worker([&] { EXPECT_TRUE(PostMessageToView(View(), 21, 0, 0, false)); });
  worker.join();
  // The core's way of taking a view out of the list.
  EXPECT_TRUE(UnregisterCommandHandlerView(View()));
  // The record is looked for again at delivery, so the accepted message 21 finds none and is
  // dropped.
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(handler_.received.empty());
  EXPECT_FALSE(RouteCommandToView(View(), 22, 0, 0));

  // Registered again, a worker's waiting send is handled before it returns.
  RecordingHandler again;
  again.Register(&window_, 0);
  std::thread sender([&] { EXPECT_TRUE(RouteCommandToView(View(), 23, 9, 9)); });
  // The sender blocks until the main thread handles its message, so the loop must be pumped before
  // the join; joining first would deadlock.
  while (again.received.empty())
    runloop::Main().RunFor(10, /*returnAfterSource=*/true);
  sender.join();
  EXPECT_EQ((Message{23, 9, 9}), again.received.back());
}

TEST_F(MessageHandlerTest, AClosingWindowGetsNoMessages) {
  window_.closing = true;
  // True means the view was recognised, not that a handler ran: a closing window's message counts
  // as taken and is discarded.
  EXPECT_TRUE(RouteCommandToView(View(), 31, 0, 0));
  EXPECT_TRUE(handler_.received.empty());
  window_.closing = false;
}

// A window's handler registers through the core's list: Unregister, and the core's unregister of
// the window's view, take its record out.
TEST(HandlerRegistrationTest, ARegisteredWindowLeavesTheListThroughTheCoresUnregister) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  RecordingHandler handler;
  handler.Register(&window, 1);
  EXPECT_EQ(LCommandHandlerViewList::Installed(), &LCommandHandlerList::Shared());
  EXPECT_TRUE(LCommandHandlerList::Shared().HasRecordForView(window.GetView()));
  handler.Unregister();
  EXPECT_FALSE(LCommandHandlerList::Shared().HasRecordForView(window.GetView()));
  EXPECT_EQ(handler.RegisteredWindow(), nullptr);

  // The same handler can register again after Unregister, this time to be removed by view instead
  // of by handler.
  handler.Register(&window, 1);
  ASSERT_TRUE(LCommandHandlerList::Shared().HasRecordForView(window.GetView()));
  EXPECT_TRUE(UnregisterCommandHandlerView(window.GetView()));
  EXPECT_FALSE(LCommandHandlerList::Shared().HasRecordForView(window.GetView()));
  window.Destroy();
  runloop::Main().RunUntilIdle();
}

TEST(HandlerListTest, RecordsAreFoundOrPushedNewestFirstAndRemovedByWindow) {
  // The functions work on a head pointer the caller owns, so this list is separate from the shared
  // one.
  LIOSEventHandlerRecord* head = nullptr;
  RecordingWindow first, second;
  EXPECT_EQ(nullptr, HandlerList::FindOrAdd(&head, nullptr));
  LIOSEventHandlerRecord* a = HandlerList::FindOrAdd(&head, &first);
  LIOSEventHandlerRecord* b = HandlerList::FindOrAdd(&head, &second);
  // The list is now second, then first. Looking up first again must return its old record, not
  // push a third.
  EXPECT_EQ(b, head);
  EXPECT_EQ(a, b->next);
  EXPECT_EQ(nullptr, b->handler);
  EXPECT_EQ(a, HandlerList::FindOrAdd(&head, &first));
  HandlerList::Remove(&head, nullptr);
  HandlerList::Remove(&head, &first);
  EXPECT_EQ(b, head);
  EXPECT_EQ(nullptr, head->next);
  HandlerList::Remove(&head, &first);  // missing: nothing
  HandlerList::Remove(&head, &second);
  EXPECT_EQ(nullptr, head);
}

TEST_F(MessageHandlerTest, ARegistrationTakesItsViewOutOfTheListWhenItGoes) {
  EXPECT_TRUE(RouteCommandToView(View(), 41, 0, 0));
  { CommandHandlerRegistration registration(View()); }
  // Leaving the scope removed the view's record, even though handler_ was registered separately,
  // so 42 is refused and only 41 was received.
  EXPECT_FALSE(RouteCommandToView(View(), 42, 0, 0));
  EXPECT_EQ((std::vector<Message>{{41, 0, 0}}), handler_.received);
}

}  // namespace
