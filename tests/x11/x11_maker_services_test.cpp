// The application's own start-up (delegate, shell, main window) against the maker's hosts served
// by python3's http.server on loopback: a push notification shows in the notice bar and its button
// opens its page; "Check for New Version" offers a newer version and "View" opens its page; an
// unreachable server says so.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_window.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/app_delegate.h"
#include "app/shell/maker/push_notification_client.h"
#include "app/shell/maker/update_check.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "gui/layout/control_geometry.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/view_tree_query.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// A free loopback port (the server binds it right after).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  return ok ? ntohs(address.sin_port) : -1;
}

// Looks every 50 ms for the modal alert that shows `heading`; once it is drawn and focused, clicks
// its `button`.
void ClickInAlert(const std::string& heading, const std::string& button, bool* clicked) {
  runloop::Main().PostDelayed(50, [=] {
    appkit::Window* alert = appkit::Application::Shared().ModalWindow();
    if (!alert || alert->DisplayedContent().IsEmpty() ||
        !appkit::FindViewWithText(alert->ContentView(), heading) ||
        !appkit::X11Presenter::Shared()->HoldsFocus()) {
      ClickInAlert(heading, button, clicked);
      return;
    }
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the message shown on the server";
    appkit::View* view = appkit::FindViewWithText(alert->ContentView(), button);
    ASSERT_NE(nullptr, view) << button;
    const gfx::Point at =
        tarvel::test::RootCentreOfViewRect(alert, view->Superview(), view->Frame());
    *clicked = ClickAtRootPixel(at.x, at.y);
  });
}

TEST(X11MakerServicesTest, NotificationBarAndVersionCheckAgainstTheMakersHosts) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SkipSetupWizardForTesting();
  SettingsRegistry::SetUserInt("Settings", "Runs", 2);

  // The maker's site: a newer version and one notification.
  const std::string site = tarvel::test::TempPath("site");
  std::filesystem::create_directories(site + "/versions");
  std::filesystem::create_directories(site + "/components/notifications");
  tarvel::test::WriteFileText(
      site + kVersionFilePath,
      "version=9.5&info=http://pages.test/new&download=http://pages.test/d");
  tarvel::test::WriteFileText(site + kPushNotificationUrlPath,
                              "id=guide1&body=The new transcription guide is out.&btn1act=webpage"
                              "&btn1label=Read it&btn1data=http://pages.test/guide\n");
  const int port = FreePort();
  ASSERT_GT(port, 0);
  const pid_t server =
      tarvel::test::StartProgram({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                  std::to_string(port), "--directory", site});
  ASSERT_GT(server, 0);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  NetworkServices::Install(&TransferNetworkServices::Instance());
  ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(host.c_str()));
  ASSERT_TRUE(RunLoopUntil([] {
    LDefaultWait wait;
    VersionInfo info;
    return DownloadVersionInfo(&wait, info) == 0;
  }));
  std::vector<std::string> opened;
  const ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    // The first run's thanks page is not one of the pages under test.
    if (!strstr(url, "/software/thanks.html"))
      opened.push_back(url);
    return true;
  });
  const ScopedRestore waits = LPushNotificationClient::SetWaitsForTesting(0, 200);

  {
    LAppDelegate delegate;
    delegate.ApplicationWillFinishLaunching();
    ASSERT_FALSE(appkit::Application::Shared().IsTerminating());
    delegate.ApplicationDidFinishLaunching();
    MainDialog& dialog = *delegate.MainWindow();
    ASSERT_TRUE(RunLoopUntil([&] { return dialog.infoBar.shown; }));
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp())
        << "the notice bar drawn, which places its button";
    EXPECT_STREQ("The new transcription guide is out.", dialog.infoBar.message);
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("i114-notification-bar.png")})
                     .exitStatus);

    // A real click on the bar's button opens the notification's page and closes the bar.
    int x = 0, y = 0, w = 0, h = 0;
    GetControlRect(&dialog, kInfoBarControlId, &x, &y, &w, &h);
    const int* hit = dialog.infoBar.buttons[0].hit;
    const gfx::Rect content = appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(
        dialog.window->ContentRect());
    ASSERT_TRUE(ClickAtRootPixel(content.X() + x + (hit[0] + hit[2]) / 2,
                                 content.Y() + y + (hit[1] + hit[3]) / 2));
    ASSERT_TRUE(RunLoopUntil([&] { return !dialog.infoBar.shown; }));
    EXPECT_EQ(std::vector<std::string>{"http://pages.test/guide"}, opened);
    EXPECT_GT(SettingsRegistry::GetUserInt("PushNotifications/guide1/", "Viewed", 0), 0);

    // "Check for New Version": the offer, and "View" opens the new version's page.
    bool clicked = false;
    ClickInAlert("Updated Version Available", "View", &clicked);
    dialog.OnCommand(kCommandCheckVersion, 0);
    EXPECT_TRUE(clicked);
    EXPECT_EQ("http://pages.test/new", opened.back());

    // With the server gone the command says there is no version information.
    hosts = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
    clicked = false;
    ClickInAlert("No Version Information", "OK", &clicked);
    dialog.OnCommand(kCommandCheckVersion, 0);
    EXPECT_TRUE(clicked);

    delegate.ApplicationWillTerminate();
  }
  tarvel::test::StopProgram(server);
  NetworkServices::Install(nullptr);
  appkit::Application::Shared().SetHelpMenu(nullptr);
  appkit::Application::Shared().SetMainMenu(nullptr);
  runloop::Main().RunUntilIdle();
}

}  // namespace
