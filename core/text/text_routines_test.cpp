/*
 * Runs the text helpers on literal inputs and compares the exact output, returned count and cursor
 * position. Several outputs are reused or start with old text, so a helper that failed to clear
 * its output would show. Inputs longer than 259 bytes check that a bounded copy is cut while the
 * count still covers the whole input. The random test depends on its order of calls, because it
 * fixes the seed of the process-wide rand generator.
 */
#include "core/text/text_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TEST(TextRoutines, CopyLineAndCopyUntilCharStopAtTheirDelimiters) {
  LLongString out("previous text");
  EXPECT_EQ(CopyLine("first\r\nsecond", out), 5u);
  EXPECT_STREQ(out.c_str(), "first");
  EXPECT_GE(out.capacity, 260u);
  // A shorter result written over "first" shows that nothing of the previous line remains.
  EXPECT_EQ(CopyLine("a\nb", out), 1u);
  EXPECT_STREQ(out.c_str(), "a");
  EXPECT_EQ(CopyLine("", out), 0u);
  EXPECT_STREQ(out.c_str(), "");

  EXPECT_EQ(CopyUntilChar("key=value", '=', out), 3u);
  EXPECT_STREQ(out.c_str(), "key");
  EXPECT_EQ(CopyUntilChar("no delimiter", '=', out), 12u);
  EXPECT_STREQ(out.c_str(), "no delimiter");

  // Longer than the first reservation: the string grows and stays whole.
  std::string longLine(1000, 'x');
  // The temporary string lives until the end of the full expression, so its pointer stays valid
  // during the call.
  EXPECT_EQ(CopyLine((longLine + "\nrest").c_str(), out), 1000u);
  EXPECT_EQ(out.c_str(), longLine);
}

TEST(TextRoutines, TokensAreBoundedButFullyConsumed) {
  LShortString token;
  EXPECT_EQ(CopyTokenUntilAny("name;rest", ";,", token), 4u);
  EXPECT_STREQ(token, "name");
  // The nearest delimiter in the text wins, not the first one listed: ',' at offset 1 ends the
  // token although ';' comes first in the set.
  EXPECT_EQ(CopyTokenUntilAny("a,b;c", ";,", token), 1u);
  EXPECT_STREQ(token, "a");
  EXPECT_EQ(CopyTokenUntilAny(";", ";", token), 0u);
  EXPECT_STREQ(token, "");

  std::string longToken(300, 'k');
  EXPECT_EQ(CopyTokenUntilAny((longToken + ";").c_str(), ";", token), 300u);
  EXPECT_EQ(token.Length(), 259u);

  LLongString out("old");
  EXPECT_EQ(AppendUntilAny("abc def", " \t", out), 3u);
  EXPECT_STREQ(out.c_str(), "abc");
  EXPECT_EQ(AppendUntilAny(" x", " ", out), 0u);
  EXPECT_STREQ(out.c_str(), "");
}

TEST(TextRoutines, CursorHelpersLeaveTheCursorWhereTheySay) {
  const char* text = "GET /index HTTP/1.1\r\n\r\nbody";
  const char* cursor = text;
  SkipUntilAny(cursor, " ");
  EXPECT_EQ(cursor, text + 3);
  SkipUntilAny(cursor, "#");
  EXPECT_EQ(*cursor, 0);

  LShortString part;
  cursor = text;
  CopyUntilString(cursor, "\r\n", part);
  EXPECT_STREQ(part, "GET /index HTTP/1.1");
  EXPECT_EQ(cursor, text + 19);  // on the needle, not past it
  // From offset 19 the four needle bytes end at 23, where "body" starts.
  EXPECT_TRUE(SkipPast(cursor, "\r\n\r\n"));
  EXPECT_STREQ(cursor, "body");
  EXPECT_FALSE(SkipPast(cursor, "\r\n"));
  EXPECT_EQ(*cursor, 0);

  std::string longText(400, 'z');
  cursor = longText.c_str();
  // Without a match the cursor passes 400 bytes although `part` takes 259.
  CopyUntilString(cursor, "missing", part);
  EXPECT_EQ(part.Length(), 259u);
  EXPECT_EQ(cursor, longText.c_str() + 400);
}

TEST(TextRoutines, CopyNextWordReturnsTheOffsetOfTheNextWord) {
  LShortString word("old");
  EXPECT_EQ(CopyNextWord("alpha \t beta", word), 8u);
  EXPECT_STREQ(word, "alpha");
  EXPECT_EQ(CopyNextWord("last", word), 4u);
  EXPECT_STREQ(word, "last");
  // A leading blank makes the word empty, yet the offset still passes the blanks, so a second call
  // from there would read "lead".
  EXPECT_EQ(CopyNextWord("  lead", word), 2u);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(CopyNextWord("", word), 0u);
  std::string longWord(270, 'w');
  // 270 word bytes and one space give 271, whatever was cut from the stored word.
  EXPECT_EQ(CopyNextWord((longWord + " next").c_str(), word), 271u);
  EXPECT_EQ(word.Length(), 259u);
}

