/*
 * Runs both sign-ins end to end against a local provider, with a Python script in the place of the
 * user's browser. The fixture replaces the URL opener, so an address that the sign-in window opens
 * is recorded in opened_ and passed to browse, which a test can swap to close the window instead.
 * The modal calls return once the redirect was caught or the window was closed, and the tests then
 * compare the result code with the provider's recorded requests, the token cache, the alerts and
 * the log of the progress host.
 */
#include "app/transfer/oauth_sign_in.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/placement/window_placement.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/application.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/oauth_provider_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/oauth/google_oauth.h"
#include "transfer/oauth/microsoft_oauth.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/pkce.h"
#include "transfer/oauth/token_cache.h"

namespace {

using tarvel::test::OAuthProviderForTesting;
using tarvel::test::PeerProcessForTesting;

// Reads the two tokens through the token cache's own readers and other names, such as the scopes,
// straight from the user's settings. A missing value comes back as an empty string, which the
// failure tests compare against.
std::string Cached(const char* key, const char* name) {
  LLongString value;
  if (std::string(name) == kAccessTokenName)
    ReadAccessToken(key, &value);
  else if (std::string(name) == kRefreshTokenName)
    ReadRefreshToken(key, &value);
  else
    (void)SettingsRegistry::GetStringLong(kSettingsCurrentUser, key, name, "", value);
  return value.c_str();
}

// The value of `name` in the query of `url`, as it stands.
std::string QueryValue(const std::string& url, const std::string& name) {
  // The name must follow "?" or "&", so asking for "state" cannot match the tail of a longer
  // parameter name.
  size_t at = url.find("?" + name + "=");
  if (at == std::string::npos)
    at = url.find("&" + name + "=");
  if (at == std::string::npos)
    return "";
  // Skips the separator, the name and "=": for "&scope=x" that is 5 + 2 = 7 characters, which
  // lands on "x".
  const size_t start = at + name.size() + 2;
  // For the last parameter find gives npos; the count is then far beyond the end and substr stops
  // at the end of the address.
  return url.substr(start, url.find('&', start) - start);
}

// The sign-in window that runs modally now, as a window object.
LMacWindow* ModalSignInWindow() {
  // Null while no modal window runs, which WhenShown uses to skip its action.
  appkit::Window* native = appkit::Application::Shared().ModalWindow();
  return native ? WindowOfView(native->ContentView()) : nullptr;
}

class OAuthSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 means the provider did not start, and the tests would have nothing to talk to.
    ASSERT_NE(provider_.Port(), 0);
    InstallPlacementStore();
    host_.Install();
    appkit::ScriptedAnswers::Get().Clear();
  }
  void TearDown() override {
    appkit::ScriptedAnswers::Get().Clear();
    // Runs what is still posted on the main loop, so that a late action does not reach the window
    // of the next test.
    runloop::Main().RunUntilIdle();
  }
  // What the browser does with an opened address: by default it follows it to the redirect.
  std::function<void(const std::string&)> browse = [this](const std::string& url) {
    // The browser gets the provider's CA file because the provider is reached over https on
    // localhost.
    browser_.Start({"/usr/bin/python3", tarvel::test::SourcePath("tests/peers/oauth_browser.py"),
                    url, provider_.CaFile()});
  };
  std::vector<std::string> Alerts() const {
    std::vector<std::string> texts;
    for (const auto& alert : appkit::ScriptedAnswers::Get().Alerts())
      texts.push_back(alert.messageText + " | " + alert.informativeText);
    return texts;
  }
  // Posts `action` on the sign-in window once it runs.
  static void WhenShown(std::function<void(LMacWindow*)> action) {
    // The opener is called while the window is still starting, so the action is posted and runs
    // from the main loop, when the window can be found as the modal one.
    runloop::Main().Post([action] {
      if (LMacWindow* window = ModalSignInWindow())
        action(window);
    });
  }

  OAuthProviderForTesting provider_;
  tarvel::test::CallerProgressHost host_;
  PeerProcessForTesting browser_;
  std::vector<std::string> opened_;
  // Declared last and so destroyed first: the callback uses opened_, browse and browser_, which
  // must still exist for as long as it is installed.
  ScopedRestore opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
    opened_.emplace_back(url);
    browse(url);
    return true;
  });
};

