// Painting of VideoTimeline: background, band, ticks and labels, markers, the position and its
// handle. Sizes are device pixels; the description is for the horizontal axis, the vertical one
// exchanges x and y.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gui/drawn/drawn_frames.h"
#include "gui/images/resource_image.h"
#include "gui/paint/paint_context.h"
#include "gui/timeline/video_timeline.h"
#include "gui/window/mac_window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"

namespace {

constexpr int kHandleImageId = 383;
constexpr int kLabelGap = 10;
constexpr int kMinorTickMinimumStep = 6;
constexpr double kLabelFontScale = 1.1;
// A character height of 16 gives 0.529 * 16 = 8.46, so 8 flag lines. The shade starts at 0.443 on
// the bottom line and stays below 0.443 + 0.369, because the last line index is one short of the
// count.
constexpr double kFlagLinesPerCharHeight = 0.529;
constexpr double kFlagWidthCharWidths = 1.375;
constexpr double kFlagBottomShade = 0.443;
constexpr double kFlagShadeRise = 0.369;
// Segments are stroked in batches of this many.
constexpr size_t kSegmentsPerStroke = 1000;

// One-pixel lines of one colour (dashed 3 on, 2 off when asked), stroked without anti-aliasing
// through pixel centres, in batches. Coordinates are along and across the axis.
class SegmentStroke {
 public:
  SegmentStroke(gfx::Canvas* canvas, const LGuiColorAlpha& colour, bool vertical, bool dashed)
      : canvas_(canvas), colour_(colour), vertical_(vertical), dashed_(dashed) {}
  // What is still queued is painted here, so an object's scope decides what it is drawn over or
  // under.
  ~SegmentStroke() { Flush(); }
  SegmentStroke(const SegmentStroke&) = delete;
  SegmentStroke& operator=(const SegmentStroke&) = delete;

  // A line along the cross direction at `along`, from `from` to `to` (exclusive).
  void Across(int along, int from, int to) { Add(along + 0.5, from, along + 0.5, to); }
  // A line in the axis direction at `across`, from `from` to `to` (exclusive).
  void Along(int across, int from, int to) { Add(from, across + 0.5, to, across + 0.5); }

 private:
  // The half added by the callers puts a one-pixel line on the centre of its pixel: column 150 is
  // stroked at 150.5 and covers just 150 to 151. For a vertical axis the two coordinates of both
  // ends are exchanged here, so the callers need no second form.
  void Add(double a0, double c0, double a1, double c1) {
    segments_.push_back(vertical_ ? Segment{{c0, a0}, {c1, a1}} : Segment{{a0, c0}, {a1, c1}});
    if (segments_.size() == kSegmentsPerStroke)
      Flush();
  }
  void Flush() {
    if (segments_.empty())
      return;
    // The dash, width and anti-aliasing set below would otherwise carry over to later drawing on
    // the same canvas.
    canvas_->Save();
    canvas_->SetAntialias(false);
    canvas_->SetStrokeColor(colour_.ToColor());
    canvas_->SetLineWidth(1);
    canvas_->SetLineDash(0, dashed_ ? std::vector<double>{3, 2} : std::vector<double>{});
    canvas_->BeginPath();
    for (const Segment& s : segments_) {
      canvas_->MoveTo(s.from);
      canvas_->LineTo(s.to);
    }
    canvas_->StrokePath();
    canvas_->Restore();
    // Emptying the list keeps the destructor from stroking the same batch twice.
    segments_.clear();
  }

  struct Segment {
    gfx::Point from, to;
  };
  gfx::Canvas* canvas_;
  LGuiColorAlpha colour_;
  bool vertical_;
  bool dashed_;
  std::vector<Segment> segments_;
};

// Takes the high byte of each 16-bit channel, scales and rounds it: 0xFFFF with 0.443 gives 255 *
// 0.443 = 112.97, so 113. The clamp holds the result within a byte for factors outside 0 to 1.
LGuiColorAlpha Shaded(const LRGBColor& colour, double factor) {
  auto channel = [factor](uint16_t c) {
    return static_cast<uint8_t>(std::clamp(std::lround((c >> 8) * factor), 0L, 255L));
  };
  return LGuiColorAlpha::FromBytes(channel(colour.red), channel(colour.green),
                                   channel(colour.blue));
}

// The static pointer owns the image, so the raw pointer stays valid between paints. A null result
// is kept as well and the load is not tried again; the caller then draws a block.
const gfx::Image* HandleImage() {
  static const std::shared_ptr<const gfx::Image> image = LoadResourceImageId(kHandleImageId);
  return image.get();
}

}  // namespace

void VideoTimeline::Paint(LPaintContext& context) {
  if (!context.cg)
    return;
  // The background and its frame.
  context.FillRect(0, 0, width, height, backgroundColour);
  context.FrameRect(0, 0, width, height, frameColour);
  // The band over the lower part, inset on the left.
  const int inset = static_cast<int>(std::lround(GetCharWidth() / 8.0));
  const int bandTop = BandTop();
  if (vertical) {
    FillRectGradient(context, bandTopColour, bandBottomColour, false, bandTop, inset,
                     width - bandTop, height - inset);
  } else {
    FillRectGradient(context, bandTopColour, bandBottomColour, true, inset, bandTop, width - inset,
                     height - bandTop);
  }
  int64_t major = 0, minor = 0;
  GetTickIntervals(&major, &minor);
  // PaintTicks divides by the minor interval, takes remainders by the major one and steps by the
  // minor one, so a zero interval must stop here. The background and the band are already painted
  // by then.
  if (pixels <= 0 || viewSpan <= 0 || viewEnd <= viewStart || major < 1 || minor < 1)
    return;
  const double unitsPerPixel = static_cast<double>(viewSpan) / pixels;
  if (std::fabs(unitsPerPixel) <= kEpsilon)
    return;
  PaintTicks(context, major, minor);
  PaintMarkersAndPosition(context);
}

