/*
 * Checks the text bridges against exact UTF-16 units and UTF-8 bytes, mostly with ill-formed input
 * and buffers that are just too small. The helpers turn strings into vectors or std::string, so
 * that a failed comparison shows the whole content. The last tests exercise PlatformString and
 * LWideString directly, since the bridges build on both.
 */
#include "core/text/string_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint16_t> UnitsOf(const PlatformString& string) {
  return std::vector<uint16_t>(string.Units(), string.Units() + string.Length());
}

std::vector<uint16_t> Ascii(const std::string& text) {
  // For bytes below 0x80 only: where char is signed, a higher byte would widen to 0xFFxx.
  return std::vector<uint16_t>(text.begin(), text.end());
}

std::string Utf8Of(const CFStringHolder& holder) {
  LLongString out;
  // The old text shows that the conversion empties its output even when the holder has nothing.
  out.Assign(LLongString("stale"));
  CFStringToCString(holder, &out);
  EXPECT_EQ(out.length, strlen(out.c_str()));
  return out.c_str();
}

TEST(CStringToNSString, TakesWellFormedTextAsItIs) {
  // The literal is split because a hex escape takes every hex digit that follows, and the next
  // letter, e, is one. The four-byte character becomes the surrogate pair D83D DE00.
  EXPECT_EQ(UnitsOf(CStringToNSString("Stra\xC3\x9F"
                                      "e \xF0\x9F\x98\x80")),
            (std::vector<uint16_t>{'S', 't', 'r', 'a', 0xDF, 'e', ' ', 0xD83D, 0xDE00}));
  EXPECT_TRUE(CStringToNSString(nullptr).IsEmpty());
  EXPECT_TRUE(CStringToNSString("").IsEmpty());
}

