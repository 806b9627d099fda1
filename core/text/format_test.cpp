/*
 * Pins the format grammar by comparing formatted text with expected strings. The table tests build
 * their rows with Fmt, which runs one format into a growing string and a bounded buffer and
 * requires equal text, and ExpectCases then compares row by row. The other tests cover cuts at a
 * limit, replacing versus appending, null arguments and growth, largely by calling the string
 * classes and the bounded target directly.
 */
#include "core/text/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Formats through both targets, checks that they agree, and returns the text.
std::string Fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // Each target gets its own list, so the second run starts at the first argument whatever the
  // first did with `args`.
  va_copy(again, args);

  LLongString grown;
  uint64_t grownLength = FormatToStringV(&grown, format, args);
  grown.Terminate();

  static char buffer[65536];
  // The limit leaves out the last byte, so the NUL stored below fits even when the text fills the
  // buffer.
  BoundedText bounded{buffer, 0, sizeof(buffer) - 1};
  uint64_t boundedLength = FormatQueryV(&bounded, format, again);
  buffer[bounded.length] = 0;

  va_end(again);
  va_end(args);
  EXPECT_EQ(grownLength, grown.length);
  EXPECT_EQ(boundedLength, bounded.length);
  EXPECT_STREQ(grown.c_str(), buffer) << "format " << format;
  return std::string(grown.c_str(), grown.length);
}

// Both strings are finished when the table is built, so a disagreement inside Fmt is reported
// before any row is compared.
struct Case {
  std::string got;
  std::string expected;
};

