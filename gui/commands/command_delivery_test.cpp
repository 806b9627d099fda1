/*
 * Checks command delivery against a real window whose RecordingWindow object logs the commands it
 * gets and counts its UpdateUI calls. Sends are checked right after the call, while posts show up
 * only once RunUntilIdle has run the main loop. The tests cover refresh counts, hidden and closing
 * windows, negative commands, posts from worker threads and the bubbling of control commands.
 */
#include "gui/commands/command_delivery.h"

#include <gtest/gtest.h>

#include <thread>

#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/tabs/tab_view_impl.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kDialogStyle = appkit::kWindowStyleTitled | appkit::kWindowStyleClosable;

// A shown window with one control (tag 7) to send from.
class CommandDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
    control_ = std::make_shared<LCocoaViewBase>(gfx::Rect(10, 10, 40, 20), &window_);
    control_->SetTag(7);
    // SendCommand refuses a view that is in no native window, so the control has to be attached
    // before a test can send from it.
    window_.GetView()->AddSubview(control_);
    window_.Show(2, true);
    runloop::Main().RunUntilIdle();  // 'wrdy'
    // Showing the window has already produced a command and refreshes; clearing them lets each
    // test count from zero.
    window_.commands.clear();
    window_.updateCount = 0;
  }
  void TearDown() override {
    window_.Destroy();
    // The handler list is shared by the whole process, so records left here would reach the next
    // test. The final loop run drains closures that are still queued.
    LCommandHandlerList::Shared().ClearForTesting();
    runloop::Main().RunUntilIdle();
  }

  RecordingWindow window_;
  std::shared_ptr<LCocoaViewBase> control_;
};

TEST_F(CommandDeliveryTest, EveryCommandButHelpIsFollowedByUpdateUiWhileVisible) {
  const struct {
    uint32_t command;
    int updates;
  } cases[] = {{7, 2},  // OnCommand's own refresh, then the send's
               {kCommandReady, 2},
               {12345, 2},
               {kCommandHelp, 1},  // only the send's refresh: OnCommand returns at once
               {kCommandToggleToolbar, 2}};
  for (const auto& c : cases) {
    window_.updateCount = 0;
    EXPECT_TRUE(SendCommand(*control_, c.command, 0, &window_));
    EXPECT_EQ(c.updates, window_.updateCount) << c.command;
  }
  // OnCommand alone: help never refreshes.
  window_.updateCount = 0;
  window_.OnCommand(kCommandHelp, 0);
  EXPECT_EQ(0, window_.updateCount);
  window_.OnCommand(99, 0);
  EXPECT_EQ(1, window_.updateCount);
}

TEST_F(CommandDeliveryTest, HiddenWindowsAndPagesOnUnselectedTabsGetNoUpdateUi) {
  window_.ShowWindow(false);
  window_.updateCount = 0;  // hiding it took the key status, which refreshes it
  // A hidden window is still alive, so the command arrives and the answer is true; only the
  // refreshes are withheld, OnCommand's own included.
  EXPECT_TRUE(SendCommand(*control_, 7, 0, &window_));
  EXPECT_EQ(std::vector<uint32_t>{7}, window_.commands);
  EXPECT_EQ(0, window_.updateCount);
  window_.ShowWindow(true);

  // A page: an embedded window on the second tab of a tab view.
  auto tabs = std::make_shared<LCocoaTabViewImpl>(gfx::Rect(0, 0, 200, 100), 50, &window_);
  window_.GetView()->AddSubview(tabs);
  RecordingWindow page;
  std::shared_ptr<LCocoaWindowContentView> pageView =
      page.CreateEmbeddedView(nullptr, &window_, false, false);
  ASSERT_TRUE(pageView);
  tabs->addTab("First", std::make_shared<appkit::View>(gfx::Rect(0, 0, 200, 100)));
  tabs->addTab("Second", pageView);
  // The page's tab is not selected yet: the page takes the command but counts as not visible, so
  // its count stays 0. After selectTab(1) the same send gives 2, one refresh from OnCommand and
  // one from the send.
  EXPECT_TRUE(SendCommand(*pageView, 3, 0, &page));
  EXPECT_EQ(0, page.updateCount);
  tabs->selectTab(1);
  EXPECT_TRUE(SendCommand(*pageView, 3, 0, &page));
  EXPECT_EQ(2, page.updateCount);
  page.Destroy();
  EXPECT_EQ(nullptr, pageView->Superview());
}