TEST(CStringToNSString, FallsBackToTheCutCopyThenToMacRoman) {
  struct Case {
    const char* text;
    std::vector<uint16_t> expected;
  };
  const std::string longValid(300, 'a');
  // In the second row the two bytes at the end and the space before them go. "Caf\x8E au lait"
  // loses only its final t, so 0x8E is still there, the second try fails too, and the whole text
  // is read as Mac OS Roman. The last two rows consist of high bytes alone, so cutting empties
  // them.
  const Case cases[] = {
      // A cut last character goes, with the byte before it.
      {"caf\xC3", Ascii("ca")},
      {"x\xC3\xA9y \xE2\x82", {'x', 0xE9, 'y'}},
      // Bytes that are not UTF-8 in the middle: the cut copy is no better, Mac OS Roman reads it.
      {"Caf\x8E au lait", {'C', 'a', 'f', 0xE9, ' ', 'a', 'u', ' ', 'l', 'a', 'i', 't'}},
      // Nothing is left of the cut copy.
      {"\xC3", {0x221A}},
      {"\xC3\xA9\xC3", {0x221A, 0xA9, 0x221A}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnitsOf(CStringToNSString(c.text)), c.expected) << c.text;

  // The cut copy holds 259 bytes: for a long text only they are tried, without their last byte.
  const std::string longCut = longValid + "\xC3";
  // The copy keeps 259 of the 300 letters and never reaches 0xC3. With no high byte at its end,
  // one letter goes: 258.
  EXPECT_EQ(UnitsOf(CStringToNSString(longCut.c_str())), Ascii(std::string(258, 'a')));
}

TEST(CFStringHolder, HoldsNothingUntilSetAndAlwaysSomethingAfter) {
  CFStringHolder holder;
  EXPECT_EQ(holder.Get(), nullptr);
  EXPECT_EQ(Utf8Of(holder), "");
  // Filled beforehand, so the empty result must come from the call.
  char buffer[8] = "xxxxxxx";
  holder.CopyToBuffer(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");

  holder.SetUtf8(nullptr);
  ASSERT_NE(holder.Get(), nullptr);
  EXPECT_TRUE(holder.Get()->IsEmpty());

  holder.SetUtf8("h\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8Of(holder), "h\xC3\xA9llo \xF0\x9F\x98\x80");

  // Ill-formed UTF-8 keeps the valid beginning.
  holder.SetUtf8("ok\xFFno");
  EXPECT_EQ(Utf8Of(holder), "ok");
  // ED A0 80 would encode the surrogate D800, which UTF-8 does not allow, so the text ends before
  // it.
  holder.SetUtf8("ab\xED\xA0\x80z");
  EXPECT_EQ(Utf8Of(holder), "ab");

  holder.Clear();
  EXPECT_EQ(holder.Get(), nullptr);
}

TEST(CFStringHolder, CopyToBufferNeverSplitsACharacter) {
  CFStringHolder holder;
  holder.SetUtf8(
      "ab\xE2\x82\xAC"
      "c");
  struct Case {
    size_t size;
    const char* expected;
  };
  // The text takes 2 + 3 + 1 bytes and the NUL. Size 6 loses only the c; size 5 has room for four
  // bytes, one short of the whole euro sign, so just "ab" stays.
  for (const Case& c : {Case{7,
                             "ab\xE2\x82\xAC"
                             "c"},
                        Case{6, "ab\xE2\x82\xAC"}, Case{5, "ab"}, Case{3, "ab"}, Case{1, ""}}) {
    char buffer[8];
    memset(buffer, 0x7f, sizeof buffer);
    holder.CopyToBuffer(buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.size;
  }
}

TEST(PlatformString, WritesUtf8OnlyWhenItFitsAndMarksLoneSurrogates) {
  char buffer[16];
  // DC00 has no high surrogate before it and D83D no low one after it; each becomes U+FFFD, the
  // bytes EF BF BD.
  const uint16_t lone[] = {'a', 0xDC00, 'b', 0xD83D, 'c'};
  EXPECT_TRUE(PlatformString::FromUnits(lone, 5).GetUtf8(buffer, sizeof buffer));
  EXPECT_STREQ(buffer,
               "a\xEF\xBF\xBD"
               "b\xEF\xBF\xBD"
               "c");
  // As the very last unit, a high surrogate is dropped instead of being replaced.
  const uint16_t highAtEnd[] = {'a', 0xD83D};
  EXPECT_TRUE(PlatformString::FromUnits(highAtEnd, 2).GetUtf8(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "a");

  const uint16_t euro[] = {'a', 0x20AC};  // four bytes and the NUL
  EXPECT_FALSE(PlatformString::FromUnits(euro, 2).GetUtf8(buffer, 4));
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(PlatformString::FromUnits(euro, 2).GetUtf8(buffer, 5));
  EXPECT_STREQ(buffer, "a\xE2\x82\xAC");

  PlatformString untouched = PlatformString::FromUnits(euro, 2);
  // 0xC3 needs a continuation byte and "(" is not one; the failed conversion must leave its output
  // as it was.
  EXPECT_FALSE(PlatformString::FromUtf8("\xC3(", &untouched));
  EXPECT_EQ(untouched.Length(), 2u);
}

TEST(Utf8ToWideString, ConvertsUpToTheFirstBadSequence) {
  LWideString wide;
  Utf8ToWideString(&wide, LLongString("a\xF0\x9F\x98\x80"
                                      "b"));
  // One unit for a, two for the surrogate pair and one for b; index 4 is the terminator.
  ASSERT_EQ(wide.length, 4u);
  EXPECT_EQ(wide.data[1], 0xD83D);
  EXPECT_EQ(wide.data[2], 0xDE00);
  EXPECT_EQ(wide.data[4], 0);

  // The same buffer is used again, so the length has to fall from 4 to 2.
  Utf8ToWideString(&wide, LLongString("ok\xC3(no"));
  EXPECT_EQ(wide.length, 2u);
  Utf8ToWideString(&wide, LLongString());
  EXPECT_EQ(wide.length, 0u);
  EXPECT_EQ(wide.data[0], 0);
}

TEST(LWideString, ReserveKeepsTheTextAndNeverShrinks) {
  LWideString wide;
  const uint16_t text[] = {'x', 'y', 'z'};
  wide.Assign(text, 3);
  EXPECT_TRUE(wide.Reserve(100));
  EXPECT_EQ(wide.capacity, 100u);
  ASSERT_EQ(wide.length, 3u);
  EXPECT_EQ(wide.data[2], 'z');
  EXPECT_EQ(wide.data[3], 0);
  EXPECT_TRUE(wide.Reserve(2));
  EXPECT_EQ(wide.capacity, 100u);

  // Taken before the next line changes the source, to show that the copy has units of its own.
  LWideString copy = wide;
  wide.Assign(wide.data + 1, 2);  // from its own units
  EXPECT_EQ(wide.data[0], 'y');
  EXPECT_EQ(wide.length, 2u);
  EXPECT_EQ(copy.length, 3u);
  EXPECT_EQ(copy.data[0], 'x');
}

}  // namespace