void ExpectCases(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(Format, MixedConversionsOfTheReferenceExample) {
  LLongString s;
  // The 14 characters are five for " 3.14", three bars, one percent sign and five for the JSON
  // text, whose quote and newline take two each.
  EXPECT_EQ(s.Format("%5.2f|%s|%%|%J", 3.14159, static_cast<const char*>(nullptr), "a\"\n"), 14u);
  EXPECT_STREQ(s.c_str(), " 3.14||%|a\\\"\\n");
}

TEST(Format, IntegerConversionsWidthsAndSizes) {
  // In "%05d" the 0 comes before any width digit and turns on padding, then 5 is the width; "%0d"
  // has padding but no width and prints a bare 3.
  const Case cases[] = {
      {Fmt("%d", -42), "-42"},
      {Fmt("%i", 7), "7"},
      {Fmt("%5d|%05d|%.3d|%0d", 42, 42, 7, 3), "   42|00042|007|3"},
      {Fmt("%x %X %o", 255, 255, 8), "ff FF 10"},
      {Fmt("%u", 4294967295u), "4294967295"},
      {Fmt("%d", INT32_MIN), "-2147483648"},
      {Fmt("%ld", INT64_MIN), "-9223372036854775808"},
      {Fmt("%llu", UINT64_MAX), "18446744073709551615"},
      {Fmt("%zu", static_cast<size_t>(123456789012)), "123456789012"},
      {Fmt("%016lx", uint64_t{0x1234567890}), "0000001234567890"},
      {Fmt("%c%3c", 'A', 'z'), "A  z"},
      // A 64-bit argument followed by 32-bit ones: each is fetched at its own size.
      {Fmt("%lld %d %s %d", int64_t{1} << 40, 7, "x", -1), "1099511627776 7 x -1"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, FloatingPointConversions) {
  // The sign counts towards the width, so "%08.3f" gives eight characters, "-003.142". An 'l'
  // changes nothing for a double; 'L' right before the letter fetches a long double, and the 9
  // after two of them shows that their full size was consumed.
  const Case cases[] = {
      {Fmt("%f", 1.5), "1.500000"},
      {Fmt("%.0f|%.f", 2.5, 3.5), "2|4"},
      {Fmt("%08.3f", -3.14159), "-003.142"},
      {Fmt("%e|%E", 12345.678, 0.5), "1.234568e+04|5.000000E-01"},
      {Fmt("%g|%G", 0.0001, 1e20), "0.0001|1E+20"},
      {Fmt("%F", 2.0), "2.000000"},
      {Fmt("%a|%A", 1.0, 1.0), "0x1p+0|0X1P+0"},
      {Fmt("%Lf|%.2Lf|%d", 1.5L, 2.25L, 9), "1.500000|2.25|9"},
      {Fmt("%lf", 0.25), "0.250000"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, TextPercentAndJsonConversions) {
  // A typed variable passes the null through the ellipsis as the const char* that %s and %J fetch.
  const char* nullText = nullptr;
  const Case cases[] = {
      {Fmt("[%s][%s]", "", nullText), "[][]"},
      {Fmt("[%10s|%.1s]", "ab", "abc"), "[ab|abc]"},  // width and precision ignored
      {Fmt("100%% %5%"), "100% %"},
      {Fmt("[%J][%5J]", nullText, "q\""), "[][q\\\"]"},
      {Fmt("%J", "\x01\x1f\b\t\n\f\r\x0b/\x7f\\"), "\\u0001\\u001F\\b\\t\\n\\f\\r\\u000B/\x7f\\\\"},
      {Fmt("%J", "caf\xc3\xa9"), "caf\xc3\xa9"},
      {Fmt("plain text"), "plain text"},
      {Fmt(""), ""},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, BytesOutsideTheGrammarAreLiteralAndTakeNoArgument) {
  // The real conversion after the literal ones shows that they took no argument: had "%n" consumed
  // the 5, "%d" could not print it. In "%*d" the star ends the directive and the d is plain text.
  const Case cases[] = {
      {Fmt("%n|%d", 5), "%n|5"},
      {Fmt("%-5d|%d", 9), "%-5d|9"},
      {Fmt("%+d %#x % d %*d|%d", 1), "%+d %#x % d %*d|1"},
      {Fmt("%hd %jd %td %5q|%s", "ok"), "%hd %jd %td %5q|ok"},
      {Fmt("end%"), "end%"},
      {Fmt("end%5.2l"), "end%5.2l"},  // stops at the NUL after the modifiers
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, PointerTakesAPointerArgument) {
  int object = 0;
  char expected[64];
  // Pointer text differs between C libraries, so the expectation comes from snprintf rather than a
  // literal.
  snprintf(expected, sizeof(expected), "%p|%d", static_cast<void*>(&object), 3);
  EXPECT_EQ(Fmt("%p|%d", static_cast<void*>(&object), 3), expected);
}

TEST(Format, OneNumericConversionIsCutAt271Characters) {
  // Width 300 puts 299 spaces before the digit, so the cut loses the digit itself. The bar is
  // copied outside the conversion buffer and survives.
  EXPECT_EQ(Fmt("%300d|", 1), std::string(271, ' ') + "|");
  EXPECT_EQ(Fmt("%.300f|", 1.0), "1." + std::string(269, '0') + "|");
  // Absurd widths saturate instead of overflowing, and are cut the same way.
  EXPECT_EQ(Fmt("%99999999999999999999d|%d", 1, 2), std::string(271, ' ') + "|2");
  // The width saturates at 4095 and the number takes 3006 characters, so 1089 spaces lead and fill
  // all 271 kept.
  EXPECT_EQ(Fmt("%5000.3000e|", 1.0), std::string(271, ' ') + "|");
}

TEST(Format, ShortStringKeeps259Characters) {
  std::string text(300, 'x');
  LShortString s;
  // The result counts the characters kept, not the 300 the full text would need, which snprintf
  // would report.
  EXPECT_EQ(s.Format("%s", text.c_str()), 259u);
  EXPECT_EQ(strlen(s.text), 259u);
  EXPECT_EQ(std::string(s.text), text.substr(0, 259));

  // Formatting replaces the previous text; a null format leaves it empty.
  EXPECT_EQ(s.Format("%d-%s", 12, "ab"), 5u);
  EXPECT_STREQ(s.text, "12-ab");
  EXPECT_EQ(s.Format(nullptr), 0u);
  EXPECT_STREQ(s.text, "");
}

TEST(Format, BoundedTargetDropsPastItsLimitAndKeepsWhatItHad) {
  char buffer[8];
  memset(buffer, '#', sizeof(buffer));
  buffer[0] = 'a';
  buffer[1] = 'b';
  // Length 2 and limit 5 leave room for three characters: "123" fits, the rest is dropped, and the
  // '#' bytes show that no NUL follows.
  BoundedText target{buffer, 2, 5};
  EXPECT_EQ(FormatQuery(&target, "%d%s", 123456, "tail"), 5u);
  EXPECT_EQ(std::string(buffer, sizeof(buffer)), "ab123###");

  // An escape sequence is cut at the limit.
  BoundedText cut{buffer, 0, 4};
  EXPECT_EQ(FormatQuery(&cut, "%J", "\x01"), 4u);
  EXPECT_EQ(std::string(buffer, 4), "\\u00");

  // `cut` still holds four characters, yet a null format reports 0 rather than that length.
  EXPECT_EQ(FormatQuery(&cut, nullptr), 0u);
  EXPECT_EQ(FormatQuery(nullptr, "x"), 0u);
}

TEST(Format, GrowingTargetsOverManyKilobytes) {
  LLongString s;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    char piece[32];
    snprintf(piece, sizeof(piece), "%d:%05.1f,", i, i / 8.0);
    expected += piece;
    s.AppendFormat("%d:%05.1f,", i, i / 8.0);
  }
  ASSERT_EQ(s.length, expected.size());
  EXPECT_GT(s.capacity, s.length);
  EXPECT_EQ(std::string(s.c_str()), expected);

  std::string big(150000, 'q');
  big[70000] = '"';
  // The three extra characters are the two angle brackets and the backslash before the quote. The
  // opening bracket shifts the text by one, so the quote at 70000 becomes a backslash at 70001 and
  // a quote at 70002.
  EXPECT_EQ(s.Format("<%J>", big.c_str()), big.size() + 3);
  EXPECT_EQ(s.c_str()[70001], '\\');
  EXPECT_EQ(s.c_str()[70002], '"');
  EXPECT_EQ(s.c_str()[s.length], 0);
  EXPECT_EQ(s.c_str()[s.length - 1], '>');
}

TEST(Format, LongStringEntryPoints) {
  LLongString s("old text");
  EXPECT_EQ(s.FormatCopy("%s=%d", "n", 5), 3u);
  EXPECT_STREQ(s.c_str(), "n=5");
  EXPECT_EQ(s.AppendFormat("|%J", "\t"), 6u);
  EXPECT_STREQ(s.c_str(), "n=5|\\t");
  EXPECT_EQ(s.Format(nullptr), 0u);
  EXPECT_STREQ(s.c_str(), "");

  // The V forms append and report the whole length; a null format reports 0 and adds nothing.
  LLongString t("ab");
  // The V forms take a va_list, which has to be started in a variadic function, hence this
  // wrapper.
  auto call = [](uint64_t (*fn)(LLongString*, const char*, va_list), LLongString* target,
                 const char* format, ...) {
    va_list args;
    va_start(args, format);
    uint64_t length = fn(target, format, args);
    va_end(args);
    return length;
  };
  EXPECT_EQ(call(FormatToStringV, &t, "%d", 345), 5u);
  EXPECT_EQ(call(FormatStringJsonV, &t, "%J", "\""), 7u);
  EXPECT_EQ(call(FormatToStringV, &t, nullptr), 0u);
  EXPECT_EQ(call(FormatToStringV, nullptr, "x"), 0u);
  // The V forms write no NUL, so the string is terminated before it is read as C text.
  t.Terminate();
  EXPECT_STREQ(t.c_str(), "ab345\\\"");
}

}  // namespace
