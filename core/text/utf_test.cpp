#include "core/text/utf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The UTF-8 bytes of a code-point array, and its status.
std::string ToUtf8(std::vector<uint32_t> codePoints, size_t budget, int* status) {
  codePoints.push_back(0);
  std::string out(budget + 1, '\x7f');
  *status = Utf32ToUtf8(out.data(), codePoints.data(), budget);
  return out.substr(0, strlen(out.c_str()));
}

std::vector<uint32_t> ToCodePoints(const char* text, size_t count, int* status) {
  std::vector<uint32_t> out(count + 1, 0xABCD);
  *status = Utf8ToUtf32(out.data(), text, count);
  std::vector<uint32_t> result;
  for (size_t i = 0; out[i]; ++i)
    result.push_back(out[i]);
  return result;
}

std::vector<uint16_t> ToUnits(std::vector<uint32_t> codePoints, size_t count) {
  codePoints.push_back(0);
  std::vector<uint16_t> out(count + 1, 0xABCD);
  Utf32ToUtf16(out.data(), codePoints.data(), count);
  std::vector<uint16_t> result;
  for (size_t i = 0; out[i]; ++i)
    result.push_back(out[i]);
  return result;
}

std::vector<uint32_t> JoinUnits(std::vector<uint16_t> units, size_t capacity) {
  units.push_back(0);
  std::vector<uint32_t> out(capacity + 1, 0xABCD);
  Utf16ToUtf32(out.data(), units.data(), capacity);
  std::vector<uint32_t> result;
  for (size_t i = 0; out[i]; ++i)
    result.push_back(out[i]);
  return result;
}