TEST_F(OAuthSignInTest, AGoogleSignInFollowsTheBrowserAndStoresTheTokensAndScopes) {
  provider_.SetState(R"({"access_token": "g-access", "refresh_token": "g-refresh"})");
  EXPECT_EQ(
      GoogleSignIn(nullptr, kGmailAuthCacheKey, kGmailSendScope, kGoogleEmailAuthorizationTitle),
      kResultDone);
  ASSERT_EQ(opened_.size(), 1u);
  const std::string& url = opened_[0];
  // A search by rfind from position 0 can match only at the start, so this and the like checks
  // below test a prefix.
  EXPECT_EQ(url.rfind("https://localhost:" + std::to_string(provider_.Port()) +
                          "/o/oauth2/v2/auth?client_id=",
                      0),
            0u)
      << url;
  EXPECT_EQ(QueryValue(url, "redirect_uri").rfind("http%3A%2F%2F127.0.0.1%3A", 0), 0u);
  EXPECT_EQ(QueryValue(url, "scope"), "https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fgmail.send");
  EXPECT_EQ(QueryValue(url, "code_challenge_method"), "S256");
  EXPECT_EQ(QueryValue(url, "state").size(), 22u);
  EXPECT_NE(url.find("&response_type=code&include_granted_scopes=true&"), std::string::npos);

  // The provider checked the verifier against the challenge and the redirect address.
  const auto exchanges = provider_.RequestsTo(kGoogleTokenPath);
  ASSERT_EQ(exchanges.size(), 1u);
  // The code "4/0Ab1-code/with+marks" has to be encoded again for the form body. A bare "+" there
  // would be read as a blank and spoil the code.
  EXPECT_EQ(exchanges[0].body.rfind("code=4%2F0Ab1-code%2Fwith%2Bmarks&client_id=", 0), 0u)
      << exchanges[0].body;
  EXPECT_NE(exchanges[0].body.find("&grant_type=authorization_code&code_verifier="),
            std::string::npos);
  EXPECT_EQ(Cached(kGmailAuthCacheKey, kAccessTokenName), "g-access");
  EXPECT_EQ(Cached(kGmailAuthCacheKey, kRefreshTokenName), "g-refresh");
  EXPECT_EQ(Cached(kGmailAuthCacheKey, kScopesName), kGmailSendScope);
  EXPECT_EQ(host_.titles, std::vector<std::string>{"Authorizing Tarvel to Use Google Account"});
  EXPECT_NE(host_.session.log.find("status0:Requesting access token;"), std::string::npos);
  // The browser saw the listener's closing page.
  EXPECT_EQ(browser_.ReadLine().rfind("200 ", 0), 0u);
  // A sign-in that succeeds shows no message box at all.
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(OAuthSignInTest, AMicrosoftSignInSendsTheRedirectAndVerifierAndStoresTheTokens) {
  // Puts an older token in the cache, so the check for "m-access" below also shows that it was
  // replaced.
  StoreAccessToken(kMicrosoftAuthKey, "stale", 1);
  provider_.SetState(R"({"access_token": "m-access", "refresh_token": "m-refresh"})");
  EXPECT_EQ(MicrosoftSignIn(nullptr, kMicrosoftSmtpScope), kResultDone);
  ASSERT_EQ(opened_.size(), 1u);
  const std::string& url = opened_[0];
  EXPECT_NE(url.find(std::string(kMicrosoftAuthorizePath) + "?client_id="), std::string::npos);
  EXPECT_NE(url.find("&response_type=code&scope=https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20"
                     "offline_access&response_mode=query&redirect_uri=http%3A%2F%2F127.0.0.1%3A"),
            std::string::npos)
      << url;
  const auto exchanges = provider_.RequestsTo(kMicrosoftTokenPath);
  ASSERT_EQ(exchanges.size(), 1u);
  // The redirect address in the exchange must equal the one in the authorization address.
  // QueryValue returns it still encoded, so it can be placed in the expected body unchanged.
  const std::string& body = exchanges[0].body;
  EXPECT_EQ(body.rfind("client_id=", 0), 0u);
  EXPECT_NE(body.find("&code=4%2F0Ab1-code%2Fwith%2Bmarks&grant_type=authorization_code"
                      "&redirect_uri=" +
                      QueryValue(url, "redirect_uri") + "&code_verifier="),
            std::string::npos)
      << body;
  EXPECT_EQ(Cached(kMicrosoftAuthKey, kAccessTokenName), "m-access");
  EXPECT_EQ(Cached(kMicrosoftAuthKey, kRefreshTokenName), "m-refresh");
  EXPECT_TRUE(SettingsRegistry::UserValueExists(kMicrosoftAuthKey, kAccessTokenExpiresName));
  EXPECT_EQ(host_.titles, std::vector<std::string>{kMicrosoftSignInTitle});
}

// Runs both providers through the three bad redirects. In each case the window itself must end as
// failed, before a token request is made.
TEST_F(OAuthSignInTest, ARedirectWithErrorAnotherStateOrNoCodeStoresNothing) {
  struct Case {
    const char* mode;
  } cases[] = {{"error"}, {"other_state"}, {"no_code"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    appkit::ScriptedAnswers::Get().Clear();
    // Builds, for the first case, {"redirect_mode": "error"}.
    provider_.SetState(std::string(R"({"redirect_mode": ")") + c.mode + "\"}");
    EXPECT_EQ(
        GoogleSignIn(nullptr, kGmailAuthCacheKey, kGmailSendScope, kGoogleEmailAuthorizationTitle),
        kResultFailed);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find(kGoogleAuthorizationFailed), std::string::npos) << Alerts()[0];
    EXPECT_NE(Alerts()[0].find(kAuthorizationFailedCaption), std::string::npos);

    // Drops the Google alert, so that the count of one below belongs to the Microsoft sign-in
    // alone.
    appkit::ScriptedAnswers::Get().Clear();
    EXPECT_EQ(MicrosoftSignIn(nullptr, kMicrosoftSmtpScope), kResultFailed);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find(kCouldNotAuthorize), std::string::npos) << Alerts()[0];
    EXPECT_NE(Alerts()[0].find(kAuthenticationFailed), std::string::npos);
  }
  // Checked after the loop, so it covers the three modes together: no code was ever sent to a
  // token address.
  EXPECT_TRUE(provider_.RequestsTo(kGoogleTokenPath).empty());
  EXPECT_TRUE(provider_.RequestsTo(kMicrosoftTokenPath).empty());
  EXPECT_EQ(Cached(kGmailAuthCacheKey, kAccessTokenName), "");
  EXPECT_EQ(Cached(kGmailAuthCacheKey, kScopesName), "");
  EXPECT_EQ(Cached(kMicrosoftAuthKey, kAccessTokenName), "");
}