TEST(TextRoutines, CaseAndTrimming) {
  char text[] = "MiXeD 123 \xC3\x84";
  EXPECT_EQ(ToLowerInPlace(text), text);
  EXPECT_STREQ(text, "mixed 123 \xC3\x84");  // bytes above 127 are left alone
  ToUpperInPlace(text);
  EXPECT_STREQ(text, "MIXED 123 \xC3\x84");

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"  both  ", "both"}, {"\tTab ", "\tTab"}, {"   ", ""}, {"", ""}, {"a b", "a b"}};
  for (const Case& c : cases) {
    // TrimSpaces writes into its argument, so each literal is first copied into a writable string.
    std::string buffer = c.in;
    TrimSpaces(buffer.data());
    EXPECT_STREQ(buffer.c_str(), c.out) << "'" << c.in << "'";
  }
}

TEST(TextRoutines, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.wav", "a.wav", true},
      {"*.wav", "a.wav.bak", false},
      {"*.wav", ".wav", true},
      {"?", "", false},
      {"?", "x", true},
      {"a*", "a", true},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"**", "", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*b*", "abc", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyyd", false},
      {"*ab", "aab", true},  // the '*' has to give back a byte it took
      {"*a*b", "xaxxab", true},
      {"A*", "abc", false},  // case-sensitive
      {"x*", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;

  // Would take exponential time if every '*' backtracked.
  std::string as(40, 'a');
  // The name has no 'b', so the last '*' swallows one byte per retry until the name ends with the
  // 'b' still unmatched.
  EXPECT_FALSE(WildcardMatch("a*a*a*a*a*a*a*b", as.c_str()));
  // The eighth 'a' first matches too early; the last '*' then stretches until that 'a' falls on
  // the final byte.
  EXPECT_TRUE(WildcardMatch("a*a*a*a*a*a*a*a", as.c_str()));
}

// The table covers both sides of the limit: 9223372036854775807 is parsed exactly, and one more
// saturates to the same value.
TEST(TextRoutines, StrToInt64) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"  -42abc", -42},
      {"99999999999999999999", INT64_MAX},
      {"-", 0},
      {"", 0},
      {" \t\n", 0},
      {"+17", 17},
      {"- 5", 0},
      {"x12", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"-9223372036854775807", -INT64_MAX},
      {"-9223372036854775808", -INT64_MAX},  // not INT64_MIN
      {"-99999999999999999999", -INT64_MAX},
      {"007", 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrToInt64(c.text), c.value) << "'" << c.text << "'";
  EXPECT_EQ(StrToInt64(nullptr), 0);
}

TEST(TextRoutines, ParseHex) {
  EXPECT_EQ(ParseHex("ff"), 0xFFu);
  EXPECT_EQ(ParseHex("DeadBeef!"), 0xDEADBEEFu);
  EXPECT_EQ(ParseHex("0x1F"), 0u);                // stops at the 'x'
  EXPECT_EQ(ParseHex("123456789"), 0x23456789u);  // a ninth digit wraps
  EXPECT_EQ(ParseHex("g1"), 0u);
}

TEST(TextRoutines, SplitHostAndPath) {
  struct Case {
    const char* url;
    const char* host;
    const char* path;
  } cases[] = {
      {"scheme://host:8080/a/b", "host:8080", "/a/b"},
      {"host/x", "host", "/x"},
      {"scheme://h/p//q", "h", "/p//q"},
      {"http://only-host", "only-host", ""},
      {"a//b//c/x", "c", "/x"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both outputs start as "old", so a row that expects an empty host or path fails if that
    // output is left unwritten.
    LShortString host("old");
    char path[64] = "old";
    EXPECT_EQ(SplitHostAndPath(c.url, host, path, sizeof path), strlen(c.path)) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
  }

  // A cut path still reports its whole length; an over-long host keeps 259 characters.
  std::string url = "x://" + std::string(300, 'h') + "/0123456789";
  LShortString host;
  char path[5];
  // Five bytes hold "/012" and the NUL; the count of 11 is the slash and ten digits.
  EXPECT_EQ(SplitHostAndPath(url.c_str(), host, path, sizeof path), 11u);
  EXPECT_STREQ(path, "/012");
  EXPECT_EQ(host.Length(), 259u);
}

TEST(TextRoutines, RandomBitIsBit14OfRandAfterSeeding) {
  // Sets the seeded flag first; otherwise the first RandomBit call could seed from the clock and
  // replace the sequence of kSeed.
  SeedRandomOnce();
  constexpr unsigned kSeed = 12345;
  srand(kSeed);
  bool expected[64];
  for (bool& bit : expected)
    bit = (rand() & 0x4000) != 0;
  // The same seed repeats the same rand sequence, so both loops have to draw equally many values
  // in the same order.
  srand(kSeed);
  int ones = 0;
  for (bool bit : expected) {
    EXPECT_EQ(RandomBit(), bit);  // already seeded: no reseeding in between
    ones += bit;
  }
  // These bounds rule out a sequence whose bit stays constant, against which the comparison above
  // would prove little.
  EXPECT_GT(ones, 0);
  EXPECT_LT(ones, 64);
}

}  // namespace
