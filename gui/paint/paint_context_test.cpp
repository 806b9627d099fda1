/*
 * Exercises the paint context by drawing into small in-memory images and reading single pixels
 * back, so the checks depend on what reached the picture and not on calls made. A shared fixture
 * ties an image, a canvas over it and a context together, while the text placement and buffer
 * tests build their own. The tests cover text measuring, placement and trimming, gradient fills,
 * image parts and drawing into a bound buffer. Colour checks are exact where a fill is flat and
 * use thresholds where a gradient blends, and text positions get a small tolerance.
 */
#include "gui/paint/paint_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "gui/paint/fill_brush.h"
#include "gui/paint/text_manager.h"
#include "image/buffer/image_buffer.h"
#include "image/pixels/pixel_access.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"

namespace {

const LGuiColorAlpha kRed = LGuiColorAlpha::FromBytes(255, 0, 0);
const LGuiColorAlpha kBlue = LGuiColorAlpha::FromBytes(0, 0, 255);
// A value-initialised pixel, all zero including alpha, which is how an untouched pixel reads.
constexpr gfx::Rgba8 kClear{};

// A paint context over a 40 x 40 transparent picture.
class PaintContextTest : public ::testing::Test {
 protected:
  // The context gets a plain pointer to the canvas, so the canvas has to live as long as the
  // context draws.
  PaintContextTest() {
    context_.cg = &canvas_;
    context_.rect = gfx::Rect(0, 0, 40, 40);
  }
  gfx::Rgba8 At(int x, int y) const { return image_.PixelAt(x, y); }
  // Looks at alpha alone, so ink of whatever colour counts, even black.
  bool AllClear() const {
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (At(x, y).a != 0)
          return false;
      }
    }
    return true;
  }

  // The order of these members matters: the canvas is constructed from the image, and both are
  // destroyed after the context that draws through them.
  gfx::Image image_ = gfx::Image::Create(40, 40);
  gfx::Canvas canvas_{image_};
  LPaintContext context_;
};

TEST_F(PaintContextTest, EmptyTextDrawsNothingAndMeasuresZero) {
  // Starting at 5 shows that the zeros are written by the call and were not there before.
  float w = 5, h = 5;
  context_.MeasureText(&w, &h, "", LDrawTextFormat{}, LBoundingBox2T<float>{0, 0, 40, 40});
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, h);
  context_.MeasureText(&w, &h, nullptr, LDrawTextFormat{}, LBoundingBox2T<float>{});
  EXPECT_EQ(0, w);
  context_.DrawText("", 0, 0, 0, 0, false, 0, 0, 40, 40);
  context_.DrawText(nullptr, 0, 0, 0, 0, false, 0, 0, 40, 40);
  context_.DrawText("Wide", 0, 0, 0, 0, false, 0, 0, 0, 40);  // no width
  EXPECT_TRUE(AllClear());
  // The same call with real text and a real box does leave ink, so the clear picture above is due
  // to the empty input and not to a canvas that takes no drawing.
  context_.DrawText("W", 0, 0, 0, 0, false, 0, 0, 40, 40);
  EXPECT_FALSE(AllClear());
}

TEST_F(PaintContextTest, BoxWithoutAreaMeasuresAgainstAnUnboundedContainer) {
  const char* text = "a line of text that wraps in a narrow box";
  float unboundedW = 0, unboundedH = 0;
  // Sides of 1e9 stand in for no bounds, giving the one-line size that the boxes below must
  // reproduce.
  context_.MeasureText(&unboundedW, &unboundedH, text, LDrawTextFormat{},
                       LBoundingBox2T<float>{0, 0, 1e9f, 1e9f});
  float narrowW = 0, narrowH = 0;
  context_.MeasureText(&narrowW, &narrowH, text, LDrawTextFormat{},
                       LBoundingBox2T<float>{0, 0, 60, 500});
  ASSERT_GT(narrowH, unboundedH);  // the narrow box wraps
  // The three boxes lack area in different ways: all zero, a right edge of 5 left of the left edge
  // 10 (width -5), and equal top and bottom of 10 (height 0 though 60 wide).
  for (const LBoundingBox2T<float>& box :
       {LBoundingBox2T<float>{0, 0, 0, 0}, LBoundingBox2T<float>{10, 10, 5, 50},
        LBoundingBox2T<float>{0, 10, 60, 10}}) {
    float w = 0, h = 0;
    context_.MeasureText(&w, &h, text, LDrawTextFormat{}, box);
    EXPECT_FLOAT_EQ(unboundedW, w);
    EXPECT_FLOAT_EQ(unboundedH, h);
  }
}

