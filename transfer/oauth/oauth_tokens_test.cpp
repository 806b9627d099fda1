/*
 * Runs the token flows against a local provider that records the requests it gets, with a clock
 * that stands still. The tests put tokens with a chosen number of seconds left into the real
 * cache, call the flow a send would use, and then look at the cache, the recorded requests and the
 * log of the wait interface. Counting the requests per path tells a token taken from the cache
 * from one that was checked live or refreshed. The last test checks the comparison of scopes
 * alone.
 */
#include "transfer/oauth/oauth_tokens.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "core/text/url_escape.h"
#include "platform/result/operation_result.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/oauth_provider_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/oauth/google_oauth.h"
#include "transfer/oauth/microsoft_oauth.h"
#include "transfer/oauth/oauth_clock.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/oauth_timeouts.h"
#include "transfer/oauth/token_cache.h"
#include "transfer/oauth/token_reply.h"

namespace {

using tarvel::test::OAuthProviderForTesting;

// All expiry times in the tests are offsets from this moment, so limits can be tested to the
// second.
constexpr int64_t kNow = 1800000000;

// Gives "" when no token is cached, which the tests use to see that one was dropped.
std::string Cached(const char* key) {
  LLongString token;
  ReadAccessToken(key, &token);
  return token.c_str();
}

// A token of `length` characters with bytes that percent-encoding changes.
std::string LongToken(size_t length, char seed) {
  // Every fifth character is "/", and multiples of 7 that are not also multiples of 5 are "+". The
  // rest run through the 20 characters from `seed` on, so 'a' and 'A' give tokens that stay within
  // letters and cannot be mistaken for each other.
  std::string token;
  for (size_t i = 0; token.size() < length; ++i)
    token += i % 5 == 0 ? '/' : i % 7 == 0 ? '+' : char(seed + i % 20);
  return token;
}

// Uses the program's own encoder, so the expected text matches the body byte for byte.
std::string FormEncoded(const std::string& text) {
  LLongString encoded;
  AppendFormEncoded(&encoded, text.c_str());
  return encoded.c_str();
}

// Every settings file under the test's home, one after another.
std::string SettingsFilesText() {
  // The result of the tool is dropped, so a failed run shows only as missing text; a caller must
  // first find something it knows to be there.
  std::string all;
  (void)tarvel::test::RunTool(
      {"find", tarvel::test::TempPath(".config"), "-type", "f", "-exec", "cat", "{}", "+"}, &all,
      nullptr);
  return all;
}

// Each test gets its own provider and log. By default the provider issues "fresh", and its Graph
// side accepts only "cached", so the text of a token tells where it came from.
class OAuthTokensTest : public ::testing::Test {
 protected:
  // Without a port the provider did not start, and the assertion keeps the test body from running.
  void SetUp() override { ASSERT_NE(provider_.Port(), 0); }

  void CacheMicrosoft(const std::string& access, int64_t secondsLeft, const std::string& refresh) {
    StoreAccessToken(kMicrosoftAuthKey, access.c_str(), kNow + secondsLeft);
    StoreRefreshToken(kMicrosoftAuthKey, refresh.c_str());
  }
  // The granted scopes are stored as well, because a Google refresh compares them with the scope
  // it is asked for.
  void CacheGmail(const std::string& access, int64_t secondsLeft, const char* scopes) {
    StoreAccessToken(kGmailAuthCacheKey, access.c_str(), kNow + secondsLeft);
    StoreRefreshToken(kGmailAuthCacheKey, "google-refresh");
    SettingsRegistry::SetUserString(kGmailAuthCacheKey, kScopesName, scopes);
  }
  size_t TokenRequests(const char* path) { return provider_.RequestsTo(path).size(); }

