/*
 * Runs the default notification centre against a recording server and a recording delegate, then
 * checks the escaping of body text separately. The first test follows three notifications through
 * delivery, user response and removal, comparing what the delegate was asked and told with what
 * the server showed and closed.
 */
#include "platform/appkit/user_notification_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/dbus_notification_server.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_notification_server_for_testing.h"

namespace {

using appkit::UserNotification;
using appkit::UserNotificationCenter;

// Logs questions and reports separately, so the test can check their order; present is the answer
// given to the next question.
class RecordingCenterDelegate : public appkit::UserNotificationCenterDelegate {
 public:
  bool ShouldPresentNotification(UserNotificationCenter&, const UserNotification& n) override {
    asked.push_back(n.identifier);
    return present;
  }
  void DidActivateNotification(UserNotificationCenter&,
                               const UserNotification& n,
                               int type) override {
    told.push_back(n.identifier + " activated " + std::to_string(type));
  }
  void DidDismissAlert(UserNotificationCenter&, const UserNotification& n) override {
    told.push_back(n.identifier + " dismissed");
  }
  bool present = true;
  std::vector<std::string> asked, told;
};

UserNotification NotificationNamed(const char* identifier) {
  UserNotification notification;
  notification.identifier = identifier;
  return notification;
}

TEST(UserNotificationCenterTest, DeliversAsksTheDelegateAndReportsOnlyDeliveredOnes) {
  appkit::RecordingNotificationServerForTesting server;
  // Declared after the server, so it is destroyed first and the centre lets go of the server while
  // that still exists.
  ScopedRestore use = UserNotificationCenter::UseServerForTesting(&server);
  UserNotificationCenter& center = UserNotificationCenter::Default();
  RecordingCenterDelegate delegate;
  center.SetDelegate(&delegate);

  center.DeliverNotification(NotificationNamed("a"));
  center.DeliverNotification(NotificationNamed("b"));
  delegate.present = false;
  center.DeliverNotification(NotificationNamed("hidden"));
  EXPECT_EQ(delegate.asked, (std::vector<std::string>{"a", "b", "hidden"}));
  ASSERT_EQ(server.shown.size(), 2u);
  // The declined notification is listed too, although only two reached the server.
  EXPECT_EQ(center.DeliveredNotifications().size(), 3u);

  // The ids follow the order of showing: 1 is "a" and 2 is "b".
  server.ClickBody(1);
  server.DismissByUser(2);
  server.ClickBody(2);  // dismissed: no longer delivered
  EXPECT_EQ(delegate.told, (std::vector<std::string>{"a activated 1", "b dismissed"}));

  // The clicked one is still on the desktop; the hidden one never was.
  center.RemoveAllDeliveredNotifications();
  EXPECT_TRUE(center.DeliveredNotifications().empty());
  // Id 2 left the list when it was dismissed, and the hidden entry has id 0, so only 1 is closed.
  EXPECT_EQ(server.closed, std::vector<uint32_t>{1});
  // A late click on a removed notification must not reach the delegate.
  server.ClickBody(1);
  EXPECT_EQ(delegate.told.size(), 2u);
  // The default centre outlives this local delegate, so its raw pointer has to be cleared.
  center.SetDelegate(nullptr);
}

TEST(UserNotificationCenterTest, MarkupCharactersOfTheBodyBecomeEntities) {
  // Text that already looks like an entity is escaped again, so it shows literally; bytes outside
  // ASCII pass through unchanged.
  struct Case {
    std::string text, escaped;
  } cases[] = {
      {"plain text", "plain text"},
      {"<b>bold</b> & \"q\" 'a'", "&lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot; &apos;a&apos;"},
      {"&amp;", "&amp;amp;"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(appkit::EscapeNotificationMarkup(c.text), c.escaped) << c.text;
}

}  // namespace
