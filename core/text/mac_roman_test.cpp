#include "core/text/mac_roman.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace {

TEST(MacRoman, MapsAsciiAndKnownCharacters) {
  EXPECT_EQ(MacRomanToUnicode('A'), 0x41);
  EXPECT_EQ(MacRomanToUnicode(0x7F), 0x7F);
  EXPECT_EQ(MacRomanToUnicode(0x80), 0xC4);    // Ä
  EXPECT_EQ(MacRomanToUnicode(0x8E), 0xE9);    // é
  EXPECT_EQ(MacRomanToUnicode(0xA7), 0xDF);    // ß
  EXPECT_EQ(MacRomanToUnicode(0xCA), 0xA0);    // no-break space
  EXPECT_EQ(MacRomanToUnicode(0xDB), 0x20AC);  // euro sign
  EXPECT_EQ(MacRomanToUnicode(0xDE), 0xFB01);  // fi ligature
  EXPECT_EQ(MacRomanToUnicode(0xFF), 0x2C7);   // caron
}

// The C library's converter is an independent table of the same encoding. It differs from ours
// in two places only, where it keeps older readings: 0xC6 as Greek capital delta rather than the
// increment sign, and 0xF0 in another private-use slot.
TEST(MacRoman, AgreesWithTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-16LE", "MACINTOSH");
  if (converter == reinterpret_cast<iconv_t>(-1))
    GTEST_SKIP() << "no MACINTOSH converter";
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (byte == 0xC6 || byte == 0xF0)
      continue;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inCursor = in;
    char* outCursor = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inCursor, &inLeft, &outCursor, &outLeft), static_cast<size_t>(-1));
    EXPECT_EQ(MacRomanToUnicode(static_cast<uint8_t>(byte)), out[0] | out[1] << 8) << byte;
  }
  iconv_close(converter);
}

TEST(MacRoman, ConvertsAWholeText) {
  LWideString out;
  MacRomanToWideString(&out, "Caf\x8E \xDB");
  const uint16_t expected[] = {'C', 'a', 'f', 0xE9, ' ', 0x20AC, 0};
  ASSERT_EQ(out.length, 6u);
  EXPECT_EQ(memcmp(out.data, expected, sizeof expected), 0);
  MacRomanToWideString(&out, nullptr);
  EXPECT_EQ(out.length, 0u);
  EXPECT_EQ(out.Units()[0], 0);
}

}  // namespace
