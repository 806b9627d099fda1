/*
 * Checks FindLinks against a table of texts, each with the exact byte ranges and URLs expected, or
 * with none for texts that merely resemble addresses.
 */
#include "platform/appkit/text/link_detection.h"

#include <gtest/gtest.h>

namespace appkit {
namespace {

TEST(LinkDetectionTest, FindsAddressesAndOnlyThem) {
  struct Case {
    const char* text;
    std::vector<DetectedLink> links;
  } cases[] = {
      {"no links here", {}},
      {"", {}},
      {"http:// alone, www. and www.nodot", {}},
      {"awww.example.org and xhttp://a.test are inside words", {}},
      {"see http://example.com/a?b=1#c now", {{{4, 26}, "http://example.com/a?b=1#c"}}},
      {"visit www.example.org.", {{{6, 15}, "http://www.example.org"}}},
      {"(HTTPS://x.test/path), then", {{{1, 19}, "HTTPS://x.test/path"}}},
      {"wiki https://w.test/a_(b) end", {{{5, 20}, "https://w.test/a_(b)"}}},
      {"<mailto:a@b.test>", {{{1, 15}, "mailto:a@b.test"}}},
      {"two: ftp://a.test\tand file:///tmp/x!",
       {{{5, 12}, "ftp://a.test"}, {{22, 13}, "file:///tmp/x"}}},
      {"\xC3\xA9t\xC3\xA9 https://\xC3\xA9.test/\xC3\xBC \"q\"",
       {{{6, 18}, "https://\xC3\xA9.test/\xC3\xBC"}}},
  };
  // Ranges count bytes, not characters: in the last case "é" takes two bytes, so the address after
  // "été " starts at 6 rather than 4.
  for (const Case& c : cases)
    EXPECT_EQ(FindLinks(c.text), c.links) << c.text;
}

}  // namespace
}  // namespace appkit
