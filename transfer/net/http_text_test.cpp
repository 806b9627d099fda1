/*
 * Checks the text helpers of the HTTP client and two address helpers, mostly with tables of cases.
 * Each row holds an input and its expected result, and a failing row prints its input so that it
 * can be found. The functions under test keep no state between calls, so rows can be added or
 * reordered freely. Texts too long for a table row are built and checked after the loop.
 */
#include "transfer/net/http_text.h"

#include <gtest/gtest.h>

#include <string>

#include "transfer/net/host_queries.h"
#include "transfer/net/net_address.h"

namespace {

TEST(ParseHostPort, CutsAtTheColonOrTakesTheDefault) {
  struct Case {
    const char* text;
    const char* host;
    uint16_t port;
  };
  // The port is taken modulo 65536, so 70000 becomes 4464. A colon with nothing after it gives 0
  // and not the default, which is for texts without a colon.
  const Case cases[] = {
      {"example.org", "example.org", 443},
      {"example.org:8443", "example.org", 8443},
      {"127.0.0.1:80", "127.0.0.1", 80},
      {"host:70000", "host", 70000 % 65536},
      {"host:", "host", 0},
      {"", "", 443},
  };
  for (const Case& c : cases) {
    char host[kNetHostNameSize];
    EXPECT_EQ(c.port, ParseHostPort(c.text, host, 443)) << c.text;
    EXPECT_STREQ(c.host, host) << c.text;
  }
  char host[kNetHostNameSize];
  const std::string longName(400, 'n');
  (void)ParseHostPort(longName.c_str(), host, 80);
  // The host buffer takes 260 bytes, so 400 characters are cut to 259 and a NUL.
  EXPECT_EQ(259u, std::string(host).size());
}

TEST(ParentUrl, RemovesOneComponent) {
  struct Case {
    const char* url;
    bool result;
    const char* parent;
  };
  const Case cases[] = {
      {"http://host/a/b", true, "http://host/a"},
      {"http://host/a/b/", true, "http://host/a"},
      {"http://host/a", true, "http://host"},
      {"http://host", true, ""},
      {"http://", false, ""},
      {"host/a", true, "host"},
      {"host", true, ""},
  };
  for (const Case& c : cases) {
    // The junk shows that `out` is written on a refusal too.
    char parent[260] = "junk";
    EXPECT_EQ(c.result, ParentUrl(parent, c.url)) << c.url;
    EXPECT_STREQ(c.parent, parent) << c.url;
  }
  char parent[260];
  EXPECT_FALSE(ParentUrl(parent, ("http://host/" + std::string(300, 'p')).c_str()));
}

TEST(ResolveLocation, JoinsRedirectTargets) {
  struct Case {
    const char* base;
    const char* location;
    const char* joined;  // null: refused
  };
  const Case cases[] = {
      {"https://h:8443/a/b", "/x", "https://h:8443/x"},
      {"https://h:8443", "/x", "https://h:8443/x"},
      {"h:81/a/b", "/x?y=1", "h:81/x?y=1"},
      {"http://h/a/b", "c", "http://h/a/b/c"},
      {"http://h/a/b", "../c", "http://h/a/c"},
      {"http://h/a/b", "../../c", "http://h/c"},
      {"http://h/a/b", "../../../c", nullptr},
      {"http://h/a/b", "./c", "http://h/a/b/c"},
      {"http://h/a/b", "./../c", "http://h/a/c"},
      {"http://h/a", "//other/x", "http://h//other/x"},
      {"http://h/a", "https://other:1/x", "https://other:1/x"},
      {"http://h//", "/x", nullptr},
  };
  for (const Case& c : cases) {
    LLongString joined;
    const bool ok = ResolveLocation(&joined, c.base, c.location);
    EXPECT_EQ(c.joined != nullptr, ok) << c.base << " + " << c.location;
    if (c.joined && ok) {
      EXPECT_STREQ(c.joined, joined.c_str()) << c.base << " + " << c.location;
    }
  }
  LLongString joined;
  // The host is valid here; the joined length of 9009 exceeds the limit of 8194.
  EXPECT_FALSE(ResolveLocation(&joined, "http://h", ("/" + std::string(9000, 'x')).c_str()));
}

TEST(ParseHttpStatus, ReadsTheNumberAfterTheVersion) {
  EXPECT_EQ(200, ParseHttpStatus("HTTP/1.0 200 OK"));
  EXPECT_EQ(302, ParseHttpStatus("HTTP/1.1 302"));
  EXPECT_EQ(0, ParseHttpStatus("HTTP/2 200 OK"));
  EXPECT_EQ(0, ParseHttpStatus("ICY 200 OK"));
  // Text that is no number reads as 0, the same answer as for a missing version.
  EXPECT_EQ(0, ParseHttpStatus("HTTP/1.0 abc"));
}

TEST(IsPrivateIPv4, TakesThePrivateRangesOnly) {
  struct Case {
    uint8_t bytes[4];
    bool isPrivate;
  };
  // The rows sit on both sides of each edge: 172.16 to 172.31 is private, 172.15 and 172.32 are
  // not. 172.48 catches a check of the bit worth 16 alone, since 48 is 32 + 16.
  const Case cases[] = {
      {{10, 1, 2, 3}, true},     {{192, 168, 0, 1}, true},  {{169, 254, 9, 9}, true},
      {{127, 0, 0, 1}, true},    {{127, 1, 0, 1}, false},   {{172, 16, 0, 1}, true},
      {{172, 31, 255, 1}, true}, {{172, 15, 0, 1}, false},  {{172, 32, 0, 1}, false},
      {{172, 48, 0, 1}, false},  {{192, 169, 0, 1}, false}, {{8, 8, 8, 8}, false},
      {{11, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.isPrivate, IsPrivateIPv4(c.bytes))
        << int(c.bytes[0]) << "." << int(c.bytes[1]) << "." << int(c.bytes[2]);
  }
}

TEST(IsSafeRequestText, RefusesLineBreaks) {
  EXPECT_TRUE(IsSafeRequestText("/path?q=a b"));
  EXPECT_FALSE(IsSafeRequestText("/path\r\nX-Injected: 1"));
  EXPECT_FALSE(IsSafeRequestText("host\n"));
}

}  // namespace