  // Members are destroyed in reverse order, so the provider is gone before the system clock comes
  // back.
  ScopedRestore clock_ = SetOAuthClockForTesting([] { return kNow; });
  OAuthProviderForTesting provider_{R"({"access_token": "fresh", "graph_tokens": ["cached"]})"};
  RecordingWaitForTesting wait_;
};

// The limit is 20 minutes: with 1200 seconds left a token still passes the time test, with 1199 it
// does not.
TEST_F(OAuthTokensTest, AMicrosoftTokenWith1199SecondsLeftIsRefreshedAnd1200IsCheckedLive) {
  CacheMicrosoft("cached", 1199, "ms-refresh");
  EXPECT_EQ(EnsureOAuthToken(&wait_, kOutlookRelayHost), kResultDone);
  EXPECT_EQ(Cached(kMicrosoftAuthKey), "fresh");
  // Exact because the clock stands still: the expiry is the moment of the request plus the 3600
  // seconds of the reply.
  EXPECT_EQ(ReadAccessTokenExpiry(kMicrosoftAuthKey), kNow + 3600);
  ASSERT_EQ(TokenRequests(kMicrosoftTokenPath), 1u);
  // A token that fails the time test is refreshed without asking Graph about it.
  EXPECT_EQ(TokenRequests(kMicrosoftGraphMePath), 0u);
  const std::string body = provider_.RequestsTo(kMicrosoftTokenPath)[0].body;
  EXPECT_NE(body.find("&refresh_token=ms-refresh&grant_type=refresh_token"), std::string::npos);
  EXPECT_NE(body.find("&scope=https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access"),
            std::string::npos);
  EXPECT_NE(wait_.log.find("status0:Refreshing access token;"), std::string::npos);

  CacheMicrosoft("cached", 1200, "ms-refresh");
  // The other Microsoft relay finds the same cached token, as both share one cache.
  EXPECT_EQ(EnsureOAuthToken(&wait_, kOffice365RelayHost), kResultDone);
  EXPECT_EQ(Cached(kMicrosoftAuthKey), "cached");
  EXPECT_EQ(TokenRequests(kMicrosoftTokenPath), 1u) << "no second refresh";
  ASSERT_EQ(TokenRequests(kMicrosoftGraphMePath), 1u);
  // The line break right after the token shows that the header ends there and nothing was added.
  EXPECT_NE(
      provider_.RequestsTo(kMicrosoftGraphMePath)[0].headers.find("Authorization: Bearer cached\n"),
      std::string::npos);
}

TEST_F(OAuthTokensTest, AMicrosoftTokenThatGraphRejectsIsDroppedAndRefreshed) {
  // 5000 seconds pass the time test, so only the live check can turn this token down.
  CacheMicrosoft("rejected", 5000, "ms-refresh");
  EXPECT_EQ(CheckMicrosoftToken(&wait_), kResultFailed);
  EXPECT_EQ(Cached(kMicrosoftAuthKey), "");
  EXPECT_FALSE(SettingsRegistry::UserValueExists(kMicrosoftAuthKey, kAccessTokenExpiresName));

  // Cached again because the check above removed it; this time the whole path runs, from rejection
  // to refresh.
  CacheMicrosoft("rejected", 5000, "ms-refresh");
  EXPECT_EQ(EnsureOAuthToken(&wait_, kOutlookRelayHost), kResultDone);
  EXPECT_EQ(Cached(kMicrosoftAuthKey), "fresh");
}

// Each case starts with 10 seconds left, so the flow goes straight to the refresh. An error status
// gives the parse message, not the request message, because the POST succeeds once the whole reply
// is read, whatever its status.
TEST_F(OAuthTokensTest, AFailedMicrosoftRefreshLeavesNoAccessToken) {
  struct Case {
    const char* tokenMode;
    const char* message;
  } cases[] = {
      {"status400", kCouldNotParseToken},
      {"truncated", kCouldNotParseToken},
      {"invalid", kCouldNotParseToken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tokenMode);
    provider_.SetState(std::string(R"({"token_mode": ")") + c.tokenMode + "\"}");
    CacheMicrosoft("old", 10, "ms-refresh");
    // Cleared in each round, so a message found below belongs to this case.
    wait_.log.clear();
    EXPECT_EQ(EnsureOAuthToken(&wait_, kOutlookRelayHost), kResultFailed);
    EXPECT_EQ(Cached(kMicrosoftAuthKey), "");
    EXPECT_FALSE(SettingsRegistry::UserValueExists(kMicrosoftAuthKey, kAccessTokenExpiresName));
    EXPECT_NE(wait_.log.find(std::string("message:") + c.message), std::string::npos) << wait_.log;
  }
  // An endpoint that cannot be reached.
  SetOAuthSetting(
      OAuthSetting::kMicrosoftLoginHost,
      ("localhost:" + std::to_string(tarvel::test::FreeLoopbackPortForTesting())).c_str());
  // Nothing listens on the chosen port, so the connection itself fails and the other message is
  // expected.
  CacheMicrosoft("old", 10, "ms-refresh");
  wait_.log.clear();
  EXPECT_EQ(EnsureOAuthToken(&wait_, kOutlookRelayHost), kResultFailed);
  EXPECT_EQ(Cached(kMicrosoftAuthKey), "");
  EXPECT_NE(wait_.log.find(std::string("message:") + kCouldNotRequestToken), std::string::npos);

  // Without a refresh token nothing is requested.
  ForgetTokens(kMicrosoftAuthKey);
  // With no refresh token the result passed in comes straight back.
  EXPECT_EQ(RefreshMicrosoftToken(&wait_, kMicrosoftSmtpScope, kResultFailed), kResultFailed);
}

// With 1200 seconds left no token request is made. In the refresh, a life of 0 is stored as
// 31557600 seconds, which is 365.25 days of 86400 seconds.
TEST_F(OAuthTokensTest, GmailTokensFollowTheTimeTestAndAZeroLifeKeepsAYear) {
  CacheGmail("cached", 1200, kGmailSendScope);
  EXPECT_EQ(EnsureOAuthToken(&wait_, kGmailRelayHost), kResultDone);
  EXPECT_EQ(TokenRequests(kGoogleTokenPath), 0u);
  EXPECT_NE(wait_.log.find("status0:Validating Access Token;"), std::string::npos);

  provider_.SetState(R"({"access_token": "year-long", "expires_in": 0, "scope": "x"})");
  CacheGmail("cached", 1199, kGmailSendScope);
  EXPECT_EQ(EnsureOAuthToken(&wait_, kGmailRelayHost), kResultDone);
  EXPECT_EQ(Cached(kGmailAuthCacheKey), "year-long");
  EXPECT_EQ(ReadAccessTokenExpiry(kGmailAuthCacheKey), kNow + 31557600);
  ASSERT_EQ(TokenRequests(kGoogleTokenPath), 1u);
  const auto request = provider_.RequestsTo(kGoogleTokenPath)[0];
  // rfind with position 0 can match only at the start, so this checks how the body begins.
  EXPECT_EQ(request.body.rfind("refresh_token=google-refresh&client_id=", 0), 0u) << request.body;
  EXPECT_NE(request.body.find("&grant_type=refresh_token"), std::string::npos);
  EXPECT_NE(wait_.log.find("status0:Retrieving Access Token...;progress:0;"), std::string::npos);

  // Scopes that lack the requested one: no request at all.
  CacheGmail("cached", 10, "https://www.googleapis.com/auth/gmail.readonly");
  EXPECT_EQ(EnsureOAuthToken(&wait_, kGmailRelayHost), kResultFailed);
  // Still the one request from the refresh above: the missing scope stopped this attempt before
  // anything was sent.
  EXPECT_EQ(TokenRequests(kGoogleTokenPath), 1u);

  // A relay of no family.
  EXPECT_EQ(EnsureOAuthToken(&wait_, "smtp.example.com"), kResultFailed);
}

// Unlike a Microsoft refresh, a Google refresh replaces the cached token only on success. Both the
// token and its expiry are compared, so a partial change would show.
TEST_F(OAuthTokensTest, AFailedGoogleRefreshKeepsThePreviousToken) {
  for (const char* mode : {"status400", "truncated", "stall"}) {
    SCOPED_TRACE(mode);
    OAuthTimeouts timeouts;
    // The "stall" case has to run into the time-out; the default of 1200000 ms would hold the test
    // for 20 minutes.
    timeouts.googleTokenMs = 400;
    // Lives for one round of the loop, and the defaults are back before the next.
    ScopedRestore shortTimes = SetOAuthTimeoutsForTesting(timeouts);
    provider_.SetState(std::string(R"({"token_mode": ")") + mode + "\"}");
    CacheGmail("previous", 10, kGmailSendScope);
    EXPECT_EQ(RefreshGoogleToken(&wait_, kGmailAuthCacheKey, kGmailSendScope), kResultFailed);
    EXPECT_EQ(Cached(kGmailAuthCacheKey), "previous");
    EXPECT_EQ(ReadAccessTokenExpiry(kGmailAuthCacheKey), kNow + 10);
  }
}

TEST_F(OAuthTokensTest, TwoKilobyteTokensSurviveStorageTheRefreshBodyAndTheBearerHeader) {
  // Both tokens hold characters that the form body must encode and the Bearer header must carry
  // unchanged, so a cut or a wrong encoding shows on either path.
  const std::string refresh = LongToken(2048, 'a');
  const std::string access = LongToken(2048, 'A');
  // The same long token is issued and accepted by Graph. "/" and "+" need no escaping in JSON, so
  // it can be pasted in.
  provider_.SetState(R"({"access_token": ")" + access + R"(", "graph_tokens": [")" + access +
                     "\"]}");
  // No time left forces the refresh that brings in the long access token.
  CacheMicrosoft("short", 0, refresh);
  EXPECT_EQ(EnsureOAuthToken(&wait_, kOutlookRelayHost), kResultDone);
  ASSERT_EQ(TokenRequests(kMicrosoftTokenPath), 1u);
  EXPECT_NE(provider_.RequestsTo(kMicrosoftTokenPath)[0].body.find(
                "&refresh_token=" + FormEncoded(refresh) + "&grant_type=refresh_token"),
            std::string::npos);
  EXPECT_EQ(Cached(kMicrosoftAuthKey), access);
  LLongString storedRefresh;
  ReadRefreshToken(kMicrosoftAuthKey, &storedRefresh);
  // The refresh token of the reply has replaced the long one that was sent.
  EXPECT_EQ(std::string(storedRefresh.c_str()), "refresh-1");