TEST_F(PaintContextTest, TextMeasuredOnAWorkerThreadEqualsTheMainThreads) {
  const LDrawTextFormat format{1, 1, 0, 0, 0, true, 0};
  const LBoundingBox2T<float> box{0, 0, 80, 200};
  float w = 0, h = 0;
  context_.MeasureText(&w, &h, "Measured on two threads", format, box);
  float workerW = 0, workerH = 0;
  // The worker builds its own context. It writes the results by reference, so they may be read
  // only after the join.
  std::thread worker([&] {
    LPaintContext context;
    context.MeasureText(&workerW, &workerH, "Measured on two threads", format, box);
  });
  worker.join();
  EXPECT_GT(w, 0);
  EXPECT_EQ(w, workerW);
  EXPECT_EQ(h, workerH);
}

// The first and last columns holding ink, or {-1, -1} for a clear picture.
std::pair<int, int> InkColumns(const gfx::Image& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.Width(); ++x) {
    for (int y = 0; y < image.Height(); ++y) {
      // One inked pixel is enough for a column, so the rest of it is skipped.
      if (image.PixelAt(x, y).a != 0) {
        if (first < 0)
          first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

TEST(PaintContextTextTest, UnwrappedTextSitsLeftCentredOrRightInItsBox) {
  struct Case {
    int horizontal;
    int trimming;
  };
  // Clipped single lines (no wrap, no trimming) and truncated ones (ellipsis) place alike.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{1, kTrimEllipsis}}) {
    SCOPED_TRACE(testing::Message() << "horizontal " << c.horizontal << " trimming " << c.trimming);
    gfx::Image image = gfx::Image::Create(200, 30);
    gfx::Canvas canvas(image);
    LPaintContext context;
    context.cg = &canvas;
    context.rect = gfx::Rect(0, 0, 200, 30);
    context.DrawTextInRect("HHHH", 0, 0, 200, 30, c.horizontal, 1, 1, c.trimming);
    const auto [first, last] = InkColumns(image);
    ASSERT_GE(first, 0);
    // If the ink spans 40 columns, 160 are spare, and the first inked column is expected near 0,
    // 80 or 160 for left, centred and right. The tolerance of 3 leaves room for the blank margins
    // beside glyphs and for rounding.
    const int spare = 200 - (last - first + 1);
    const int expectedFirst = c.horizontal == 0 ? 0 : c.horizontal == 1 ? spare / 2 : spare;
    EXPECT_NEAR(expectedFirst, first, 3);
  }
}

TEST(TextManagerTest, TrimTextCutsBetweenCharactersToFitTheContainer) {
  struct Case {
    const char* text;
    int mode;
    double widthInW;  // container width in widths of "W"
    const char* expected;
  };
  LPaintContext context;
  // Container widths are given in widths of this letter in the context's own font, so the cases do
  // not depend on which font that is.
  gfx::TextLayout w("W", *context.font.font);
  const double unit = w.Measure().width;
  // The ellipsis takes the place of characters that would fit: at 5.5 widths five letters fit, the
  // last three give way to the dots, and "WW..." is left. Word mode cuts after the last space that
  // fits, so "WW " keeps its space.
  const Case cases[] = {
      {"WWWWWWWW", kTrimEllipsis, 1.5, "..."},  // overflows after fewer than 3 characters
      {"WWWWWWWW", kTrimEllipsis, 5.5, "WW..."},
      {"WWWWWWWW", kTrimCharacter, 3.5, "WWW"},
      {"WW WWWWWW", kTrimWord, 5.5, "WW "},
      {"WWWWWWWW", kTrimWord, 3.5, ""},  // one word that does not fit
      {"WWW", kTrimEllipsis, 5, "WWW"},  // fits: unchanged
      {"WWWWWWWW", kTrimNone, 1, "WWWWWWWW"},
  };
  for (const Case& c : cases) {
    // Trimming replaces the text the manager holds, so each case starts with a new one.
    LCocoaTextManagerImpl manager(&context);
    manager.setText(c.text);
    manager.setBoundingRect(LBoundingBox2T<float>{0, 0, float(c.widthInW * unit), 100});
    manager.trimText(c.mode);
    EXPECT_EQ(c.expected, manager.text()) << c.text << " mode " << c.mode << " " << c.widthInW;
  }
  // Two-byte characters are cut whole.
  LCocoaTextManagerImpl manager(&context);
  // Six characters of two bytes each, 12 bytes in all. A cut inside a character would leave an odd
  // byte count.
  manager.setText("\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89");
  manager.setBoundingRect(LBoundingBox2T<float>{0, 0, float(2.5 * unit), 100});
  manager.trimText(kTrimCharacter);
  EXPECT_FALSE(manager.text().empty());
  EXPECT_EQ(0u, manager.text().size() % 2);
}

LFillBrush Gradient(LFillBrushKind kind, std::initializer_list<LGuiColorAlpha> stops) {
  LFillBrush brush;
  brush.kind = kind;
  int i = 0;
  for (const LGuiColorAlpha& stop : stops) {
    brush.stops[i] = stop;
    // Spreads the stops evenly, so three land at 0, 0.5 and 1. A single stop goes to 0, since the
    // division would otherwise be by zero.
    brush.positions[i] = stops.size() > 1 ? float(i) / (stops.size() - 1) : 0.0f;
    ++i;
  }
  brush.stopCount = stops.size();
  return brush;
}

TEST_F(PaintContextTest, GradientStopsAreBoundedAndAGradientWithoutStopsDrawsNothing) {
  LFillBrush one = Gradient(LFillBrushKind::kLinear, {kRed});
  one.start = {0, 0};
  one.end = {40, 0};
  context_.FillShape(one, gfx::Rect(0, 0, 40, 10));
  for (int x : {0, 20, 39})
    EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), At(x, 5)) << x;

  // A count above 20 uses the 20 stops there are: the last colour is stop 19's.
  LFillBrush many = Gradient(LFillBrushKind::kLinear, {});
  // Positions run from 0 to 19/19 = 1, and only the last stop is blue, so blue at the end shows
  // that stop 19 was used.
  for (int i = 0; i < kGradientStopCount; ++i) {
    many.stops[i] = i == kGradientStopCount - 1 ? kBlue : kRed;
    many.positions[i] = i / 19.0f;
  }
  many.stopCount = 25;
  LGradientFunction function;
  ASSERT_TRUE(function.Build(many));
  float c[4];
  function.Evaluate(1.0f, c);
  EXPECT_EQ(1.0f, c[2]);
  // 0.5 lies between stops 9 and 10 (9/19 and 10/19), both red, so red is full there.
  function.Evaluate(0.5f, c);
  EXPECT_EQ(1.0f, c[0]);

  LFillBrush none = Gradient(LFillBrushKind::kLinear, {});
  none.end = {40, 0};
  context_.FillShape(none, gfx::Rect(0, 10, 40, 10));
  EXPECT_EQ(kClear, At(20, 15));
}

