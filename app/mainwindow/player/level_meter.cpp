/*
 * Turns sound levels in dB into coloured bars, one per channel, by cutting pieces from a strip
 * painted in advance. Rebuild fills a table of bar lengths through PixelPosition and paints the
 * strip through ColumnColour; Draw then looks up each channel's length and copies that much of the
 * strip. Draw runs Rebuild first when the flag is set, so the table and strip exist before they
 * are read. SetLevels stores new levels and marks the part of the control that can differ, or all
 * of it when the channel count changes.
 */
#include "app/mainwindow/player/level_meter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui/paint/paint_context.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/view.h"
#include "platform/graphics/canvas.h"

namespace {

// Lies below the scale's minimum of -48, so it gives a bar of length 0.
constexpr signed char kSilence = -127;
constexpr signed char kNoLevel = -128;  // shown as "--dB"

// The strip's colour stops: dark green at the start, yellow-green half way to the threshold,
// orange at the threshold; red beyond it.
struct Rgb {
  int r, g, b;
};
constexpr Rgb kLow{7, 103, 0};
constexpr Rgb kMiddle{234, 255, 0};
constexpr Rgb kHigh{240, 120, 0};
constexpr gfx::Rgba8 kOverThreshold{255, 20, 37, 255};
constexpr gfx::Rgba8 kThresholdMark{0, 0, 0, 255};

// `from` plus `fraction` of the way to `to`, each channel truncated.
gfx::Rgba8 Blend(const Rgb& from, const Rgb& to, double fraction) {
  auto channel = [fraction](int a, int b) {
    // ColumnColour keeps the fraction within 0 to 1, so the result fits a byte: half way from 255
    // to 120 is 187.5, kept as 187.
    return static_cast<uint8_t>(static_cast<int>(a + fraction * double(b - a)));
  };
  return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), 255};
}

int ClampedDifference(int a, int b) {
  return std::clamp(a - b, -127, 127);
}

signed char Loudest(const LDBDisplayHorizontal::Levels& levels) {
  // For an empty range max_element returns the end pointer, which must not be read.
  if (levels.count == 0)
    return kSilence;
  return *std::max_element(levels.levels, levels.levels + levels.count);
}

signed char Quietest(const LDBDisplayHorizontal::Levels& levels) {
  if (levels.count == 0)
    return kSilence;
  return *std::min_element(levels.levels, levels.levels + levels.count);
}

bool SameLevels(const LDBDisplayHorizontal::Levels& a, const LDBDisplayHorizontal::Levels& b) {
  // The counts are compared first, so that std::equal reads only entries that both sides hold.
  return a.count == b.count && std::equal(a.levels, a.levels + a.count, b.levels);
}

}  // namespace

LDBDisplayHorizontal::LDBDisplayHorizontal() {
  // A first report of one silent channel equals this state and redraws nothing.
  levels_.count = 1;
  levels_.levels[0] = kSilence;
}

void LDBDisplayHorizontal::SetThreshold(signed char threshold) {
  threshold_ = threshold;
}

int LDBDisplayHorizontal::PixelPosition(int level, int barWidth) const {
  const int range = maximum_ - minimum_;
  if (range == 0)
    return 0;
  // Levels under the minimum count as the minimum. On the scale -48 to 0 with 480 pixels, -6 dB
  // gives 42 * 480 / 48 = 420.
  const int above = std::max(level - minimum_, 0);
  if (above > range)
    return barWidth;
  return above * barWidth / range;
}

gfx::Rgba8 LDBDisplayHorizontal::ColumnColour(int column, int barWidth) const {
  const int t = PixelPosition(threshold_, barWidth);
  if (column > t)
    return kOverThreshold;
  // The t < 2 case also keeps `half` below from being 0, since both blends divide by it.
  if (column == t || t < 2)
    return kThresholdMark;
  int scaled = column;
  // Here t is barWidth, so no column is marked or red. With a threshold of 12, column 479 of 480
  // becomes 48 * 479 / 60 = 383.
  if (threshold_ > maximum_) {
    // The strip's colours span the scale up to the threshold, which lies beyond the bar's end.
    scaled =
        ClampedDifference(maximum_, minimum_) * column / ClampedDifference(threshold_, minimum_);
  }
  const int half = t / 2;
  if (scaled > half)
    return Blend(kMiddle, kHigh, double(scaled - half) / half);
  return Blend(kLow, kMiddle, double(scaled) / half);
}