  // The next send checks the long token live, whole.
  EXPECT_EQ(EnsureOAuthToken(&wait_, kOutlookRelayHost), kResultDone);
  ASSERT_EQ(TokenRequests(kMicrosoftGraphMePath), 1u);
  EXPECT_NE(provider_.RequestsTo(kMicrosoftGraphMePath)[0].headers.find("Bearer " + access + "\n"),
            std::string::npos);

  // Neither token is in the settings files in the clear.
  const std::string files = SettingsFilesText();
  // Without this check an empty text would pass the two searches below and prove nothing.
  ASSERT_NE(files.find(kMicrosoftAuthKey), std::string::npos) << "the settings were found";
  // A prefix of 40 characters also finds a token that was stored only in part.
  EXPECT_EQ(files.find(access.substr(0, 40)), std::string::npos);
  EXPECT_EQ(files.find("refresh-1"), std::string::npos);
}

// Granted items may be separated by "+" or a space, and a requested item must equal a whole one:
// "b" is not found in "a+bc", nor an address that is only the beginning of a granted one. An empty
// request is not included in anything.
TEST(OAuthScopesTest, EveryRequestedItemMustBeGranted) {
  struct Case {
    const char* granted;
    const char* scope;
    bool included;
  } cases[] = {
      {"a+b", "b", true}, {"a b", "a b", true}, {"a+bc", "b", false},
      {"", "a", false},   {"a", "", false},     {"https://x/gmail.send", "https://x/gmail", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScopesInclude(c.granted, c.scope), c.included) << c.granted << " / " << c.scope;
}

}  // namespace
