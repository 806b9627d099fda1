/*
 * Runs the notification code end to end over a private D-Bus session: LUserNotifications sends, a
 * testing peer on the same bus records what arrived, and signals the peer emits travel back
 * through the server object and the manager to BusMainWindow. Two notifications are sent in turn,
 * the first clicked and the second dismissed, so the peer's ids 1 and 2 and the order of the
 * reports matter. Reports arrive only while the main run loop runs, hence the waiting helper.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/notifications/notification_main_window.h"
#include "gui/notifications/user_notifications.h"
#include "platform/appkit/dbus_notification_server.h"
#include "platform/appkit/view.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/notification_peer_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

using appkit::UserNotificationCenter;
using tarvel::test::NotificationPeerForTesting;

// The view sits inside a parent because the manager drops activations for a view that is not
// attached.
class BusMainWindow : public LNotificationMainWindow {
 public:
  BusMainWindow() { parent->AddSubview(view); }
  void OnNotificationClicked() override { reports.push_back("clicked"); }
  void OnNotificationDismissed() override { reports.push_back("dismissed"); }
  appkit::View* GetNotificationView() override { return view.get(); }
  bool IsClosing() override { return false; }

  std::shared_ptr<appkit::View> parent = std::make_shared<appkit::View>();
  std::shared_ptr<appkit::View> view = std::make_shared<appkit::View>();
  std::vector<std::string> reports;
};

// Runs the main loop until `condition` holds; the patience only keeps a broken test from hanging.
bool RunLoopUntil(const std::function<bool()>& condition) {
  // A condition that already holds returns without running the loop at all. It is evaluated once
  // more at the end, so it must have no side effects.
  for (int pass = 0; pass < 300 && !condition(); ++pass)
    (void)runloop::Main().RunFor(100, false);
  return condition();
}

TEST(NotificationsBusTest, NotifyCarriesTitleAndTextAndTheServersAnswersReachTheMainWindow) {
  tarvel::test::DBusSessionForTesting bus;
  if (bus.DaemonMissing())
    GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon): no session bus";
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  NotificationPeerForTesting peer(bus.Address());
  ASSERT_TRUE(peer.Ready());
  std::unique_ptr<appkit::DBusNotificationServer> server =
      appkit::DBusNotificationServer::Connect(bus.Address());
  ASSERT_NE(server, nullptr);
  // Locals go in reverse order: the manager gives up the delegate role first, then the centre gets
  // its former server back, and only then does this server go.
  ScopedRestore useServer = UserNotificationCenter::UseServerForTesting(server.get());
  BusMainWindow mainWindow;
  LUserNotifications notifications(&mainWindow);

  // The peer offers body markup, so the text's markup characters arrive escaped.
  notifications.Send("Saved <2> files & more", "Transcript ready", 0, 60);
  std::vector<NotificationPeerForTesting::Notify> notified = peer.Notified();
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(notified[0].appName, "Tarvel");
  EXPECT_EQ(notified[0].summary, "Transcript ready");
  EXPECT_EQ(notified[0].body, "Saved &lt;2&gt; files &amp; more");
  // Actions travel as pairs of key and label, so this is one action, "default", with an empty
  // label.
  EXPECT_EQ(notified[0].actions, (std::vector<std::string>{"default", ""}));
  EXPECT_EQ(notified[0].imageWidth, 0);

  peer.EmitActionInvoked(1, "default");
  ASSERT_TRUE(RunLoopUntil([&] { return !mainWindow.reports.empty(); }));
  EXPECT_EQ(mainWindow.reports, std::vector<std::string>{"clicked"});
  // The click removed the notification from the desktop.
  EXPECT_TRUE(tarvel::test::WaitUntil([&] { return peer.Closed() == std::vector<uint32_t>{1}; }));

  // The second carries a picture as the "image-data" hint.
  const uint8_t pixels[] = {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255,
                            10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255};
  // Goes to the manager directly, since Send takes only a resource id. A row is 3 pixels of 4
  // bytes, hence the stride of 12, and two rows make the 24 bytes above.
  notifications.manager.SendNotification("Second", "", "",
                                         std::make_shared<gfx::Image>(gfx::Image::FromPixels(
                                             pixels, 3, 2, 12, gfx::Image::PixelFormat::kRgba8)),
                                         60);
  notified = peer.Notified();
  ASSERT_EQ(notified.size(), 2u);
  EXPECT_EQ(notified[1].imageWidth, 3);
  EXPECT_EQ(notified[1].imageHeight, 2);
  // The bytes 10, 20, 30, 255 are 0A, 14, 1E, FF in hexadecimal, with red in the highest byte.
  EXPECT_EQ(notified[1].firstPixel, 0x0A141EFFu);
  // Expiry, our own close and another action report nothing; the user's dismissal does. The
  // signals arrive in order, so once the dismissal is in, the others have been handled.
  peer.EmitClosed(2, 1);
  peer.EmitClosed(2, 3);
  peer.EmitActionInvoked(2, "other");
  peer.EmitClosed(2, 2);
  ASSERT_TRUE(RunLoopUntil([&] { return mainWindow.reports.size() >= 2; }));
  EXPECT_EQ(mainWindow.reports, (std::vector<std::string>{"clicked", "dismissed"}));
  // A dismissal clears the manager's current notification just as a click does.
  EXPECT_EQ(notifications.manager.CurrentIdentifier(), "");
}

}  // namespace