void LDBDisplayHorizontal::Rebuild() {
  const int barWidth = BarAreaWidth();
  const int range = maximum_ - minimum_;
  pixelTable_.assign(range + 1, 0);
  // The last entry is one pixel short because Draw starts bars one pixel in: a length of 480 in a
  // 480-pixel area would run past its right edge.
  for (int i = 0; i <= range; ++i)
    pixelTable_[i] = i == range ? barWidth - 1 : PixelPosition(minimum_ + i, barWidth);

  colourTable_.assign(barWidth, LRGBColor{});
  strip_ = gfx::Image::Create(barWidth, height);
  gfx::Canvas canvas(strip_);
  for (int c = 0; c < barWidth; ++c) {
    const gfx::Rgba8 colour = ColumnColour(c, barWidth);
    colourTable_[c] =
        LRGBColor{static_cast<uint16_t>(colour.r << 8), static_cast<uint16_t>(colour.g << 8),
                  static_cast<uint16_t>(colour.b << 8)};
    canvas.SetFillColor(gfx::Color::FromRgba8(colour.r, colour.g, colour.b));
    canvas.FillRect(gfx::Rect(c, 0, 1, height));
  }
  rebuild = false;
}

void LDBDisplayHorizontal::Draw(LPaintContext& context) {
  const int barWidth = BarAreaWidth();
  // Returning here leaves `rebuild` set, so the strip is still made once there is room for it.
  if (barWidth <= 0 || height <= 0 || !context.cg)
    return;
  if (rebuild)
    Rebuild();
  context.ClearRect(context.rect.X(), context.rect.Y(), context.rect.Width(),
                    context.rect.Height());

  appkit::View* view = DrawingView();
  const bool enabled = !view || LMacWindow::IsViewEnabled(view);
  context.FillRect(
      leftInset_, topInset_, barWidth, height,
      enabled ? LGuiColorAlpha::FromBytes(0, 0, 0) : LGuiColorAlpha::FromBytes(128, 128, 128));
  const int n = levels_.count;
  if (!enabled || n == 0)
    return;

  // One row stays free above and below the bars. With 20 rows and two channels, 17 remain after
  // the gap: two bars of 8 and one spare row, left black after the first bar.
  const int gaps = n < 3 ? n - 1 : 0;
  const int barHeight = (height - gaps - 2) / n;
  const int spare = (height - gaps - 2) % n;
  int y = topInset_ + 1;
  for (int i = 0; i < n; ++i) {
    // Both clamps keep the index inside the table: a level of 5 reads the last entry, and -128
    // reads the first.
    const int level = std::min<int>(levels_.levels[i], maximum_);
    const int length = pixelTable_[std::max(level - minimum_, 0)];
    if (length > 0 && barHeight > 0) {
      // Source and target have the same size, so the strip is cropped, not scaled, and each colour
      // stays at its place on the scale.
      context.cg->DrawImage(strip_, gfx::Rect(leftInset_ + 1, y, length, barHeight),
                            gfx::Rect(0, 0, length, barHeight), 1.0);
    }
    y += barHeight + (n < 3 ? 1 : 0) + (i < spare ? 1 : 0);
  }
}

void LDBDisplayHorizontal::SetLevels(const Levels& levels) {
  if (SameLevels(levels, levels_))
    return;
  // Both ends are worked out before levels_ is overwritten: a bar that shrinks must have its old
  // end repainted too.
  const int barWidth = BarAreaWidth();
  const int lo = std::min(PixelPosition(Quietest(levels_), barWidth),
                          PixelPosition(Quietest(levels), barWidth));
  const int hi =
      std::max(PixelPosition(Loudest(levels_), barWidth), PixelPosition(Loudest(levels), barWidth));
  levels_ = levels;
  // Another channel count changes the bars' heights and rows, so the whole control is redrawn.
  if (levels_.count != shownChannels_) {
    shownChannels_ = levels_.count;
    Redraw();
    return;
  }
  // Left, top, right, bottom. Bars are drawn one pixel in, so the right edge is one further: ends
  // at 120 and 360 give 120 to 361.
  const int span[4] = {std::min(lo, hi), 0, std::max(lo, hi) + 1, height};
  InvalidateRect(span);
}

void LDBDisplayHorizontal::UpdateToolTip(int32_t /*x*/, int32_t y) {
  appkit::View* view = DrawingView();
  if (!view)
    return;
  // A y equal to the height still counts as inside.
  if (y < 0 || y > height) {
    view->SetToolTip(std::string());
    return;
  }
  signed char level = kSilence;
  if (levels_.count == 1)
    level = levels_.levels[0];
  else if (levels_.count > 1)
    level = std::max(levels_.levels[0], levels_.levels[1]);
  char text[32];
  if (level == kNoLevel)
    std::snprintf(text, sizeof text, "--dB");
  else
    std::snprintf(text, sizeof text, "%ddB", level);
  view->SetToolTip(std::string("Current level: ") + text);
}