TEST(Utf32ToUtf8, EncodesEachLengthAndSubstitutesValuesBeyondUnicode) {
  int status = -1;
  EXPECT_EQ(ToUtf8({0x41, 0xE9, 0x20AC, 0x1F600}, 100, &status),
            "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(status, kUtfOk);

  EXPECT_EQ(ToUtf8({0x41, 0x110000, 0x42}, 100, &status),
            "A\xEF\xBF\xBD"
            "B");
  EXPECT_EQ(status, kUtfIllegal);
}

TEST(Utf32ToUtf8, StopsBeforeACharacterThatExceedsTheBudget) {
  int status = -1;
  // "A€" needs 4 bytes: with a budget of 3 only "A" fits, and the NUL lands at byte 1.
  std::vector<uint32_t> text = {0x41, 0x20AC, 0};
  char out[8];
  memset(out, 0x7f, sizeof out);
  status = Utf32ToUtf8(out, text.data(), 3);
  EXPECT_STREQ(out, "A");
  EXPECT_EQ(out[2], 0x7f);  // nothing written past the NUL
  EXPECT_EQ(status, kUtfOk);
  // With the budget exact, the NUL goes to out[budget].
  status = Utf32ToUtf8(out, text.data(), 4);
  EXPECT_STREQ(out, "A\xE2\x82\xAC");
}

TEST(Utf8ToUtf32, DecodesWellFormedText) {
  int status = -1;
  EXPECT_EQ(ToCodePoints("\xF0\x9F\x98\x80", 10, &status), std::vector<uint32_t>{0x1F600});
  EXPECT_EQ(status, kUtfOk);
  EXPECT_EQ(ToCodePoints("a\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF", 10, &status),
            (std::vector<uint32_t>{0x61, 0xE9, 0x20AC, 0x10FFFF}));
  EXPECT_EQ(status, kUtfOk);
  EXPECT_TRUE(ToCodePoints("", 10, &status).empty());
  EXPECT_EQ(status, kUtfOk);
}

TEST(Utf8ToUtf32, StopsAtTheFirstIllFormedSequenceKeepingWhatCameBefore) {
  struct Case {
    const char* bytes;
    std::vector<uint32_t> kept;
  };
  const Case cases[] = {
      {"\xC3\x28", {}},                  // continuation missing
      {"ab\xED\xA0\x80", {0x61, 0x62}},  // an encoded surrogate
      {"\xC0\x80", {}},                  // overlong NUL
      {"\xC1\xBF", {}},                  // overlong
      {"\xE0\x80\x80", {}},              // overlong three-byte form
      {"\xF0\x80\x80\x80", {}},          // overlong four-byte form
      {"\xF4\x90\x80\x80", {}},          // beyond U+10FFFF
      {"\xF5\x80\x80\x80", {}},          // lead byte beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", {}},      // five-byte form
      {"x\x80", {0x78}},                 // stray continuation byte
      {"x\xE2\x82", {0x78}},             // text ends inside a character
      {"\xE2\x82\xACz\xE2\x28\xAC", {0x20AC, 0x7A}},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(ToCodePoints(c.bytes, 10, &status), c.kept) << c.bytes;
    EXPECT_EQ(status, kUtfIllegal) << c.bytes;
  }
}

TEST(Utf8ToUtf32, ReportsAFullOutput) {
  int status = -1;
  EXPECT_EQ(ToCodePoints("abcde", 3, &status), (std::vector<uint32_t>{0x61, 0x62}));
  EXPECT_EQ(status, kUtfOutputFull);
  // Exactly enough room is not full.
  EXPECT_EQ(ToCodePoints("ab", 3, &status), (std::vector<uint32_t>{0x61, 0x62}));
  EXPECT_EQ(status, kUtfOk);
}

TEST(Utf32ToUtf16, WritesSurrogatePairsAndLeavesOutAPairThatDoesNotFit) {
  EXPECT_EQ(ToUnits({0x1F600}, 10), (std::vector<uint16_t>{0xD83D, 0xDE00}));
  EXPECT_EQ(ToUnits({0x10FFFF}, 10), (std::vector<uint16_t>{0xDBFF, 0xDFFF}));
  EXPECT_EQ(ToUnits({0x10000, 0x41, 0xFFFF}, 10),
            (std::vector<uint16_t>{0xD800, 0xDC00, 0x41, 0xFFFF}));
  // Room for two units and the 0: "A" fits, the pair after it does not, and nothing follows it.
  EXPECT_EQ(ToUnits({0x41, 0x1F600, 0x42}, 3), (std::vector<uint16_t>{0x41}));
  EXPECT_EQ(ToUnits({0x41, 0x42, 0x43}, 3), (std::vector<uint16_t>{0x41, 0x42}));

  uint16_t untouched[2] = {0x1234, 0x1234};
  const uint32_t text[] = {0x41, 0};
  Utf32ToUtf16(untouched, text, 0);
  EXPECT_EQ(untouched[0], 0x1234);
}

TEST(Utf16ToUtf32, JoinsPairsAndMarksLoneSurrogates) {
  EXPECT_EQ(JoinUnits({0xD83D, 0xDE00, 0x41}, 10), (std::vector<uint32_t>{0x1F600, 0x41}));
  EXPECT_EQ(JoinUnits({0xDBFF, 0xDFFF}, 10), (std::vector<uint32_t>{0x10FFFF}));
  // A high surrogate at the end ends the text.
  EXPECT_EQ(JoinUnits({0x41, 0xD83D}, 10), (std::vector<uint32_t>{0x41}));
  // Lone surrogates become U+FFFD; the unit after them is kept as its own character.
  EXPECT_EQ(JoinUnits({0xD83D, 0x41}, 10), (std::vector<uint32_t>{0xFFFD, 0x41}));
  EXPECT_EQ(JoinUnits({0xDE00, 0x42}, 10), (std::vector<uint32_t>{0xFFFD, 0x42}));
  EXPECT_EQ(JoinUnits({0xD83D, 0xD83D, 0xDE00}, 10), (std::vector<uint32_t>{0xFFFD, 0x1F600}));
  // Capacity counts the 0 entry.
  EXPECT_EQ(JoinUnits({0x41, 0xD83D, 0xDE00, 0x43}, 3), (std::vector<uint32_t>{0x41, 0x1F600}));
}

TEST(Utf16ToUtf8, ConvertsWithinTheGivenSizeAtACharacterBoundary) {
  const uint16_t text[] = {0x61, 0x20AC, 0xD83D, 0xDE00, 0};  // "a€😀": 1 + 3 + 4 bytes
  char out[16];
  Utf16ToUtf8(out, text, sizeof out);
  EXPECT_STREQ(out, "a\xE2\x82\xAC\xF0\x9F\x98\x80");

  struct Case {
    size_t size;
    const char* expected;
  };
  for (const Case& c : {Case{9, "a\xE2\x82\xAC\xF0\x9F\x98\x80"}, Case{8, "a\xE2\x82\xAC"},
                        Case{5, "a\xE2\x82\xAC"}, Case{4, "a"}, Case{1, ""}}) {
    memset(out, 0x7f, sizeof out);
    Utf16ToUtf8(out, text, c.size);
    EXPECT_STREQ(out, c.expected) << c.size;
    for (size_t i = c.size; i < sizeof out; ++i)
      EXPECT_EQ(out[i], 0x7f) << c.size;
  }
}

TEST(Utf8ToUtf16, RoundTripsThroughUtf16ToUtf8) {
  const char* text =
      "Stra\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x98\x80!";
  uint16_t units[32];
  Utf8ToUtf16(units, text, 32);
  EXPECT_EQ(units[9], 0xD83D);
  EXPECT_EQ(units[10], 0xDE00);
  char back[64];
  Utf16ToUtf8(back, units, sizeof back);
  EXPECT_STREQ(back, text);

  // Illegal input keeps the valid beginning.
  Utf8ToUtf16(units, "ok\xFFno", 32);
  EXPECT_EQ(units[0], 'o');
  EXPECT_EQ(units[1], 'k');
  EXPECT_EQ(units[2], 0);
}

TEST(CopyUtf8Truncated, CutsOnlyAtACharacterBoundary) {
  struct Case {
    const char* text;
    size_t size;
    const char* expected;
    size_t result;
  };
  const Case cases[] = {
      {"abc", 4, "abc", 3},  // fits: the text's length
      {"", 1, "", 0},
      {"abcd", 4, "abc", 4},           // cut after ASCII: copied + 1
      {"ab\xE2\x82\xAC", 5, "ab", 3},  // cut inside a three-byte character
      {"ab\xE2\x82\xAC", 4, "ab", 3},
      {"ab\xE2\x82\xACz", 6, "ab\xE2\x82\xAC", 6},  // cut right after the character
      {"a\xF0\x9F\x98\x80", 5, "a", 2},             // cut inside a four-byte character
      {"\xC3\xA9\xC3\xA9", 4, "\xC3\xA9", 3},
      {"abc", 1, "", 1},
  };
  for (const Case& c : cases) {
    char out[16];
    memset(out, 0x7f, sizeof out);
    EXPECT_EQ(CopyUtf8Truncated(out, c.text, c.size), c.result) << c.text << " " << c.size;
    EXPECT_STREQ(out, c.expected) << c.text << " " << c.size;
    EXPECT_EQ(out[c.size], 0x7f);
  }
}

// Names from outside are shown as well-formed UTF-8, every byte that begins no character as
// U+FFFD; a name that does not fit ends before a whole character.
TEST(FileNameForDisplay, ShowsInvalidBytesAsReplacementCharacters) {
  struct Case {
    const char* name;
    size_t size;
    const char* shown;
  };
  const Case cases[] = {
      {"caf\xC3\xA9 memo", 32, "caf\xC3\xA9 memo"},                  // well-formed as it is
      {"a\nb\xFF.wav", 32, "a\nb\xEF\xBF\xBD.wav"},                  // a line break is a byte of it
      {"\xC3(", 32, "\xEF\xBF\xBD("},                                // a lead without continuation
      {"\xC0\xAF", 32, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
      {"\xED\xA0\x80", 32, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"ab\xFF", 4, "ab"},                                           // U+FFFD does not fit
      {"ab\xFF", 6, "ab\xEF\xBF\xBD"},
      {"x", 1, ""},
  };
  for (const Case& c : cases) {
    char out[32];
    memset(out, 0x7F, sizeof out);
    FileNameForDisplay(out, c.name, c.size);
    EXPECT_STREQ(out, c.shown) << c.name << " " << c.size;
  }
}

}  // namespace

TEST(Utf8TruncateTest, CountsWholeCharactersFromLeadBytes) {
  struct Case {
    const char* text;
    size_t n;
    size_t bytes;
  };
  const Case cases[] = {
      {"abc", 2, 2},
      {"\xE2\x82\xAC\xE2\x82\xAC", 1, 3},  // two 3-byte characters
      {"abc", 0, 0},
      {"", 5, 0},
      {"ab", 9, 2},                 // ends first
      {"a\xE2\x82", 2, 1},          // a 3-byte character cut by the end is left out
      {"\xF0\x9F\x8E\xB5z", 2, 5},  // 4-byte character then ASCII
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.bytes, Utf8Truncate(c.text, c.n)) << c.text << " n=" << c.n;
}

TEST(Utf8TruncateTest, CharCountStopsAtTheEndOnMalformedInput) {
  EXPECT_EQ(3u, Utf8CharCount("a\xC3\xA9z"));
  EXPECT_EQ(1u, Utf8CharCount("a\xFC\x80"));  // six-byte lead with two bytes left
  EXPECT_EQ(0u, Utf8CharCount(""));
  EXPECT_EQ(6, Utf8LeadLength(0xFF));
  EXPECT_EQ(5, Utf8LeadLength(0xF8));
  EXPECT_EQ(1, Utf8LeadLength(0xBF));
}
