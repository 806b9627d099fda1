/*
 * Checks the redirect parser together with its verdict, and the proof key functions against a
 * published vector and against themselves. The table runs each URL through Parse and
 * CheckOAuthRedirect with the expected state "s1"; the random values are judged by length,
 * alphabet and difference, since their text cannot be known.
 */
#include "transfer/oauth/redirect_query.h"

#include <gtest/gtest.h>

#include <string>

#include "transfer/oauth/pkce.h"

namespace {

TEST(OAuthRedirectTest, TheQueryIsDecodedAndChecked) {
  // `code` and `state` are the decoded texts. A refused row still lists what Parse read, because
  // Parse stores a wrong state and leaves the verdict to CheckOAuthRedirect.
  struct Case {
    const char* url;
    const char* code;
    const char* state;
    OAuthRedirectOutcome outcome;
  } cases[] = {
      {"http://127.0.0.1:5000/?code=4%2F0Ab+x&state=s1", "4/0Ab x", "s1",
       OAuthRedirectOutcome::kCode},
      {"http://127.0.0.1:5000/?state=s1&code=abc#frag&code=zz", "abc", "s1",
       OAuthRedirectOutcome::kCode},
      // "error" fails even beside a code with the right state.
      {"http://127.0.0.1:5000/?code=abc&state=s1&error=access_denied", "abc", "s1",
       OAuthRedirectOutcome::kError},
      {"http://127.0.0.1:5000/?code=abc&state=forged", "abc", "forged",
       OAuthRedirectOutcome::kRefused},
      {"http://127.0.0.1:5000/?code=&state=s1", "", "s1", OAuthRedirectOutcome::kRefused},
      {"http://127.0.0.1:5000/?state=s1", "", "s1", OAuthRedirectOutcome::kRefused},
      {"http://127.0.0.1:5000/", "", "", OAuthRedirectOutcome::kRefused},
      // A text that merely contains "error" is no error parameter.
      {"http://127.0.0.1:5000/?code=errorless&state=s1&x_error=1", "errorless", "s1",
       OAuthRedirectOutcome::kCode},
      {"http://127.0.0.1:5000/?code=%zz%4&state=s1", "%zz%4", "s1", OAuthRedirectOutcome::kCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    OAuthRedirect redirect;
    redirect.Parse(c.url);
    EXPECT_STREQ(redirect.code.c_str(), c.code);
    EXPECT_STREQ(redirect.state.c_str(), c.state);
    EXPECT_EQ(CheckOAuthRedirect(redirect, "s1"), c.outcome);
  }
  OAuthRedirect redirect;
  redirect.Parse("http://127.0.0.1/?error=access_denied&error_description=No+way");
  EXPECT_STREQ(redirect.errorDescription.c_str(), "No way");
  // No expected state never matches.
  redirect.Parse("http://127.0.0.1/?code=a&state=");
  // The object was used for an error reply just before: if Parse did not clear `hasError`, this
  // would be kError.
  EXPECT_EQ(CheckOAuthRedirect(redirect, ""), OAuthRedirectOutcome::kRefused);
}

TEST(OAuthPkceTest, TheChallengeIsTheVerifiersSha256InBase64Url) {
  // RFC 7636, appendix B.
  LLongString challenge;
  // The expected text has a "-" where plain base64 has a "+", so it pins the alphabet as well as
  // the digest's byte order.
  OAuthPkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", &challenge);
  EXPECT_STREQ(challenge.c_str(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

  OAuthPkce first, second;
  ASSERT_TRUE(MakeOAuthPkce(&first));
  ASSERT_TRUE(MakeOAuthPkce(&second));
  // 32 bytes are 256 bits; at 6 bits a character that is 42.7, rounded up to 43.
  EXPECT_EQ(first.verifier.length, 43u);
  EXPECT_NE(std::string(first.verifier.c_str()), second.verifier.c_str());
  EXPECT_EQ(
      std::string(first.verifier.c_str())
          .find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  // Hashing the verifier's text again must give the stored challenge.
  OAuthPkceChallenge(first.verifier.c_str(), &challenge);
  EXPECT_STREQ(challenge.c_str(), first.challenge.c_str());
  LLongString state;
  ASSERT_TRUE(MakeOAuthState(&state));
  // 16 bytes are 128 bits, 21.3 characters, so 22.
  EXPECT_EQ(state.length, 22u);
}

}  // namespace
