/*
 * Draws on a small image through a canvas and reads single pixels back to check colours, clipping,
 * transforms, gradients and images. Each test gets a fresh transparent image and a canvas with
 * default state from the fixture. Probe points lie clear of shape edges, or the comparison allows
 * a tolerance, so that antialiasing and rounding do not decide the result. Pixels are sampled at
 * their centres, so pixel 5 stands for coordinate 5.5.
 */
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/image.h"

namespace gfx {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Rgba8 kClear{};

class CanvasTest : public ::testing::Test {
 protected:
  // Declared before the canvas so that it is built first and destroyed last, as the canvas needs
  // it for its whole life.
  Image image_ = Image::Create(40, 40);
  Canvas canvas_{image_};
  Rgba8 At(int x, int y) { return image_.PixelAt(x, y); }
};

TEST_F(CanvasTest, FillUsesFillColourTimesContextAlpha) {
  canvas_.SetFillColor(kRed);
  canvas_.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(At(5, 5), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(At(10, 5), kClear);  // the right edge is outside

  canvas_.SetAlpha(0.5);
  canvas_.SetFillColor(kBlue.WithAlpha(0.5));
  canvas_.FillRect(Rect(20, 0, 10, 10));
  // Colour alpha and context alpha multiply: 0.5 * 0.5 * 255 = 63.75.
  EXPECT_NEAR(At(25, 5).a, 64, 1);

  // The context alpha is still 0.5 here, yet the pixels must be cleared fully.
  canvas_.ClearRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(At(2, 2), kClear);
  EXPECT_EQ(At(7, 7).r, 255);
}

TEST_F(CanvasTest, SaveRestoreKeepsColoursAlphaTransformAndClip) {
  canvas_.SetFillColor(kRed);
  canvas_.Save();
  canvas_.SetFillColor(kBlue);
  canvas_.SetAlpha(0.1);
  canvas_.Translate(20, 20);
  // Lies at pixels 20 to 25 because of the translation; if it survived the Restore, the probe at
  // 39, 39 would stay empty.
  canvas_.ClipToRect(Rect(0, 0, 5, 5));
  canvas_.Restore();
  EXPECT_EQ(canvas_.Alpha(), 1.0);
  EXPECT_TRUE(canvas_.GetTransform().IsIdentity());
  canvas_.FillRect(Rect(0, 0, 40, 40));
  EXPECT_EQ(At(39, 39), (Rgba8{255, 0, 0, 255}));  // no clip left, red fill back

  canvas_.Restore();  // unbalanced: ignored
  EXPECT_TRUE(canvas_.GetTransform().IsIdentity());
}

TEST_F(CanvasTest, ConcatenatingTheInverseUndoesTheCurrentTransform) {
  canvas_.Translate(3, 7);
  canvas_.Scale(2, -1);
  canvas_.Rotate(0.3);
  AffineTransform current = canvas_.GetTransform();
  // The translation came first, so the later scale and rotation turn around the point 3, 7 and
  // leave the origin there.
  EXPECT_NEAR(current.Apply({0, 0}).x, 3, 1e-12);
  AffineTransform inverse;
  ASSERT_TRUE(current.Invert(&inverse));
  canvas_.ConcatTransform(inverse);
  AffineTransform back = canvas_.GetTransform();
  for (double v : {back.a - 1, back.b, back.c, back.d - 1, back.tx, back.ty})
    EXPECT_NEAR(v, 0, 1e-12);

  AffineTransform singular = AffineTransform::Scaling(0, 1);
  EXPECT_FALSE(singular.Invert(&inverse));
}

TEST_F(CanvasTest, SingularScaleOrTransformIsRefusedAndDrawingGoesOn) {
  canvas_.Scale(1, 0);
  // The linear part is all zeros, so the determinant is 0 whatever the translation.
  canvas_.ConcatTransform(AffineTransform{0, 0, 0, 0, 5, 5});
  // Here the linear part is the identity and has an inverse; only the test for a finite
  // translation refuses it.
  canvas_.ConcatTransform(AffineTransform{1, 0, 0, 1, NAN, 0});
  EXPECT_TRUE(canvas_.GetTransform().IsIdentity());
  canvas_.SetFillColor(kRed);
  // Cairo ignores drawing once its context is in an error state, so a filled pixel shows that none
  // of the three calls reached it.
  canvas_.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(At(5, 5), (Rgba8{255, 0, 0, 255}));
}

TEST_F(CanvasTest, AntialiasOffLeavesNoPartialPixels) {
  canvas_.SetFillColor(kRed);
  // The half-pixel offset and the curve cut through pixels; the loops to 22 cover the whole shape,
  // which ends at 20.5.
  canvas_.FillEllipseInRect(Rect(0.5, 0.5, 20, 20));
  bool partial = false;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 22; ++x)
      partial |= At(x, y).a != 0 && At(x, y).a != 255;
  EXPECT_TRUE(partial);

  Image sharp = Image::Create(40, 40);
  Canvas c(sharp);
  c.SetAntialias(false);
  c.SetFillColor(kRed);
  c.FillEllipseInRect(Rect(0.5, 0.5, 20, 20));
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 22; ++x)
      ASSERT_TRUE(sharp.PixelAt(x, y).a == 0 || sharp.PixelAt(x, y).a == 255) << x << "," << y;
  EXPECT_EQ(sharp.PixelAt(10, 10).a, 255);
  // Its centre is 9 away from 10.5 on both axes, a distance of 12.7 against a radius of 10.
  EXPECT_EQ(sharp.PixelAt(1, 1).a, 0);  // outside the ellipse, inside its rectangle
}