TEST_F(PaintContextTest, RadialBrushWithoutRadiusDrawsNothingAndDrawingGoesOn) {
  LFillBrush radial = Gradient(LFillBrushKind::kRadial, {kRed, kBlue});
  radial.start = {20, 20};
  radial.radiusX = 0;
  radial.radiusY = 10;
  context_.FillEllipse(radial, gfx::Rect(0, 0, 40, 40));
  context_.FillShape(radial, gfx::Rect(0, 0, 40, 40));
  EXPECT_TRUE(AllClear());
  // A plain fill afterwards shows that the skipped gradients left no clip or other state behind
  // that blocks drawing.
  context_.FillRect(0, 0, 10, 10, kBlue);
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), At(5, 5));

  // The first point checked at the side is about 19 of 20 pixels out and the one above about 9 of
  // 10, so both lie close to the red edge although their distances in pixels differ.
  radial.radiusX = 20;
  radial.radiusY = 10;  // an ellipse half as high as wide
  context_.FillShape(radial, gfx::Rect(0, 0, 40, 40));
  EXPECT_GT(At(20, 20).b, 200);  // the centre has the last colour
  EXPECT_GT(At(1, 20).r, 200);   // the edge along x the first
  EXPECT_GT(At(20, 11).r, 150);  // 9 pixels up is near the edge of the flattened circle
}

