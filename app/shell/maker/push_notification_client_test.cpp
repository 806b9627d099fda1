/*
 * Checks the way of a notification from server to notice bar: a loopback server hands out the
 * file, the shell's client fetches it on its thread, and a test window shows it. The fixture
 * replaces the hosts, the clock, the waits and the URL opener. Tests must pump the main loop,
 * because the client's thread asks that loop whether the window is ready. One test without the
 * fixture covers IsButtonUsable alone.
 */
#include "app/shell/maker/push_notification_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/shell/application_shell.h"
#include "app/shell/maker/maker_clock.h"
#include "core/components/component_manifest.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/shell_main_dialog_for_testing.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::ShellMainDialog;

// A fixed time lets the stored "RemindLater" and "Viewed" values be compared exactly.
constexpr time_t kNow = 1'800'000'000;

// The shell's client on a main window of its own, fetching from a loopback server.
class PushClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkServices::Install(&TransferNetworkServices::Instance());
    host_ = server_.HostPort();
    // The server picks the address, so the hosts can be set only now. `host_` is a member declared
    // before `hosts_`, so its text is still there when the hosts are put back.
    hosts_ = SetMakerHostsForTesting(AllMakerHostsAt(host_.c_str()));
    // Two runs are the least with which the client starts its thread.
    SettingsRegistry::SetUserInt("Settings", "Runs", 2);
    LMainWindowShell::Install(&shell_);
    window_ = std::make_unique<ShellMainDialog>();
    shell_.SetWindow(window_.get());
  }
  void TearDown() override {
    window_.reset();
    LMainWindowShell::Install(nullptr);
    // Runs what the client's thread had still posted, so no closure is left over for the next
    // test.
    runloop::Main().RunUntilIdle();
    NetworkServices::Install(nullptr);
  }
  void Serve(const std::string& body) {
    LoopbackHttpServerForTesting::Reply reply;
    reply.body = body;
    server_.Serve(kPushNotificationUrlPath, reply);
  }
  // Runs the main loop until `done` holds (false after a few seconds).
  static bool Pump(const std::function<bool()>& done, int rounds = 1000) {
    // The condition is tested before each round and once more at the end, so a change in the last
    // round still counts. Checks that something does not happen pass a small number of rounds to
    // stay short.
    for (int i = 0; i < rounds && !done(); ++i)
      (void)runloop::Main().RunFor(10, false);
    return done();
  }
  bool Shown() const { return window_->infoBar.shown; }
  // The group belongs to id "n1", which the served records use. 0 means that nothing is stored.
  static int64_t Setting(const char* name) {
    return SettingsRegistry::GetUserInt64("PushNotifications/n1/", name, 0);
  }

  // Declared before `shell_`, so the short waits are in force when the shell makes its client and
  // are put back only after the shell is destroyed.
  ScopedRestore waits_ = LPushNotificationClient::SetWaitsForTesting(0, 5);
  ScopedRestore now_ = SetMakerNowForTesting(kNow);
  // A first run opens the thanks page: never in the tester's browser.
  ScopedRestore opener_ = sys::SetUrlOpenerForTesting([](const char*) { return true; });
  LoopbackHttpServerForTesting server_;
  std::string host_;
  ScopedRestore hosts_;
  ApplicationShell shell_;
  std::unique_ptr<ShellMainDialog> window_;
};