TEST_F(CommandDeliveryTest, ACommandThatClosesTheWindowGetsNoUpdateUiAndStillAnswersYes) {
  window_.onCommand = [](RecordingWindow& w, uint32_t) {
    w.EndDialog(0);  // not modal: destroyed at once
    return true;
  };
  EXPECT_TRUE(SendCommand(*control_, 7, 0, &window_));
  // The window was alive when the send began, and the second life check, after OnCommand, is what
  // keeps this at 0.
  EXPECT_EQ(0, window_.updateCount);
  EXPECT_EQ(nullptr, window_.GetView());
  // A dead window takes nothing.
  EXPECT_FALSE(SendCommand(*control_, 7, 0, &window_));
  EXPECT_EQ(1u, window_.commands.size());
}

TEST_F(CommandDeliveryTest, NoCommandOnlyRefreshesAndAnswersNo) {
  EXPECT_FALSE(SendCommand(*control_, kNoCommand, 0, &window_));
  EXPECT_TRUE(window_.commands.empty());
  EXPECT_EQ(1, window_.updateCount);
  // A key without a stored command is the same.
  static const char kClickKey = 0;
  // GetCommandId finds nothing under the key and returns kNoCommand, so this takes the
  // refresh-only path.
  EXPECT_FALSE(SendCommandWithKey(*control_, &kClickKey, &window_));
  SetCommandId(*control_, 42, &kClickKey);
  EXPECT_EQ(42u, GetCommandId(*control_, &kClickKey));
  EXPECT_TRUE(SendCommandWithKey(*control_, &kClickKey, &window_));
  EXPECT_EQ(std::vector<uint32_t>{42}, window_.commands);
}

TEST_F(CommandDeliveryTest, AWorkersPostToAWindowThatClosesFirstIsDropped) {
  std::thread worker([&] { PostCommandToWindow(&window_, 5); });
  // Joining the first worker before the second starts fixes the queue order, so 5 must arrive
  // before 6. Neither is delivered until the loop runs.
  worker.join();
  std::thread second([&] { PostCommandToWindow(&window_, 6); });
  second.join();
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>({5, 6}), window_.commands);

  std::thread late([&] { PostCommandToWindow(&window_, 8); });
  late.join();
  // The post was accepted while the window was alive. Destroying the window before the loop runs
  // makes the delivery drop 8, so the log still ends at 6.
  window_.Destroy();
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>({5, 6}), window_.commands);
  EXPECT_FALSE(PostCommand(&window_, 9));
}

TEST_F(CommandDeliveryTest, ControlPostsBubbleToTheFirstRegisteredWindowBelowAWindowView) {
  // The handler's messages are of no interest here; it exists to give the window a record, which
  // the bubbling looks for.
  struct Handler : LInterWinMessageHandler {
    void HandleMessage(uint32_t, uint64_t, uint64_t) override {}
  } handler;
  auto group = std::make_shared<appkit::View>(gfx::Rect(0, 40, 100, 50));
  auto button = std::make_shared<appkit::View>(gfx::Rect(0, 0, 20, 20));
  button->SetTag(31);
  group->AddSubview(button);
  window_.GetView()->AddSubview(group);

  PostCommandFromSender(*button);  // no record yet: nothing
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(window_.commands.empty());

  // Key 0 is accepted, since Register turns away only negative keys.
  handler.Register(&window_, 0);
  PostCommandFromControl(*button, 0, 0);  // wID 0 does nothing
  PostCommandFromControl(*button, 31, 4);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>{31}, window_.commands);

  // The group lies between the button and the content view, so the walk ends before it reaches the
  // view with the record and the count stays at 1.
  SetIsWindowView(*group, true);  // the bubbling stops there
  PostCommandFromSender(*button);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(1u, window_.commands.size());
}

}  // namespace