TEST_F(PaintContextTest, DrawImageOfAWholeBufferDoesNotCropAndAPartIsCut) {
  LImageBuffer buffer;
  ResizeImageBuffer(&buffer, 4, 4, kImageFormatBgra32);
  ASSERT_TRUE(buffer.IsValid());
  const PixelWriteFunction write = GetPixelWriteFunction(kImageFormatBgra32);
  uint8_t* plane = buffer.GetWritablePlane();
  for (int y = 0; y < 4; ++y) {
    // The two left columns are opaque red and the two right ones opaque blue, so a shifted or
    // stretched copy shows up as a wrong colour.
    for (int x = 0; x < 4; ++x)
      write(plane + y * buffer.GetFormat().rowStride + x * 4, x < 2 ? 0xFFFF0000 : 0xFF0000FF);
  }
  context_.DrawImage(buffer, 10, 10, 4, 4, 0, 0);
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), At(10, 10));
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), At(13, 13));
  EXPECT_EQ(kClear, At(14, 10));
  // The right half alone, drawn at its own size.
  context_.DrawImage(buffer, 20, 20, 2, 4, 2, 0);
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), At(20, 20));
  EXPECT_EQ(kClear, At(22, 20));
  // A part reaching past the buffer draws what lies inside it, 1:1 and not stretched.
  context_.DrawImage(buffer, 30, 30, 4, 4, 2, 2);
  // From (2, 2) only 2 x 2 pixels remain in the buffer, so columns and rows 30 and 31 are painted
  // and 32 stays clear.
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), At(31, 31));
  EXPECT_EQ(kClear, At(32, 31));
  EXPECT_EQ(kClear, At(31, 32));
  // The pictures drawn so are opaque: alpha bytes left at 0 do not make them transparent.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      write(plane + y * buffer.GetFormat().rowStride + x * 4, 0x0000FF00);
  }
  context_.DrawImage(buffer, 0, 30, 4, 4, 0, 0);
  EXPECT_EQ((gfx::Rgba8{0, 255, 0, 255}), At(1, 31));
}

TEST(PaintContextBufferTest, DrawingIntoABoundBufferWritesItsPixelsBack) {
  LImageBuffer buffer;
  ResizeImageBuffer(&buffer, 8, 6, kImageFormatRgb24);
  ASSERT_TRUE(buffer.IsValid());
  // 8 pixels of 3 bytes make 24 bytes a row, with no padding.
  EXPECT_EQ(24u, buffer.GetFormat().rowStride);
  buffer.Clear();
  {
    LPaintContext context;
    context.BindImage(&buffer);
    int w = 0, h = 0;
    // No view is set, so this size comes from the area, which binding must have set to the
    // buffer's 8 x 6.
    context.GetPixelSize(&w, &h);
    EXPECT_EQ(8, w);
    EXPECT_EQ(6, h);
    context.FillRect(0, 0, 4, 6, LGuiColorAlpha::FromBytes(10, 200, 30));
    // The buffer is read only after this call, since that is when drawing made through a copy
    // reaches it.
    context.ReleaseImage();
  }
  const PixelReadFunction read = GetPixelReadFunction(kImageFormatRgb24);
  // Bytes 10, 200 and 30 are 0A, C8 and 1E in hex. The format stores no alpha, so it is forced to
  // FF before comparing.
  EXPECT_EQ(0xFF0AC81Eu, read(buffer.GetPlane()) | 0xFF000000u);
  // Pixel 5 of the first row, at byte 15, lies right of the 4-pixel fill and keeps the zero from
  // Clear.
  EXPECT_EQ(0u, read(buffer.GetPlane() + 5 * 3) & 0xFFFFFF);
}

}  // namespace