void VideoTimeline::PaintTicks(LPaintContext& context, int64_t major, int64_t minor) {
  const double unitsPerPixel = static_cast<double>(viewSpan) / pixels;
  // Pixels between minor ticks: a span of 150000 on 600 pixels is 250 units per pixel, so ticks
  // every 1000 units are 4 pixels apart and are dropped.
  const int64_t minorStep = std::llround(minor / unitsPerPixel);
  const int bandTop = BandTop();
  const int extent = vertical ? height : width;

  context.font.font = gfx::Font::SystemFont(gfx::kLabelFontSize * kLabelFontScale * backingScale);
  context.textColour = tickColour;
  if (labelWidth == 0 || labelHeight == 0) {
    LShortString widest;
    GetTimeText(std::max(length, viewEnd), widest);
    float w = 0, h = 0;
    context.MeasureText(&w, &h, widest, LDrawTextFormat{}, LBoundingBox2T<float>{});
    labelWidth = static_cast<int>(std::ceil(w));
    labelHeight = static_cast<int>(std::ceil(h));
  }
  auto label = [&](int64_t t, int x, int y, int skip) {
    LShortString text;
    GetTimeText(t, text);
    const char* shown = text.text + std::min<size_t>(skip, text.Length());
    context.DrawTextInRect(shown, x, y, labelWidth + 1, labelHeight, 0, 0, 1, 0);
  };

  SegmentStroke ticks(context.cg, tickColour, vertical, false);
  bool firstLabel = true;
  int previousLabelEnd = 0;
  // Rounds the start up to a multiple of the minor interval: 1050 with 100 gives 1149 / 100 * 100
  // = 1100.
  const int64_t first = viewStart <= 0 ? 0 : (viewStart + minor - 1) / minor * minor;
  for (int64_t t = first; t <= viewEnd; t += minor) {
    const int offset = GetPixelOffset(t);
    const int along = vertical ? extent - 1 - offset : offset;
    if (t % major == 0) {
      ticks.Across(along, bandTop - majorTickLength, bandTop);
      ticks.Across(along, bandTop, bandTop + majorTickLength);
      if (vertical)
        continue;
      // The inner maximum keeps the upper bound from falling below 0 when a label is wider than
      // the control, which std::clamp does not allow.
      const int x = std::clamp(offset - labelWidth / 2, 0, std::max(0, width - labelWidth));
      // The first label needs its own flag, since at x = 0 it would fail the gap test against an
      // end of 0.
      if (firstLabel || x >= previousLabelEnd + kLabelGap) {
        label(t, x, 0, 0);
        firstLabel = false;
        previousLabelEnd = x + labelWidth;
      }
    } else if (minorStep >= kMinorTickMinimumStep) {
      ticks.Across(along, bandTop - minorTickLength, bandTop);
      ticks.Across(along, bandTop, bandTop + minorTickLength);
    }
  }
  if (vertical) {
    // Only the ends are labelled; short ranges leave out the leading "0:0" or "0:".
    const int skip = viewEnd < 60000 ? 4 : viewEnd < 3600000 ? 2 : 0;
    label(viewStart, 0, height - labelHeight, skip);
    label(viewEnd, 0, 0, skip);
  }
}

void VideoTimeline::PaintMarkersAndPosition(LPaintContext& context) {
  const int across = vertical ? width : height;
  const double charHeight = GetWindow() ? GetWindow()->charHeightPixels : 16.0;
  const int flagLines = static_cast<int>(std::lround(kFlagLinesPerCharHeight * charHeight));
  const int flagWidth = static_cast<int>(std::lround(kFlagWidthCharWidths * GetCharWidth()));
  for (const TimelineMarker& marker : markers) {
    const int along = PositionToPixel(marker.position);
    {
      SegmentStroke line(context.cg, Shaded(marker.colour, 1.0), vertical, true);
      line.Across(along, 0, across);
    }
    for (int i = 0; i < flagLines; ++i) {
      // Lines narrow upwards: with 11 pixels and 8 lines the widths go from 11 at the bottom to 11
      // - 77 / 8 = 2 at the top.
      const int w = flagWidth - i * flagWidth / flagLines;
      // Each line has its own shade and a stroke holds one colour, hence an object per line.
      SegmentStroke step(context.cg,
                         Shaded(marker.colour, kFlagBottomShade + i * kFlagShadeRise / flagLines),
                         vertical, false);
      step.Along(across - 1 - i, along - w / 2, along - w / 2 + w);
    }
  }
  const int at = PositionToPixel(position);
  {
    SegmentStroke line(context.cg, positionColour, vertical, false);
    line.Across(at, 0, across);
  }
  // Returning here leaves handleRect as it was.
  if (!showHandle || vertical)
    return;
  const int w = kHandleWidth * HandleScale();
  const int h = kHandleHeight * HandleScale();
  // Left, top, right and bottom, the last two exclusive: a position at pixel 160 with a width of
  // 11 spans 155 to 166.
  handleRect[0] = at - w / 2;
  handleRect[1] = height - h;
  handleRect[2] = handleRect[0] + w;
  handleRect[3] = height;
  const gfx::Rect rect(handleRect[0], handleRect[1], w, h);
  if (const gfx::Image* image = HandleImage()) {
    context.cg->DrawImage(*image, rect, gfx::Rect(0, 0, image->Width(), image->Height()), 1.0);
  } else {
    // Without the picture the handle is a block in the position's colour.
    context.FillRect(handleRect[0], handleRect[1], w, h, positionColour);
  }
}
