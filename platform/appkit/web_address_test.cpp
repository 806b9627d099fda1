/*
 * Checks the parsing and comparison of web addresses and the reading of a request's first line,
 * each from a table of inputs and expected results. The tables hold the rejected forms next to the
 * accepted ones, so a new rule in the parser needs a row of each kind. The last test exercises a
 * function of the web view rather than of the address parser.
 */
#include "platform/appkit/web_address.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/appkit/web_view.h"

namespace {

using appkit::ParseWebAddress;
using appkit::SameWebPlace;
using appkit::WebAddress;

TEST(WebAddressTest, TakesUrlsApart) {
  struct Case {
    std::string url;
    bool ok;
    std::string scheme, host;
    int port;
    std::string path, query;
  } cases[] = {
      {"http://127.0.0.1:8765/callback?code=a&state=b#top", true, "http", "127.0.0.1", 8765,
       "/callback", "code=a&state=b"},
      {"HTTPS://Login.Example.COM/o/auth", true, "https", "login.example.com", 443, "/o/auth", ""},
      {"http://localhost?code=1", true, "http", "localhost", 80, "/", "code=1"},
      {"http://[::1]:9000/", true, "http", "::1", 9000, "/", ""},
      {"http://127.0.0.1:99999/", false, "", "", 0, "", ""},
      {"http://127.0.0.1:80x/", false, "", "", 0, "", ""},
      {"http://127.0.0.1:/", false, "", "", 0, "", ""},
      {"http://user@127.0.0.1/", false, "", "", 0, "", ""},
      {"http:///path", false, "", "", 0, "", ""},
      {"/relative/path", false, "", "", 0, "", ""},
      {"http://host/with space", false, "", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    // Adds the URL to the message of a failed check, since the checks below do not name the row.
    SCOPED_TRACE(c.url);
    WebAddress address;
    ASSERT_EQ(ParseWebAddress(c.url, address), c.ok);
    // A rejected URL may leave some fields filled, so the fields are compared only after a
    // success.
    if (!c.ok)
      continue;
    EXPECT_EQ(address.scheme, c.scheme);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.path, c.path);
    EXPECT_EQ(address.query, c.query);
  }
}

// Each false row differs from the expected address in one place. Two of them never reach the
// comparison: port 87650 is above 65535, and "8765.evil.example" is no number, so the parse itself
// fails.
TEST(WebAddressTest, SamePlaceComparesSchemeHostPortAndPathNotAPrefix) {
  const std::string match = "http://127.0.0.1:8765/callback";
  struct Case {
    std::string url;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:8765/callback?code=x", true},
      {"HTTP://127.0.0.1:8765/callback#frag", true},
      {"http://127.0.0.1:8765/callbackX?code=x", false},
      {"http://127.0.0.1:8765/callback/more", false},
      {"http://127.0.0.1:87650/callback", false},
      {"http://127.0.0.1:8765.evil.example/callback", false},
      {"https://127.0.0.1:8765/callback", false},
      {"http://127.0.0.2:8765/callback", false},
      {"http://127.0.0.1/callback", false},
  };
  WebAddress expected;
  ASSERT_TRUE(ParseWebAddress(match, expected));
  for (const Case& c : cases) {
    WebAddress address;
    // A URL that does not parse counts as a different place.
    const bool same = ParseWebAddress(c.url, address) && SameWebPlace(expected, address);
    EXPECT_EQ(same, c.same) << c.url;
  }
  // An address without a path is the root.
  WebAddress root, slash;
  ASSERT_TRUE(ParseWebAddress("http://localhost:5000", root));
  // Both parse to the path "/", and the query is left out of the comparison.
  ASSERT_TRUE(ParseWebAddress("http://localhost:5000/?code=1", slash));
  EXPECT_TRUE(SameWebPlace(root, slash));
}

}  // namespace

namespace {

TEST(WebRequestHeadTest, TargetOfTheRequestLine) {
  using appkit::RequestHead;
  struct Case {
    std::string received;
    RequestHead head;
    std::string target;
  };
  // The second row lacks the blank line that ends a head, so it is incomplete, not bad. The last
  // one has no end either but exceeds the 16384-byte limit.
  const Case cases[] = {
      {"GET /cb?code=1 HTTP/1.1\r\nHost: x\r\n\r\n", RequestHead::kTarget, "/cb?code=1"},
      {"GET /cb HTTP/1.1\r\nHost: x", RequestHead::kIncomplete, ""},
      {"POST /cb HTTP/1.1\r\n\r\n", RequestHead::kBad, ""},
      {"GET http://x/cb HTTP/1.1\r\n\r\n", RequestHead::kBad, ""},
      {"GET /cb\r\n\r\n", RequestHead::kBad, ""},
      // A bare line feed inside the request line.
      {"GET /cb/1\nHost: 127. .0.1\r\n\r\n", RequestHead::kBad, ""},
      {std::string(20000, 'a'), RequestHead::kTooLarge, ""},
  };
  for (const Case& c : cases) {
    // Starts with old text to show that each outcome other than kTarget empties the target.
    std::string target = "left over";
    EXPECT_EQ(c.head, appkit::ReadRequestHead(c.received, &target)) << c.received.substr(0, 40);
    EXPECT_EQ(c.target, target) << c.received.substr(0, 40);
  }
}

}  // namespace
