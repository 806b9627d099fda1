/*
 * Checks character and paragraph formatting on a text storage, typing attributes and an undo
 * manager, with no view involved. Each test loads plain text, changes it through the setters and
 * reads it back through the getters or straight from the storage. Undo and redo replay the calls
 * the setters registered, so a test's later expectations depend on the order of its earlier calls.
 * Text without a font reads as the 12 point system font.
 */
#include "gui/edit/edit_formatting.h"

#include <gtest/gtest.h>

namespace {

using Range = appkit::TextRange16;

class EditFormattingTest : public ::testing::Test {
 protected:
  // Writes to the storage directly, so loading text neither counts in `changes_` nor leaves
  // anything to undo.
  void SetText(const char* text) { storage_.SetAttributedString(gfx::AttributedString(text)); }

  appkit::TextStorage storage_;
  gfx::TextAttributes typing_;
  appkit::UndoManager undo_;
  int changes_ = 0;
  // Declared last because it holds pointers to the three objects above and its callback writes
  // `changes_`; members are built in this order and destroyed in reverse.
  LEditFormatting format_{&storage_, &typing_, &undo_, gfx::Font::SystemFont(12),
                          [this] { ++changes_; }};
};

TEST_F(EditFormattingTest, BoldOverAPartlyBoldRangeMakesAllBoldAndUndoAllPlain) {
  SetText("0123456789");
  format_.setBold(true, {0, 5});
  // Leaves the next setBold as the one action that can be undone.
  undo_.RemoveAllActions();
  EXPECT_FALSE(format_.getBoldForRange({0, 10}));  // half bold
  format_.setBold(true, {0, 10});
  EXPECT_TRUE(format_.getBoldForRange({0, 10}));
  // The half-bold range read as not bold, so the undo is setBold(false) over all ten units and
  // units 0 to 4 lose their bold too.
  ASSERT_TRUE(undo_.Undo());
  EXPECT_FALSE(format_.getBoldForRange({0, 1}));
  EXPECT_FALSE(format_.getBoldForRange({5, 5}));
  ASSERT_TRUE(undo_.Redo());
  EXPECT_TRUE(format_.getBoldForRange({0, 10}));
  // Italic keeps the bold trait of each run.
  format_.setItalic(true, {2, 3});
  EXPECT_TRUE(format_.getItalicForRange({2, 3}));
  EXPECT_TRUE(format_.getBoldForRange({0, 10}));
}

TEST_F(EditFormattingTest, RangesPastTheTextChangeNothingAndRegisterNoUndo) {
  SetText("0123456789");
  // Starts inside the ten units but ends at 11, so a check of the start alone would let it
  // through.
  const Range past{5, 6};
  format_.setBold(true, past);
  format_.setUnderline(true, past);
  format_.setStrikeOut(true, past);
  format_.setFontSize(30, past);
  format_.setFont("DejaVu Serif", past);
  format_.setFontColor(gfx::Color{1, 0, 0, 1}, past);
  format_.setBackColor(gfx::Color{1, 0, 0, 1}, past);
  format_.setFirstLineHeadIndent(10, past);
  format_.setParagraphSpaceBefore(10, past);
  format_.setParagraphSpaceAfter(10, past);
  format_.setAlignmentX(1, past);
  EXPECT_FALSE(undo_.CanUndo());
  EXPECT_EQ(changes_, 0);
  // Still one run with default attributes: nothing was split or set.
  EXPECT_EQ(storage_.AttributedString().Runs().size(), 1u);
  EXPECT_EQ(storage_.AttributesAt(0), gfx::TextAttributes{});
  EXPECT_FALSE(format_.getBoldForRange(past));
  EXPECT_EQ(format_.getParagraphSpaceAfter(past), 0);
  // 0 and not -1, which stands for a paragraph inside the text that has no style.
  EXPECT_EQ(format_.getAlignmentX(past), 0);
}

TEST_F(EditFormattingTest, AnEmptyRangeWorksOnTheTypingAttributes) {
  SetText("abc");
  EXPECT_FALSE(format_.getBoldForRange({1, 0}));  // no typing font yet
  format_.setBold(true, {1, 0});
  format_.setFontSize(20, {1, 0});
  format_.setUnderline(true, {1, 0});
  EXPECT_TRUE(format_.getBoldForRange({1, 0}));
  EXPECT_EQ(format_.getFontSizeForRange({1, 0}), 20);
  EXPECT_TRUE(format_.getUnderlineForRange({1, 0}));
  std::string family;
  // Read at 0 although set at 1: with length 0 the location plays no part. The family comes from
  // the base font that setBold converted.
  EXPECT_TRUE(format_.getFontForRange({0, 0}, &family));
  EXPECT_EQ(family, gfx::kSystemFontFamily);
  EXPECT_FALSE(undo_.CanUndo());
  EXPECT_EQ(storage_.AttributesAt(0), gfx::TextAttributes{});
}

TEST_F(EditFormattingTest, MixedFamiliesRegisterNoUndoAndMissingFamiliesKeepTheFont) {
  SetText("abcdef");
  format_.setFont("DejaVu Serif", {0, 3});
  std::string family;
  EXPECT_TRUE(format_.getFontForRange({0, 3}, &family));
  EXPECT_EQ(family, "DejaVu Serif");
  // Units 3 to 5 have no font and count as the base family, so the range is mixed and the earlier
  // result is cleared.
  EXPECT_FALSE(format_.getFontForRange({0, 6}, &family));
  EXPECT_EQ(family, "");
  undo_.RemoveAllActions();
  // A mixed range has no single old family to go back to, so the font changes but no undo is
  // registered.
  format_.setFont("DejaVu Sans Mono", {0, 6});
  EXPECT_FALSE(undo_.CanUndo());
  EXPECT_TRUE(format_.getFontForRange({0, 6}, &family));
  EXPECT_EQ(family, "DejaVu Sans Mono");
  format_.setFont("No Such Family Anywhere", {0, 6});
  EXPECT_TRUE(format_.getFontForRange({0, 6}, &family));
  EXPECT_EQ(family, "DejaVu Sans Mono");
  // Size changes undo to the size before.
  format_.setFontSize(18, {1, 2});
  EXPECT_EQ(format_.getFontSizeForRange({1, 2}), 18);
  ASSERT_TRUE(undo_.Undo());
  // The family changes kept the base font's 12 points.
  EXPECT_EQ(format_.getFontSizeForRange({1, 2}), 12);
}

TEST_F(EditFormattingTest, ColoursReportAChangeOnlyWhenTheyDiffer) {
  SetText("abcdef");
  const gfx::Color red{1, 0, 0, 1};
  format_.setFontColor(std::nullopt, {0, 6});  // black, as it already reads
  EXPECT_EQ(changes_, 0);
  format_.setFontColor(red, {2, 2});
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(format_.getFontColorForRange({2, 1}), red);
  // The font colour is written to the underline colour as well.
  EXPECT_EQ(storage_.AttributesAt(2).underlineColor, red);
  format_.setBackColor(red, {0, 1});
  EXPECT_EQ(format_.getBackColorForRange({0, 1}), red);
  ASSERT_TRUE(undo_.Undo());
  EXPECT_EQ(format_.getBackColorForRange({0, 1}), std::nullopt);
  // Each setter call is its own undo step, last one first; this one reaches the font colour.
  ASSERT_TRUE(undo_.Undo());
  EXPECT_EQ(format_.getFontColorForRange({2, 1}), (gfx::Color{0, 0, 0, 1}));
}

TEST_F(EditFormattingTest, UnderlineAndStrikeOutHoldOnlyOverTheWholeRange) {
  SetText("abcdef");
  format_.setUnderline(true, {1, 3});
  format_.setStrikeOut(true, {0, 2});
  // Unit 0 is struck out, unit 1 has both, units 2 and 3 are underlined, 4 and 5 are plain. So {1,
  // 4} fails for underline because of unit 4.
  struct Case {
    Range range;
    bool underline, strike;
  } cases[] = {{{1, 3}, true, false},  {{1, 2}, true, false}, {{0, 4}, false, false},
               {{1, 4}, false, false}, {{0, 2}, false, true}, {{1, 1}, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(format_.getUnderlineForRange(c.range), c.underline) << c.range.location;
    EXPECT_EQ(format_.getStrikeOutForRange(c.range), c.strike) << c.range.location;
  }
  EXPECT_TRUE(format_.isSelectionSameCharProperties({2, 2}));
  EXPECT_FALSE(format_.isSelectionSameCharProperties({1, 2}));
  EXPECT_TRUE(format_.isSelectionSameCharProperties({4, 2}));
}

TEST_F(EditFormattingTest, AlignmentCoversWholeParagraphsAndReadsMinusOneWithoutStyle) {
  // The paragraphs take units 0 to 10, 11 to 22 and 23 to 27, line breaks included.
  SetText("first line\nsecond line\nthird");
  EXPECT_EQ(format_.getAlignmentX({3, 2}), -1);
  format_.setAlignmentX(1, {15, 2});  // inside "second line"
  EXPECT_EQ(format_.getAlignmentX({11, 0}), 1);
  EXPECT_EQ(format_.getAlignmentX({22, 1}), 1);  // its line break
  EXPECT_EQ(format_.getAlignmentX({0, 1}), -1);
  EXPECT_EQ(format_.getAlignmentX({23, 1}), -1);
  // Paragraph setters widen a caret to its paragraph, so length 0 changes the storage here, unlike
  // with the character setters.
  format_.setAlignmentX(2, {15, 0});
  EXPECT_EQ(format_.getAlignmentX({11, 3}), 2);
  ASSERT_TRUE(undo_.Undo());
  EXPECT_EQ(format_.getAlignmentX({11, 3}), 1);
  ASSERT_TRUE(undo_.Undo());
  EXPECT_EQ(format_.getAlignmentX({11, 3}), 0);  // -1 undoes to left
}

TEST_F(EditFormattingTest, SpacingOverParagraphsGivesThemTheFirstParagraphsStyle) {
  SetText("one\ntwo\nthree");
  format_.setFirstLineHeadIndent(4, {0, 1});
  format_.setFirstLineHeadIndent(8, {4, 1});
  format_.setFirstLineHeadIndent(12, {8, 1});
  // Runs from the first paragraph into the third. All three get the first one's style with the new
  // spacing, so the indents 8 and 12 become 4.
  format_.setParagraphSpaceAfter(6, {1, 9});
  for (size_t at : {0u, 5u, 10u}) {
    EXPECT_EQ(format_.getFirstLineHeadIndent({at, 1}), 4) << at;
    EXPECT_EQ(format_.getParagraphSpaceAfter({at, 1}), 6) << at;
    EXPECT_EQ(format_.getParagraphSpaceBefore({at, 1}), 0) << at;
  }
  // Puts back only the spacing value; the indents that were levelled to 4 stay.
  ASSERT_TRUE(undo_.Undo());
  EXPECT_EQ(format_.getParagraphSpaceAfter({10, 1}), 0);
  EXPECT_EQ(format_.getFirstLineHeadIndent({10, 1}), 4);
}

}  // namespace