TEST_F(CanvasTest, DashedStrokeLeavesGaps) {
  canvas_.SetAntialias(false);
  canvas_.SetStrokeColor(kBlue);
  canvas_.SetLineWidth(2);
  // From x = 0 the line is on for 0 to 4, off for 4 to 8 and on again for 8 to 12, which the
  // probes at 1, 5 and 9 hit in turn. A width of 2 around y = 10 covers rows 9 and 10.
  canvas_.SetLineDash(0, {4, 4});
  canvas_.BeginPath();
  canvas_.MoveTo({0, 10});
  canvas_.LineTo({40, 10});
  canvas_.StrokePath();
  EXPECT_EQ(At(1, 10).b, 255);
  EXPECT_EQ(At(5, 10), kClear);
  EXPECT_EQ(At(9, 10).b, 255);
}

TEST_F(CanvasTest, ArcPathFillsAPie) {
  canvas_.SetFillColor(kRed);
  canvas_.BeginPath();
  // Starting at the centre makes the arc add the first radius as a line; ClosePath adds the
  // second.
  canvas_.MoveTo({20, 20});
  canvas_.AddArc({20, 20}, 15, 0, M_PI / 2, /*clockwise=*/true);  // the lower right quarter
  canvas_.ClosePath();
  canvas_.FillPath();
  EXPECT_EQ(At(26, 26).r, 255);
  EXPECT_EQ(At(14, 26), kClear);
  EXPECT_EQ(At(26, 14), kClear);
}

TEST_F(CanvasTest, ClipShapesLimitDrawing) {
  canvas_.SetFillColor(kRed);
  canvas_.Save();
  canvas_.ClipToRoundedRect(Rect(0, 0, 20, 20), 6);
  canvas_.FillRect(Rect(0, 0, 40, 40));
  canvas_.Restore();
  // The corner circle is centred at 6, 6 with radius 6; even the pixel's nearest point, 1, 1, is
  // 7.07 away.
  EXPECT_EQ(At(0, 0), kClear);  // outside the rounded corner
  EXPECT_EQ(At(10, 10).a, 255);
  EXPECT_EQ(At(25, 10), kClear);

  canvas_.Save();
  // Keeps the half of the square where x is greater than y.
  canvas_.ClipToPolygon({{20, 20}, {40, 20}, {40, 40}});
  canvas_.SetFillColor(kBlue);
  canvas_.FillRect(Rect(0, 0, 40, 40));
  canvas_.Restore();
  EXPECT_EQ(At(38, 22).b, 255);
  EXPECT_EQ(At(22, 38), kClear);  // the other half of the square

  canvas_.Save();
  // Restore has brought red back, so a clip that let anything through would show at 30, 2, which
  // no earlier fill reached.
  canvas_.ClipToPolygon({{0, 0}, {5, 5}});  // degenerate: clips everything
  canvas_.FillRect(Rect(0, 0, 40, 40));
  canvas_.Restore();
  EXPECT_EQ(At(30, 2), kClear);
}