TEST_F(OAuthSignInTest, ClosingTheWindowOrItsCancelButtonCancels) {
  // The replaced browser never follows the address. It closes the window instead, so no redirect
  // arrives and the outcome keeps its initial kCancelled.
  browse = [](const std::string&) {
    WhenShown([](LMacWindow* window) { window->window->PerformClose(); });
  };
  EXPECT_EQ(MicrosoftSignIn(nullptr, kMicrosoftSmtpScope), kResultCancelled);
  EXPECT_EQ(GoogleSignIn(nullptr, kGmailAuthCacheKey, kGmailSendScope, "Sign In"),
            kResultCancelled);

  // The button is tried with Google alone, since the Microsoft window is made without one.
  browse = [](const std::string&) {
    WhenShown([](LMacWindow* window) {
      LCocoaButtonImpl* cancel =
          AsButtonImpl(window->GetControlView(static_cast<int32_t>(kCommandCancel)));
      ASSERT_NE(cancel, nullptr);
      char title[260];
      cancel->getText(title);
      EXPECT_STREQ(title, "Cancel");
      cancel->PerformClick();
    });
  };
  EXPECT_EQ(GoogleSignIn(nullptr, kGmailAuthCacheKey, kGmailSendScope, "Sign In"),
            kResultCancelled);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_TRUE(provider_.RequestsTo(kGoogleTokenPath).empty());
  // The three sign-ins above each opened their address once, so cancelling came after the page was
  // opened and not in place of it.
  EXPECT_EQ(opened_.size(), 3u);
}

TEST_F(OAuthSignInTest, AFailedExchangeShowsTheProvidersWords) {
  provider_.SetState(R"({"token_mode": "no_refresh"})");
  EXPECT_EQ(GoogleSignIn(nullptr, kGmailAuthCacheKey, kGmailSendScope, "Sign In"), kResultFailed);
  // The Google text reaches the progress host's log through the task's ReportMessage, not a
  // message box.
  EXPECT_NE(host_.session.log.find(std::string("message:") + kTokensNotValid), std::string::npos);
  EXPECT_EQ(Cached(kGmailAuthCacheKey, kAccessTokenName), "");

  provider_.SetState(R"({"token_mode": "invalid"})");
  EXPECT_EQ(MicrosoftSignIn(nullptr, kMicrosoftSmtpScope), kResultFailed);
  // The alerts were not cleared after the Google sign-in, so a count of one also shows that it
  // added none; the one here comes from MicrosoftSignIn after its task ended.
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_NE(Alerts()[0].find(kCouldNotParseToken), std::string::npos);
  EXPECT_NE(Alerts()[0].find(kAuthenticationFailed), std::string::npos);
}

}  // namespace