TEST_F(PushClientTest, ShownWhileKeyLaterForTwelveHoursThenClosedForGood) {
  Serve(
      "id=n1&body=Hello&btn1act=later&btn1label=Later&btn2act=webpage&btn2label=Read"
      "&btn2data=http://x.test/r\n");
  window_->holdPushNotification = 1;
  // Leads to the client's start, so the file must be served and the hold set before it.
  window_->CreateNativeWindow();
  // Waiting for the request first proves that the client is running; otherwise the check that
  // nothing shows could pass merely because it had not begun.
  ASSERT_TRUE(Pump([&] { return server_.RequestCount(kPushNotificationUrlPath) == 1; }));
  EXPECT_FALSE(Pump([&] { return Shown(); }, 20)) << "held back";
  window_->holdPushNotification = 0;
  window_->window->OrderOut();
  EXPECT_FALSE(Pump([&] { return Shown(); }, 20)) << "not the key window";
  window_->window->MakeKeyAndOrderFront();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  EXPECT_STREQ("Hello", window_->infoBar.message);
  EXPECT_STREQ("Later", window_->infoBar.links[0].text);
  EXPECT_STREQ("Read", window_->infoBar.links[1].text);

  window_->OnCommand(kPushButton1Command, 0);  // "later"
  EXPECT_FALSE(Shown());
  EXPECT_EQ(kNow, Setting("RemindLater"));

  // The next run, 11 hours on, uses the file on disk and offers nothing; 13 hours on it does.
  {
    // 11 hours are 39600 seconds, less than the 43200 of a reminder.
    const ScopedRestore later = SetMakerNowForTesting(kNow + 11 * 3600);
    // A fresh client stands in for the next run. "Polled" holds kNow, so it takes the file from
    // disk.
    shell_.StopPushNotifications();
    shell_.StartPushNotifications(*window_);
    EXPECT_FALSE(Pump([&] { return Shown(); }, 30));
  }
  // 13 hours are 46800 seconds, past the reminder. No restart is needed: the waiting client
  // chooses again every 5 ms and sees the new time.
  const ScopedRestore later = SetMakerNowForTesting(kNow + 13 * 3600);
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  EXPECT_EQ(1, server_.RequestCount(kPushNotificationUrlPath)) << "one poll a week";
  window_->OnCommand(kPushClosedCommand, 0);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(kNow + 13 * 3600, Setting("Viewed"));
  EXPECT_EQ(0, Setting("RemindLater"));
}

TEST_F(PushClientTest, InstallKeyThatIsAPathFetchesNothing) {
  // The value of btn1data is itself a pair, "key=../../bin". It stays whole because a value ends
  // only at '&'.
  Serve("id=n1&body=Get it&btn1act=install&btn1label=Get&btn1data=key=../../bin\n");
  window_->CreateNativeWindow();
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  const int requests = server_.TotalRequests();
  // The bar leaves this button out, so the command is sent directly to reach the button's own
  // handling.
  window_->OnCommand(kPushButton1Command, 0);
  EXPECT_EQ(requests, server_.TotalRequests());
  EXPECT_EQ(0, Setting("Viewed")) << "nothing installed, so the notice may come again";
}

// An install button shows only for a program that can be installed: a plain name whose archive has
// a pinned digest. The other buttons always show.
TEST(PushButtonsTest, AnInstallButtonShowsOnlyForAProgramWithAPinnedArchive) {
  const std::string digest(64, 'a');
  const ComponentManifestEntry pinned{"wavetoolmaci.zip", "1.0", digest.c_str()};
  const ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&pinned, 1);
  // "OtherTool" is a plain name without a manifest entry; "../wavetool" already fails the
  // plain-name test, before the manifest is asked.
  const struct {
    int32_t action;
    const char* key;
    bool usable;
  } cases[] = {
      {kPushActionWebPage, "", true},
      {kPushActionLater, "", true},
      {kPushActionInstall, "WaveTool", true},
      {kPushActionInstall, "OtherTool", false},
      {kPushActionInstall, "../wavetool", false},
  };
  for (const auto& c : cases) {
    LPushNotificationButton button;
    button.action = c.action;
    snprintf(button.programKey, sizeof button.programKey, "%s", c.key);
    EXPECT_EQ(c.usable, IsButtonUsable(button)) << c.action << " " << c.key;
  }
}

TEST_F(PushClientTest, FewerThanTwoRunsNeverStarts) {
  SettingsRegistry::SetUserInt("Settings", "Runs", 1);
  Serve("id=n1&body=Hello\n");
  window_->CreateNativeWindow();
  // With waits of 0 and 5 ms a started client would have asked the server within these rounds.
  EXPECT_FALSE(Pump([&] { return Shown(); }, 30));
  EXPECT_EQ(0, server_.TotalRequests());
}

}  // namespace