TEST_F(CanvasTest, LinearGradientInterpolatesAndExtendsOnlyWhenAsked) {
  Gradient g{{{0, kRed}, {1, kBlue}}};
  canvas_.Save();
  canvas_.ClipToRect(Rect(0, 0, 40, 10));
  canvas_.DrawLinearGradient(g, {10, 0}, {30, 0}, /*extend=*/false);
  canvas_.Restore();
  EXPECT_EQ(At(5, 5), kClear);
  // The centre 11.5 lies 0.075 of the way from 10 to 30, leaving red at about 236.
  EXPECT_GT(At(11, 5).r, 230);
  // At 20.5 the position is 0.525, giving red near 121 and blue near 134.
  EXPECT_NEAR(At(20, 5).r, 128, 8);
  EXPECT_NEAR(At(20, 5).b, 128, 8);
  EXPECT_EQ(At(35, 5), kClear);

  canvas_.Save();
  canvas_.ClipToRect(Rect(0, 20, 40, 10));
  canvas_.DrawLinearGradient(g, {10, 0}, {30, 0}, /*extend=*/true);
  canvas_.Restore();
  EXPECT_EQ(At(2, 25), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(At(38, 25), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(At(20, 15), kClear);  // outside the clip

  // With one stop and padding, its colour covers the whole canvas.
  Gradient single{{{0.5, kBlue}}};
  canvas_.DrawLinearGradient(single, {0, 0}, {40, 0}, true);
  EXPECT_EQ(At(0, 15), (Rgba8{0, 0, 255, 255}));
}

TEST_F(CanvasTest, RadialGradientRunsFromCentreOutwards) {
  Gradient g{{{0, kRed}, {1, kBlue}}};
  canvas_.DrawRadialGradient(g, {20, 20}, 0, {20, 20}, 20, /*extend=*/false);
  EXPECT_GT(At(20, 20).r, 240);
  // The pixel centre is 18.5 from the middle, 0.925 of the radius, so blue is near 236.
  EXPECT_GT(At(20, 1).b, 230);
  EXPECT_EQ(At(1, 1), kClear);  // beyond the outer circle
}

TEST_F(CanvasTest, ImagePatternRepeatsThroughItsMatrix) {
  // Two rows of two pixels, 8 bytes a row: red, blue, then blue, red.
  const uint8_t checker[] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255};
  Image tile = Image::FromPixels(checker, 2, 2, 8, Image::PixelFormat::kRgba8);
  canvas_.SetAntialias(false);
  canvas_.BeginPath();
  canvas_.AddRect(Rect(0, 0, 40, 20));
  // Each tile pixel becomes a 5 by 5 block. The probes map to tile pixel centres, for example 12.5
  // / 5 = 2.5, which repeats as 0.5, so smoothing between tile pixels has no effect.
  canvas_.FillPathWithImage(tile, AffineTransform::Scaling(5, 5));
  EXPECT_EQ(At(2, 2).r, 255);   // tile pixel (0,0) covers 0..5
  EXPECT_EQ(At(7, 2).b, 255);   // tile pixel (1,0)
  EXPECT_EQ(At(12, 2).r, 255);  // repeated
  EXPECT_EQ(At(12, 7).b, 255);
  EXPECT_EQ(At(5, 30), kClear);  // outside the path
}

TEST_F(CanvasTest, DrawImageTakesASourcePartAndOpacity) {
  const uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
  Image src = Image::FromPixels(px, 2, 1, 8, Image::PixelFormat::kRgba8);
  // Stretches the blue pixel tenfold; sampling the full image would mix red in along the left
  // edge.
  canvas_.DrawImage(src, Rect(0, 0, 10, 10), Rect(1, 0, 1, 1), 1.0);
  EXPECT_EQ(At(0, 0), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(At(9, 9), (Rgba8{0, 0, 255, 255}));  // no red bleeding in at the edge
  canvas_.DrawImage(src, Rect(20, 0, 20, 10), Rect(), 0.5);
  // The alpha is 0.5 * 255 = 127.5, while the red next to it reads 255 because pixels are returned
  // with straight alpha.
  EXPECT_NEAR(At(22, 5).a, 128, 1);
  EXPECT_EQ(At(22, 5).r, 255);
  EXPECT_EQ(At(38, 5).b, 255);
}

}  // namespace
}  // namespace gfx
