/*
 * Checks escaping and its reverse on exact byte strings through two small wrappers: one encodes
 * byte by byte and then terminates the text, the other decodes into a fixed buffer and reports how
 * many input bytes were read.
 */
#include "core/text/url_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encode(const std::string& text) {
  LLongString target;
  for (char c : text)
    AppendUrlEncodedChar(&target, c);
  target.Terminate();
  return target.c_str();
}

std::string Decode(const char* text, uint64_t limit, uint64_t* read) {
  char buffer[64] = {};
  // `limit` must not exceed the 64 bytes of `buffer`, since it is the bound the decoder is given.
  BoundedText out{buffer, 0, limit};
  *read = UrlDecodeBounded(&out, text);
  // Built from the length, as the decoder writes no NUL.
  return std::string(buffer, out.length);
}

TEST(AppendUrlEncodedChar, KeepsUnreservedBytesAndEscapesTheRestInUpperCase) {
  EXPECT_EQ(Encode("a b/c~"), "a%20b%2Fc~");
  EXPECT_EQ(Encode("AZaz09!-._~"), "AZaz09!-._~");
  EXPECT_EQ(Encode("+&=%?#*'()"), "%2B%26%3D%25%3F%23%2A%27%28%29");
  EXPECT_EQ(Encode("\xC3\xA9\x01\x7F\xFF"), "%C3%A9%01%7F%FF");
}

TEST(UrlDecodeBounded, DecodesPlusAndEscapesAndDropsNulBytes) {
  struct Case {
    const char* text;
    std::string decoded;
    uint64_t read;
  };
  const Case cases[] = {
      {"a+b%41%zz", "a bA", 9},                    // %zz decodes to 0, which is dropped
      {"%c3%A9", "\xC3\xA9", 6}, {"%4g", "@", 3},  // 'g' counts as 0
      {"ab%", "ab", 3},                            // a cut escape ends the text without output
      {"ab%4", "ab", 4},         {"%00x", "x", 4}, {"", "", 0},
  };
  for (const Case& c : cases) {
    uint64_t read = 0;
    EXPECT_EQ(Decode(c.text, 60, &read), c.decoded) << c.text;
    EXPECT_EQ(read, c.read) << c.text;
  }
}

TEST(UrlDecodeBounded, StoresOnlyBelowTheLimitButReadsEverything) {
  uint64_t read = 0;
  // The limit stops storing, not reading: 3 bytes are kept while the 8 input bytes all count.
  EXPECT_EQ(Decode("abc%44ef", 3, &read), "abc");
  EXPECT_EQ(read, 8u);
}

}  // namespace
