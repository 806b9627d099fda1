/*
 * Checks the text storage through its public interface: conversion between UTF-16 positions and
 * bytes, the attributes that replaced text takes, attribute runs, the two change handlers and
 * paragraph ranges. The samples mix characters of one to four bytes, so that a mix-up of bytes and
 * units shows as a wrong number. Expected runs also rely on neighbours with equal attributes being
 * joined into one.
 */
#include "platform/appkit/text/text_storage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace appkit {
namespace {

gfx::TextAttributes Bold() {
  gfx::TextAttributes attributes;
  attributes.font = gfx::Font::SystemFont(12).WithTraits(gfx::kBoldFontTrait);
  return attributes;
}

gfx::TextAttributes Red() {
  gfx::TextAttributes attributes;
  attributes.foreground = gfx::Color{1, 0, 0, 1};
  return attributes;
}

// Compares only whether a font is set and its traits, not family or size. That is enough here,
// where text is either bold or has no font.
bool SameFont(const gfx::TextAttributes& a, const gfx::TextAttributes& b) {
  return a.font.has_value() == b.font.has_value() &&
         (!a.font || a.font->Traits() == b.font->Traits());
}

TEST(TextStorageTest, PositionsCountUtf16UnitsAndPairsStayWhole) {
  // "a", e-acute (2 bytes, 1 unit), an emoji (4 bytes, 2 units), "b".
  TextStorage storage(
      gfx::AttributedString("a\xC3\xA9\xF0\x9F\x98\x80"
                            "b"));
  EXPECT_EQ(storage.Length(), 5u);
  struct Case {
    size_t index16, byte;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 7}, {5, 8}, {9, 8}};
  // Index 3 falls inside the emoji's pair and gives its start, byte 3; index 9 lies past the end
  // and gives the size, 8.
  for (const Case& c : cases)
    EXPECT_EQ(storage.ByteOffset(c.index16), c.byte) << c.index16;
  EXPECT_EQ(storage.Substring({2, 2}), "\xF0\x9F\x98\x80");
  // Bytes 1 to 7 hold the e-acute and the emoji, 1 + 2 units.
  EXPECT_EQ(storage.Utf16Range(gfx::TextRange{1, 6}), (TextRange16{1, 3}));
}

TEST(TextStorageTest, ReplacedTextTakesTheAttributesBeforeItOrTheGivenOnes) {
  gfx::AttributedString text;
  text.Append("ab", Bold());
  text.Append("cd", Red());
  TextStorage storage(std::move(text));
  storage.ReplaceCharacters({2, 1}, "XY");  // after the bold "ab"
  EXPECT_EQ(storage.Text(), "abXYd");
  TextRange16 run;
  EXPECT_EQ(storage.AttributesAt(3, &run), Bold());
  // "XY" joins the bold "ab" in one run of four.
  EXPECT_EQ(run, (TextRange16{0, 4}));
  storage.ReplaceCharacters({0, 0}, "<");  // at the start: the first character's
  EXPECT_EQ(storage.AttributesAt(0), Bold());
  // The text is "<abXYd" here; the range takes out "abXY", and the red "-" joins the red "d" in
  // one run.
  storage.ReplaceCharacters({1, 4}, "-", Red());
  EXPECT_EQ(storage.Text(), "<-d");
  EXPECT_EQ(storage.AttributesAt(1, &run), Red());
  EXPECT_EQ(run, (TextRange16{1, 2}));
  EXPECT_EQ(storage.AttributesAt(3, &run), gfx::TextAttributes{});
  EXPECT_EQ(run, (TextRange16{3, 0}));
}

TEST(TextStorageTest, LongestEffectiveRangeFollowsOneAttributeWithinTheLimit) {
  gfx::AttributedString text;
  gfx::TextAttributes boldRed = Bold();
  boldRed.foreground = Red().foreground;
  text.Append("aaa", Bold());
  text.Append("bbb", boldRed);
  text.Append("ccc", Red());
  TextStorage storage(std::move(text));
  // Index 4 is bold and red. Following the font alone, the run reaches back over the bold "aaa"
  // and stops at "ccc", which has no font.
  EXPECT_EQ(storage.LongestEffectiveRange(4, {0, 9}, SameFont), (TextRange16{0, 6}));
  // The same run, cut at both ends by the limit.
  EXPECT_EQ(storage.LongestEffectiveRange(4, {1, 4}, SameFont), (TextRange16{1, 4}));
  EXPECT_EQ(storage.LongestEffectiveRange(7, {0, 9}, SameFont), (TextRange16{6, 3}));
  // Index 8 lies outside the limit, so the range is empty and stays at the index.
  EXPECT_EQ(storage.LongestEffectiveRange(8, {0, 5}, SameFont), (TextRange16{8, 0}));
}

