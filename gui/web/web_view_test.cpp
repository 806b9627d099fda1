#include "gui/web/web_view.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/byid/control_creation.h"
#include "gui/placement/window_placement.h"
#include "gui/web/web_view_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

constexpr uint64_t kDialogStyle = 3;

// The user's browser in these tests: GETs a URL on 127.0.0.1 and follows redirects, keeping the
// last reply (status line to body).
std::string BrowserGet(std::string url) {
  std::string reply;
  for (int hop = 0; hop < 5; ++hop) {
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0)
      return "not a loopback URL: " + url;
    const size_t slash = url.find('/', prefix.size());
    const int port = std::stoi(url.substr(prefix.size(), slash - prefix.size()));
    const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return "connect failed";
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    reply.clear();
    char buffer[1024];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;)
      reply.append(buffer, size_t(got));
    close(fd);
    const size_t location = reply.find("\r\nLocation: ");
    if (location == std::string::npos)
      return reply;
    url = reply.substr(location + 12, reply.find("\r\n", location + 12) - location - 12);
  }
  return reply;
}

// Runs the main loop until `condition` holds; the patience only keeps a broken test from hanging.
bool RunLoopUntil(const std::function<bool()>& condition) {
  for (int pass = 0; pass < 300 && !condition(); ++pass)
    (void)runloop::Main().RunFor(100, true);
  return condition();
}

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.CreateNativeWindow(400, 300, kDialogStyle, false, nullptr);
    LWebView::Create(&web, &window, kWebViewControlId);
  }
  void TearDown() override {
    window.Destroy();
    runloop::Main().RunUntilIdle();
  }
  std::string Intercepted() {
    std::string url;
    LWebView::GetInterceptedUrl(&web, &url);
    return url;
  }
  std::string Current() {
    std::string url;
    LWebView::GetCurrentUrl(&web, &url);
    return url;
  }

  std::vector<std::string> opened;
  ScopedRestore opener = sys::SetUrlOpenerForTesting([this](const char* url) {
    opened.emplace_back(url);
    return true;
  });
  tarvel::test::RecordingWindow window;
  LWebView web;
};

TEST_F(WebViewTest, TheBrowsersRedirectToTheMatchAddressIsInterceptedAndAnotherPathIsNot) {
  std::string match;
  LWebView::SetMatchString(&web, "http://127.0.0.1:0/callback", &match);
  ASSERT_EQ(match.rfind("http://127.0.0.1:", 0), 0u);
  ASSERT_NE(match.find("/callback"), std::string::npos);
  ASSERT_EQ(match.find(":0/"), std::string::npos) << "a real port was taken";

  LoopbackHttpServerForTesting provider;
  provider.Serve("/authorize?client_id=c", {302, "", match + "?code=4/abc&state=s1", -1, 0});
  const std::string authorize = "http://" + provider.HostPort() + "/authorize?client_id=c";
  LWebView::LoadUrl(&web, authorize.c_str());
  ASSERT_EQ(opened, std::vector<std::string>{authorize});
  EXPECT_EQ(Current(), authorize);

  std::string page;
  std::atomic<bool> done{false};
  std::thread browser([&] {
    page = BrowserGet(opened[0]);
    done = true;
  });
  EXPECT_TRUE(RunLoopUntil([&] { return done.load(); }));
  browser.join();
  EXPECT_EQ(Intercepted(), match + "?code=4/abc&state=s1");
  EXPECT_EQ(page.rfind("HTTP/1.0 200", 0), 0u) << page;
  EXPECT_NE(page.find("You can close this page"), std::string::npos);
  EXPECT_EQ(Current(), authorize) << "an intercepted navigation never loads";
  EXPECT_EQ(provider.RequestCount("/authorize?client_id=c"), 1);

  // A request to another path of the listener goes ahead (nothing to show there).
  const std::string other = match.substr(0, match.find("/callback")) + "/callbackX?code=zz";
  done = false;
  browser = std::thread([&] {
    page = BrowserGet(other);
    done = true;
  });
  EXPECT_TRUE(RunLoopUntil([&] { return done.load(); }));
  browser.join();
  EXPECT_EQ(page.rfind("HTTP/1.0 404", 0), 0u);
  EXPECT_EQ(Intercepted(), match + "?code=4/abc&state=s1");
}

TEST_F(WebViewTest, LoadingAnAddressDecidesByParsedPlaceNotByPrefix) {
  LWebView::SetMatchString(&web, "https://login.example.com/done", nullptr);
  struct Case {
    std::string url;
    bool intercepted;
  } cases[] = {
      {"https://login.example.com/done?code=1", true},
      {"https://login.example.com/done.evil/x", false},
      {"https://login.example.com.evil.example/done", false},
      {"https://login.example.com/other", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    opened.clear();
    LWebView::LoadUrl(&web, c.url.c_str());
    EXPECT_EQ(Intercepted() == c.url, c.intercepted);
    EXPECT_EQ(opened.empty(), c.intercepted);
  }
  // Text that is no URL loads nothing.
  opened.clear();
  LWebView::LoadUrl(&web, "not a url");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Current(), "https://login.example.com/other");
}

TEST_F(WebViewTest, AttachTakesOnlyAWebView) {
  CreatePushButton(&window, 7, "OK", 0, 0, 80, 21);
  LWebView other;
  EXPECT_TRUE(LWebView::Attach(&other, &window, kWebViewControlId));
  EXPECT_EQ(other.view, web.view);
  EXPECT_FALSE(LWebView::Attach(&other, &window, 7));
  EXPECT_FALSE(LWebView::Attach(&other, &window, 99));
  EXPECT_TRUE(web.view->IsFlipped());
  EXPECT_EQ(web.view->Frame(), window.GetView()->Bounds());
}

TEST(WebViewWindowTest, TheWebViewFillsTheClientAreaAndThePlacementIsSavedOnDestroy) {
  InstallPlacementStore();
  LWebViewWindow window;
  window.CreateModeless(nullptr, "SignInTest", 60, 30, 60, 30);
  LWebView web;
  LWebView::Create(&web, &window, kWebViewControlId);
  window.GetView()->SetFrameSize(gfx::Size{500, 320});
  window.ArrangeControls(0, 0, 500, 320);
  EXPECT_EQ(web.view->Frame().size, (gfx::Size{500, 320}));
  window.Destroy();
  EXPECT_TRUE(SettingsRegistry::UserValueExists("SignInTest", "Width"));
  runloop::Main().RunUntilIdle();
}

}  // namespace
