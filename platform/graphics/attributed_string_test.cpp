#include "platform/graphics/attributed_string.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"

namespace gfx {
namespace {

const Color kRedText{1, 0, 0, 1};

TEST(AttributedStringTest, EffectiveRangesOfThreeRuns) {
  // "plain" + "bold" + "red", then the middle run's attributes given to its neighbour as well:
  // equal neighbours become one run.
  AttributedString text("plain");
  TextAttributes bold;
  bold.font = Font::BoldSystemFont(13);
  text.Append("bold", bold);
  TextAttributes red;
  red.foreground = kRedText;
  text.Append("red", red);

  struct Case {
    size_t index;
    TextRange range;
  };
  const Case cases[] = {{0, {0, 5}}, {4, {0, 5}},  {5, {5, 4}},   {8, {5, 4}},
                        {9, {9, 3}}, {11, {9, 3}}, {12, {12, 0}}, {99, {12, 0}}};
  for (const Case& c : cases) {
    TextRange range;
    text.AttributesAt(c.index, &range);
    EXPECT_EQ(c.range, range) << c.index;
  }
  EXPECT_TRUE(text.AttributesAt(6).font.has_value());
  EXPECT_EQ(kRedText, text.AttributesAt(9).foreground);
  EXPECT_EQ(TextAttributes(), text.AttributesAt(12));

  // Underlining across the run boundary splits the outer runs; setting the first run's
  // attributes to the middle one's joins them.
  text.ModifyAttributes(TextRange{3, 8}, [](TextAttributes& a) { a.underline = true; });
  TextRange range;
  EXPECT_FALSE(text.AttributesAt(2, &range).underline);
  EXPECT_EQ((TextRange{0, 3}), range);
  EXPECT_TRUE(text.AttributesAt(3, &range).underline);
  EXPECT_EQ((TextRange{3, 2}), range);
  EXPECT_TRUE(text.AttributesAt(10, &range).underline);
  EXPECT_EQ((TextRange{9, 2}), range);
  EXPECT_FALSE(text.AttributesAt(11, &range).underline);
  TextAttributes underlinedBold = bold;
  underlinedBold.underline = true;
  text.SetAttributes(underlinedBold, TextRange{0, 5});
  text.AttributesAt(0, &range);
  EXPECT_EQ((TextRange{0, 9}), range);
}

// The horizontal extent of the characters from byte `first` up to byte `end`.
void Extent(const TextLayout& layout, size_t first, size_t end, int* x0, int* x1) {
  *x0 = 1 << 20;
  *x1 = 0;
  for (const TextLayout::CharacterBox& box : layout.CharacterBoxes()) {
    if (box.byteIndex >= first && box.byteIndex < end) {
      *x0 = std::min(*x0, static_cast<int>(box.rect.MinX()) + 1);
      *x1 = std::max(*x1, static_cast<int>(box.rect.MaxX()) - 1);
    }
  }
}

TEST(AttributedStringTest, UnderlinedAndColouredRunsAreDrawnAsSuch) {
  AttributedString text("MMMM");
  TextAttributes underlined;
  underlined.underline = true;
  text.Append("MMMM", underlined);
  TextAttributes red;
  red.foreground = kRedText;
  text.Append("MMMM", red);

  const TextLayout layout(text, Font::SystemFont(20));
  Image image = Image::Create(300, 40);
  {
    Canvas canvas(image);
    canvas.SetFillColor(Color{1, 1, 1, 1});
    canvas.FillRect(Rect(0, 0, 300, 40));
    canvas.DrawText(layout, Point{0, 0}, Color{0, 0, 0, 1});
  }
  int plain0, plain1, under0, under1, red0, red1;
  Extent(layout, 0, 4, &plain0, &plain1);
  Extent(layout, 4, 8, &under0, &under1);
  Extent(layout, 8, 12, &red0, &red1);

  // A row below the baseline that is dark all along the underlined run and nowhere along the
  // plain run.
  bool underlineRow = false;
  const int baseline = static_cast<int>(layout.Baseline());
  for (int y = baseline + 1; y < 40 && !underlineRow; ++y) {
    bool under = true, plain = false;
    for (int x = under0; x <= under1; ++x)
      under = under && image.PixelAt(x, y).r < 128;
    for (int x = plain0; x <= plain1; ++x)
      plain = plain || image.PixelAt(x, y).r < 128;
    underlineRow = under && !plain;
  }
  EXPECT_TRUE(underlineRow);

  // Red glyph pixels only in the red run; black ones only outside it.
  int redInRun = 0, redOutside = 0, blackInRun = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 300; ++x) {
      const Rgba8 p = image.PixelAt(x, y);
      const bool isRed = p.r > 200 && p.g < 60 && p.b < 60;
      const bool isBlack = p.r < 60 && p.g < 60 && p.b < 60;
      const bool inRun = x >= red0 - 1 && x <= red1 + 1;
      redInRun += isRed && inRun;
      redOutside += isRed && !inRun;
      blackInRun += isBlack && inRun;
    }
  }
  EXPECT_GT(redInRun, 0);
  EXPECT_EQ(0, redOutside);
  EXPECT_EQ(0, blackInRun);
}

}  // namespace
}  // namespace gfx
