/*
 * Checks the notification classes without a desktop: a recording server stands in for the real one
 * and a virtual clock drives the removal timers. Each test sends through LUserNotifications, plays
 * the user on the server by its ids, runs the main loop until idle and then compares the server's
 * shown and closed lists with the reports the main window got. The server's ids start at 1 in each
 * test, while the number in a notification's identifier goes on counting through the whole
 * process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/notifications/notification_main_window.h"
#include "gui/notifications/user_notifications.h"
#include "platform/appkit/view.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_notification_server_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using appkit::RecordingNotificationServerForTesting;
using appkit::UserNotificationCenter;

// The main window's side: a view inside a parent, a closing flag, and the reports it got.
class FakeMainWindow : public LNotificationMainWindow {
 public:
  // Without a parent the view would count as detached and no activation would be reported.
  FakeMainWindow() { parent->AddSubview(view); }
  void OnNotificationClicked() override { reports.push_back("clicked"); }
  void OnNotificationDismissed() override { reports.push_back("dismissed"); }
  appkit::View* GetNotificationView() override { return view.get(); }
  bool IsClosing() override { return closing; }

  std::shared_ptr<appkit::View> parent = std::make_shared<appkit::View>();
  std::shared_ptr<appkit::View> view = std::make_shared<appkit::View>();
  bool closing = false;
  std::vector<std::string> reports;
};

// The member order matters: the notifications are built last and destroyed first, so the manager
// stops its timer and gives up the delegate role while the virtual clock and the recording server
// are still in place.
class NotificationsTest : public ::testing::Test {
 protected:
  RecordingNotificationServerForTesting server;
  ScopedRestore useServer = UserNotificationCenter::UseServerForTesting(&server);
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  FakeMainWindow mainWindow;
  LUserNotifications notifications{&mainWindow};
};

// The number after "LNOTIFICATION_Tarvel_"; -1 when the identifier has another form.
long IdentifierNumber(const std::string& identifier) {
  const std::string prefix = "LNOTIFICATION_Tarvel_";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // bare prefix without a number is refused too.
  if (identifier.rfind(prefix, 0) != 0 || identifier.size() == prefix.size())
    return -1;
  const std::string digits = identifier.substr(prefix.size());
  // Checked before the conversion because stol would accept a sign or leading blanks, stop quietly
  // at a trailing letter and throw when there is no digit. So "LNOTIFICATION_Tarvel_12" gives 12
  // and "LNOTIFICATION_Tarvel_1x" gives -1.
  if (digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stol(digits);
}

TEST_F(NotificationsTest, ASecondNotificationRemovesTheFirstUnderARisingIdentifier) {
  notifications.Send("first text", "First", 0, 30);
  const long first = IdentifierNumber(notifications.manager.CurrentIdentifier());
  notifications.Send("second text", "Second", 0, 30);
  const long second = IdentifierNumber(notifications.manager.CurrentIdentifier());

  // Only the step between the two numbers is fixed, because tests that ran earlier in the process
  // have already raised the counter.
  ASSERT_GE(first, 1);
  EXPECT_EQ(second, first + 1);
  ASSERT_EQ(server.shown.size(), 2u);
  EXPECT_EQ(server.shown[0].identifier, "LNOTIFICATION_Tarvel_" + std::to_string(first));
  EXPECT_EQ(server.shown[1].title, "Second");
  EXPECT_EQ(server.shown[1].informativeText, "second text");
  EXPECT_EQ(server.shown[1].subtitle, "");
  EXPECT_FALSE(server.shown[1].hasActionButton);
  EXPECT_EQ(server.shown[1].contentImage, nullptr);
  // This is the server's own id for the first notification, not the number in its identifier.
  EXPECT_EQ(server.closed, std::vector<uint32_t>{1});
  const auto delivered = UserNotificationCenter::Default().DeliveredNotifications();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].title, "Second");
  // A late dismissal of the removed first one reports nothing.
  server.DismissByUser(1);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(mainWindow.reports.empty());
}

TEST_F(NotificationsTest, AnImageIdOfOneOrMoreSendsThatResourceImage) {
  const std::string prefix = tarvel::test::TempPath("prefix");
  // Resources are found relative to the executable, so placing it in the prefix's bin directory
  // makes share/tarvel/resources under the same prefix the place to look.
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  const std::string png = prefix + "/share/tarvel/resources/png";
  std::filesystem::create_directories(png);
  std::vector<uint8_t> red;
  // Sixteen pixels of 4 bytes fill the 4 by 4 image, whose rows are 16 bytes long.
  for (int i = 0; i < 16; ++i)
    red.insert(red.end(), {255, 0, 0, 255});
  ASSERT_TRUE(gfx::Image::FromPixels(red.data(), 4, 4, 16, gfx::Image::PixelFormat::kRgba8)
                  .WritePng(png + "/7.png"));
  // Id 7 has a picture, 8 has no file and 0 is below the first valid id. The last two are still
  // delivered, just without an image.
  struct Case {
    int id;
    bool image;
  } cases[] = {{7, true}, {8, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    notifications.Send("text", "Title", c.id, 30);
    const auto& shown = server.shown.back();
    ASSERT_EQ(shown.contentImage != nullptr, c.image);
    if (c.image) {
      EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), shown.contentImage->PixelAt(3, 3));
    }
  }
}

TEST_F(NotificationsTest, ATextNotificationRemovesItselfAfterFifteenSecondsWithoutAReport) {
  notifications.SendText("Transcription saved");
  ASSERT_EQ(server.shown.size(), 1u);
  EXPECT_EQ(server.shown[0].title, "");
  EXPECT_EQ(server.shown[0].informativeText, "Transcription saved");

  // The time-out of 15 seconds is 15000 ms, so at 14999 the notification must still be there, and
  // the one millisecond added below reaches the deadline.
  runloop::Main().AdvanceClockForTesting(14999);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(server.closed.empty());
  EXPECT_FALSE(notifications.manager.CurrentIdentifier().empty());

  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(server.closed, std::vector<uint32_t>{1});
  EXPECT_EQ(notifications.manager.CurrentIdentifier(), "");
  EXPECT_TRUE(UserNotificationCenter::Default().DeliveredNotifications().empty());
  EXPECT_TRUE(mainWindow.reports.empty());
}

TEST_F(NotificationsTest, AClickOrDismissalReachesTheMainWindowOnALaterPassAndRemovesIt) {
  struct Case {
    bool click;
    const char* report;
  } cases[] = {{true, "clicked"}, {false, "dismissed"}};
  uint32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    mainWindow.reports.clear();
    notifications.Send("text", "Title", 0, 60);
    // The server numbers what it shows from 1, so the count so far is the id of the newest: 1 in
    // the first case, 2 in the second.
    id = static_cast<uint32_t>(server.shown.size());
    if (c.click)
      server.ClickBody(id);
    else
      server.DismissByUser(id);
    // The report is only posted at this point, yet the manager has already dropped the
    // notification.
    EXPECT_TRUE(mainWindow.reports.empty());
    EXPECT_EQ(notifications.manager.CurrentIdentifier(), "");
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(mainWindow.reports, std::vector<std::string>{c.report});
    EXPECT_TRUE(UserNotificationCenter::Default().DeliveredNotifications().empty());
    // A clicked one is taken off the desktop by us; a dismissed one is gone already.
    EXPECT_EQ(!server.closed.empty() && server.closed.back() == id, c.click);
    // The removal timer went with the notification.
    runloop::Main().AdvanceClockForTesting(60000);
    runloop::Main().RunUntilIdle();
    // The full 60 seconds have passed by now, and still there is just the one report from the
    // user's action.
    EXPECT_EQ(mainWindow.reports.size(), 1u);
  }
}

TEST_F(NotificationsTest, AClickIsIgnoredOnceTheMainWindowBeganToCloseOrLostItsView) {
  struct Case {
    const char* name;
    bool closing;
    bool detached;
  } cases[] = {{"closing", true, false}, {"detached view", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMainWindow window;
    // The newest manager takes over as the centre's delegate, so the click below reaches this one
    // and not the fixture's.
    LUserNotifications own(&window);
    own.Send("text", "Title", 0, 60);
    server.ClickBody(static_cast<uint32_t>(server.shown.size()));
    // The window changes after the click but before the loop runs, which shows that its state is
    // checked when the report is delivered, not when it is posted.
    window.closing = c.closing;
    if (c.detached)
      window.view->RemoveFromSuperview();
    runloop::Main().RunUntilIdle();
    EXPECT_TRUE(window.reports.empty());
    EXPECT_EQ(own.manager.CurrentIdentifier(), "");
  }
}

TEST_F(NotificationsTest, AManagerGoneBeforeItsPostedReportIsLeftAlone) {
  auto own = std::make_unique<LUserNotifications>(&mainWindow);
  own->Send("text", "Title", 0, 60);
  server.ClickBody(static_cast<uint32_t>(server.shown.size()));
  // The main window is still alive and willing here, so only the manager's expired life token
  // keeps the posted report from running on a destroyed object.
  own.reset();
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(mainWindow.reports.empty());
  // The role does not fall back to the fixture's manager, which lost it when the second one was
  // built.
  EXPECT_EQ(UserNotificationCenter::Default().Delegate(), nullptr);
}

}  // namespace
