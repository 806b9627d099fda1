#include "core/text/text_shorten.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The result for an output of `outSize` bytes; nothing may be written beyond them.
std::string Shorten(const char* text, int n, size_t outSize = 63) {
  char out[64];
  memset(out, 0x7f, sizeof out);
  ShortenWithEllipsis(out, text, n, outSize);
  EXPECT_EQ(out[outSize], 0x7f);
  return out;
}

TEST(ShortenWithEllipsis, KeepsBothEndsAroundTheEllipsis) {
  struct Case {
    const char* text;
    int n;
    const char* expected;
  };
  const Case cases[] = {
      {"abcdefghijklmnop", 10, "abc...mnop"},  // h = 3, then the last 4
      {"abcdefghijklmnop", 11, "abcd...mnop"},
      {"abcdefghijklmnop", 5, "a...p"},
      {"abcdefghijklmnop", 6, "a...op"},
      {"abcdefghijklmnop", 17, "abcdefghijklmnop"},  // fewer than n: unchanged
      {"abcdefghijklmnop", 16, "abcdef...jklmnop"},  // exactly n is shortened too
      {"abcdefghijklmnop", 4, "..."},
      {"abcdefghijklmnop", 3, ".."},
      {"abcdefghijklmnop", 2, "."},
      {"abcdefghijklmnop", 1, ""},
      {"abc", 2, "."},
      // Characters, not bytes: 16 two-byte letters.
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7"
       "\xC3\x84\xC3\x96\xC3\x9C\xC3\x89\xC3\x88\xC3\x80\xC3\x87\xC3\xA2",
       10, "\xC3\xA4\xC3\xB6\xC3\xBC...\xC3\x88\xC3\x80\xC3\x87\xC3\xA2"},
      {"\xE2\x82\xAC"
       "bc",
       4,
       "\xE2\x82\xAC"
       "bc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shorten(c.text, c.n), c.expected) << c.text << " " << c.n;
}

TEST(ShortenWithEllipsis, ACutOutputEndsAfterAWholeCharacter) {
  // "€€€...€€€€" would need 3 * 3 + 3 + 4 * 3 = 24 bytes; 8 bytes of room keep "€€" and the NUL.
  const std::string euros = [] {
    std::string text;
    for (int i = 0; i < 16; ++i)
      text += "\xE2\x82\xAC";
    return text;
  }();
  EXPECT_EQ(Shorten(euros.c_str(), 10, 8), "\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(Shorten("abcdefghijklmnop", 4, 3), "..");
}

TEST(ReplaceChar, ReplacesEveryOccurrenceInPlace) {
  char text[] = "a/b/c/";
  ReplaceChar(text, '/', ':');
  EXPECT_STREQ(text, "a:b:c:");
  ReplaceChar(nullptr, 'a', 'b');
}

}  // namespace