TEST(TextStorageTest, ModifyingOneAttributeKeepsTheOthers) {
  TextStorage storage(gfx::AttributedString("abcdef", Bold()));
  storage.ModifyAttributes({2, 2}, [](gfx::TextAttributes& a) { a.underline = true; });
  TextRange16 run;
  // A reference into the storage, so it is read before the next change.
  const gfx::TextAttributes& middle = storage.AttributesAt(2, &run);
  EXPECT_TRUE(middle.underline);
  EXPECT_TRUE(SameFont(middle, Bold()));
  EXPECT_EQ(run, (TextRange16{2, 2}));
  // With the underline gone the three runs are equal again and become one.
  storage.ModifyAttributes({0, 6}, [](gfx::TextAttributes& a) { a.underline = false; });
  EXPECT_EQ(storage.AttributesAt(0, &run), Bold());
  EXPECT_EQ(run, (TextRange16{0, 6}));
}

TEST(TextStorageTest, EditsInsideBeginAndEndAreReportedOnceAtTheOutermostEnd) {
  TextStorage storage(gfx::AttributedString("abc"));
  int reports = 0;
  storage.SetEditedHandler([&] { ++reports; });
  storage.ReplaceCharacters({0, 1}, "x");
  EXPECT_EQ(reports, 1);
  storage.BeginEditing();
  storage.BeginEditing();
  storage.SetAttributes(Red(), {0, 3});
  storage.ReplaceCharacters({3, 0}, "d");
  // Closes only the inner level, so nothing is reported yet.
  storage.EndEditing();
  EXPECT_EQ(reports, 1);
  storage.EndEditing();
  EXPECT_EQ(reports, 2);
  // A pair with no change between reports nothing.
  storage.BeginEditing();
  storage.EndEditing();
  EXPECT_EQ(reports, 2);
}

TEST(TextStorageTest, CharacterChangesReportTheReplacedRangeAndNewLengthInUtf16Units) {
  TextStorage storage(gfx::AttributedString("h\xC3\xA9llo"));  // 5 units, 6 bytes
  std::vector<std::pair<TextRange16, size_t>> changes;
  storage.SetCharactersChangedHandler([&](TextRange16 replaced, size_t newLength) {
    changes.push_back({replaced, newLength});
  });
  storage.ReplaceCharacters({1, 1}, "ee\xF0\x9F\x98\x80");  // a surrogate pair counts two
  // The text is now "hee" and the emoji, then "llo", 8 units; from 3 on, 5 are left.
  storage.ReplaceCharacters({3, 20}, "");                   // clipped to the text
  storage.SetAttributes(Red(), {0, 2});                     // attributes only: not told
  storage.SetAttributedString(gfx::AttributedString("xyz"));
  EXPECT_EQ(changes,
            (std::vector<std::pair<TextRange16, size_t>>{{{1, 1}, 4}, {{3, 5}, 0}, {{0, 3}, 3}}));
}

TEST(TextStorageTest, ParagraphRangeWidensToWholeParagraphsWithTheirBreaks) {
  // Paragraphs: "ab\n" [0,3), "cd\r\n" [3,7), "e\xE2\x80\xA9" (U+2029) [7,9), "fg" [9,11).
  TextStorage storage(
      gfx::AttributedString("ab\ncd\r\ne\xE2\x80\xA9"
                            "fg"));
  struct Case {
    TextRange16 in, out;
  } cases[] = {
      {{1, 0}, {0, 3}}, {{2, 1}, {0, 3}}, {{3, 0}, {3, 4}},  {{1, 3}, {0, 7}},
      {{7, 2}, {7, 2}}, {{8, 1}, {7, 2}}, {{10, 0}, {9, 2}}, {{11, 0}, {9, 2}},
  };
  // An empty range at 3 belongs to the paragraph that starts there, not to the one that ends
  // there, while {2, 1} covers just a break and stays in that break's paragraph. Position 11, the
  // end of the text, answers the last paragraph.
  for (const Case& c : cases)
    EXPECT_EQ(storage.ParagraphRange(c.in), c.out) << c.in.location << "+" << c.in.length;
  EXPECT_EQ(TextStorage().ParagraphRange({0, 0}), (TextRange16{0, 0}));
}

}  // namespace
}  // namespace appkit
