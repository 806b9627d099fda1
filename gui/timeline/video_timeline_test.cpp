/*
 * Checks VideoTimeline through its public fields and handlers, in two settings. The first tests
 * build a timeline without a window, call an operation for each table row and compare the range,
 * the pixels, the notices or the painted picture. The later ones attach it to a control in a
 * recording window and drive it with pointer calls, where hovering is timed by a virtual clock. A
 * listener turns notices into lines of text, so that their order is checked together with their
 * kind. Tips go to a recording service installed for the length of a fixture test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/messages/bubble_tips.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/timeline/video_timeline.h"
#include "gui/views/mouse_capture.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text/text_view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/paint_picture_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::PaintPicture;
using tarvel::test::RecordingWindow;

constexpr int kTimelineId = 40;

// What the timeline told its owner, one line per notice.
struct TimelineLog : TimelineListener {
  void OnViewRangeChanged(int) override { events.push_back("range"); }
  void OnPositionSet(int) override { events.push_back("set"); }
  void OnUserPositionChange(int) override { events.push_back("user"); }
  void OnPositionDragStart(int) override { events.push_back("drag start"); }
  void OnPositionDragEnd(int) override { events.push_back("drag end"); }
  void OnForwardedEvent(int32_t x, int32_t y) override {
    events.push_back("forwarded " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMarkerMoved(TimelineMarker* m, int64_t old) override {
    events.push_back(std::string("moved ") + m->name.text + " from " + std::to_string(old));
  }
  void OnMarkerDragStart(TimelineMarker* m) override {
    events.push_back(std::string("marker start ") + m->name.text);
  }
  void OnMarkerDragEnd(TimelineMarker* m) override {
    events.push_back(std::string("marker end ") + m->name.text);
  }
  std::vector<std::string> events;
};

// An unattached timeline of `w` x `h` pixels showing [start, end] of the length.
void Shape(VideoTimeline& t, int w, int h, int64_t length, int64_t start, int64_t end) {
  t.width = w;
  t.height = h;
  // The pixel extent follows from the size, 500 for a width of 501, so the fields must be set
  // before this call.
  t.OnSizeChanged();
  t.length = length;
  // SetSelection returns false when the range does not change, so a range that is already in place
  // is accepted too. A failed ASSERT here leaves only this helper; the test itself goes on.
  ASSERT_TRUE(t.SetSelection(start, end) || (t.viewStart == start && t.viewEnd == end));
}

// The scroll policy picks the edge on which a position from outside lands: with minimum scroll the
// nearer one, otherwise the opposite one. At 9500 the left edge would need 9500 to 10500, so the
// range is pinned to 9000 to 10000 and the pixel is (9500 - 9000) / 2 = 250.
TEST(VideoTimelineTest, SetPositionScrollsToAnEdgeByTheScrollPolicy) {
  struct Case {
    const char* name;
    bool minimumScroll;
    int64_t start, end, position;
    int64_t expectStart, expectEnd, expectPosition;
    int expectPixel;
  };
  // Length 10000 on 501 pixels (pixels = 500), a visible span of 1000.
  const Case cases[] = {
      {"beyond, minimum scroll: right edge", true, 1000, 2000, 5000, 4000, 5000, 5000, 500},
      {"beyond, no minimum scroll: left edge", false, 1000, 2000, 5000, 5000, 6000, 5000, 0},
      {"beyond near the end: pinned to the length", false, 1000, 2000, 9500, 9000, 10000, 9500,
       250},
      {"before, minimum scroll: left edge", true, 3000, 4000, 2500, 2500, 3500, 2500, 0},
      {"before, no minimum scroll: right edge", false, 3000, 4000, 2500, 1500, 2500, 2500, 500},
      {"before the start of the length", false, 3000, 4000, 500, 0, 1000, 500, 250},
      {"inside: the range stays", true, 1000, 2000, 1500, 1000, 2000, 1500, 250},
      {"clamped below", true, 1000, 2000, -7, 0, 1000, 0, 0},
      {"clamped above", true, 1000, 2000, 99999, 9000, 10000, 10000, 500},
  };
  for (const Case& c : cases) {
    VideoTimeline t;
    Shape(t, 501, 30, 10000, c.start, c.end);
    TimelineLog log;
    t.listener = &log;
    t.minimumScroll = c.minimumScroll;
    t.SetPosition(c.position, true, true);
    EXPECT_EQ(c.expectStart, t.viewStart) << c.name;
    EXPECT_EQ(c.expectEnd, t.viewEnd) << c.name;
    EXPECT_EQ(1000, t.viewSpan) << c.name;
    EXPECT_EQ(c.expectPosition, t.position) << c.name;
    EXPECT_EQ(c.expectPixel, t.PositionToPixel(t.position)) << c.name;
    // The span stays at 1000, so comparing the starts is enough. A position change within the view
    // is not reported: the case ending at 1500 expects an empty log.
    const bool moved = c.expectStart != c.start;
    EXPECT_EQ(moved ? std::vector<std::string>{"set"} : std::vector<std::string>{}, log.events)
        << c.name;

    // Without scrolling the range never moves.
    VideoTimeline still;
    // The position is still limited to the length here: -7 becomes 0 while the view stays at 1000
    // to 2000.
    Shape(still, 501, 30, 10000, c.start, c.end);
    still.SetPosition(c.position, false, true);
    EXPECT_EQ(c.start, still.viewStart) << c.name;
    EXPECT_EQ(c.expectPosition, still.position) << c.name;
  }
}

// The minimum span of 9 explains two rows: 9995 is moved back to 10000 - 9 = 9991, and 4003 is
// moved on to 4000 + 9 = 4009.
TEST(VideoTimelineTest, SetSelectionOrdersAndLimitsTheRange) {
  struct Case {
    int64_t a, b;
    int64_t start, end, span;
  };
  const Case cases[] = {
      {2000, 1000, 1000, 2000, 1000},  // ordered
      {-50, 500, 0, 500, 500},         // start limited to 0
      {9995, 20000, 9991, 10000, 9},   // start at most length - minimumSpan
      {4000, 4003, 4000, 4009, 9},     // at least the minimum span
      {0, 10000, 0, 10000, 10000},
  };
  for (const Case& c : cases) {
    VideoTimeline t;
    t.length = 10000;
    EXPECT_TRUE(t.SetSelection(c.a, c.b)) << c.a << ".." << c.b;
    EXPECT_EQ(c.start, t.viewStart) << c.a << ".." << c.b;
    EXPECT_EQ(c.end, t.viewEnd) << c.a << ".." << c.b;
    EXPECT_EQ(c.span, t.viewSpan) << c.a << ".." << c.b;
    // The range is compared after ordering and limiting, so 2000 and 1000 count as the 1000 to
    // 2000 already set.
    EXPECT_FALSE(t.SetSelection(c.a, c.b)) << "the same range again changes nothing";
  }
}

// A delta of 120 moves by one whole span, so 12 gives 1000 * 12 / 120 = 100. Beyond an end the
// range is moved back, not cut: 8500 + 1000 would end at 10500, so it becomes 9000 to 10000.
TEST(VideoTimelineTest, WheelScrollKeepsTheSpanAndPinsAtEitherEnd) {
  struct Case {
    int64_t start, end;
    int32_t delta;
    int64_t expectStart, expectEnd;
  };
  const Case cases[] = {
      {1000, 2000, 12, 1100, 2100},    // a tenth of the span per 12
      {1000, 2000, -240, 0, 1000},     // past the start: pinned to 0
      {8500, 9500, 120, 9000, 10000},  // past the end: pinned to the length
      {9000, 10000, 8, 9000, 10000},   // at the end already
  };
  for (const Case& c : cases) {
    VideoTimeline t;
    Shape(t, 501, 30, 10000, c.start, c.end);
    TimelineLog log;
    t.listener = &log;
    t.OnHScroll(10, 10, c.delta);
    EXPECT_EQ(c.expectStart, t.viewStart) << c.start << " by " << c.delta;
    EXPECT_EQ(c.expectEnd, t.viewEnd) << c.start << " by " << c.delta;
    EXPECT_EQ(1000, t.viewSpan);
    // The notice comes even in the last row, where the range does not move.
    EXPECT_EQ(std::vector<std::string>{"range"}, log.events);
  }
  // A wheel event outside the control does not scroll; the further pointer operation is passed
  // through to the owner.
  VideoTimeline t;
  Shape(t, 501, 30, 10000, 1000, 2000);
  TimelineLog log;
  t.listener = &log;
  t.OnHScroll(600, 10, 120);
  EXPECT_EQ(1000, t.viewStart);
  t.OnPointerEvent(3, 4);
  EXPECT_EQ(std::vector<std::string>{"forwarded 3,4"}, log.events);
}

// The value under the pixel keeps its share of the view: pixel 250 of 500 is 5000, the new span is
// 10000 / 2 = 5000, and half of it on each side gives 2500 to 7500. One wheel line divides the
// span by 1.3, and 10000 / 1.3 = 7692.3.
TEST(VideoTimelineTest, ZoomKeepsThePointUnderThePointerAndStopsAtTheMinimumSpan) {
  struct Case {
    const char* name;
    int width;
    int64_t start, end;
    double factor;  // 0: a wheel of `delta` instead
    int32_t delta, pixel;
    int64_t expectStart, expectEnd;
  };
  const Case cases[] = {
      {"in by 2 around the middle", 501, 0, 10000, 2, 0, 250, 2500, 7500},
      {"in by 2 at the left edge", 501, 0, 10000, 2, 0, 0, 0, 5000},
      {"out past both ends: the whole length", 501, 2500, 7500, 0.25, 0, 250, 0, 10000},
      {"in below the minimum: the minimum centred", 501, 4000, 4100, 1000, 0, 250, 4045, 4054},
      {"at the minimum already: unchanged", 501, 4000, 4009, 4, 0, 250, 4000, 4009},
      {"a factor of 0 or less: unchanged", 501, 0, 10000, -0.5, 0, 250, 0, 10000},
      {"one wheel line on 500 pixels: factor 1.3", 501, 0, 10000, 0, 8, 0, 0, 7692},
      {"a wheel on a control with no extent: unchanged", 1, 0, 10000, 0, 8, 0, 0, 10000},
      {"a wheel on a zero-width control: unchanged", 0, 0, 10000, 0, 800, 0, 0, 10000},
  };
  for (const Case& c : cases) {
    VideoTimeline t;
    Shape(t, c.width, 30, 10000, c.start, c.end);
    TimelineLog log;
    t.listener = &log;
    if (c.factor != 0)
      t.ZoomBy(c.factor, c.pixel);
    else
      t.OnVScroll(c.pixel, 5, c.delta);
    EXPECT_EQ(c.expectStart, t.viewStart) << c.name;
    EXPECT_EQ(c.expectEnd, t.viewEnd) << c.name;
    // Unlike horizontal scrolling, a zoom that leaves the range alone sends no notice.
    const bool changed = c.expectStart != c.start || c.expectEnd != c.end;
    EXPECT_EQ(changed ? std::vector<std::string>{"range"} : std::vector<std::string>{}, log.events)
        << c.name;
  }
}

// Halves round away from zero on both sides of the view start: 1001 is 0.5 and becomes 1, 999 is
// -0.5 and becomes -1, 997 is -1.5 and becomes -2. Positions outside the view are not limited to
// the control.
TEST(VideoTimelineTest, PixelsAndPositionsRoundToTheNearest) {
  VideoTimeline t;
  Shape(t, 501, 30, 100000, 1000, 2000);  // 2 units per pixel
  struct Case {
    int64_t position;
    int32_t pixel;
  };
  const Case cases[] = {{1000, 0},    {1001, 1}, {1003, 2}, {1998, 499}, {2000, 500},
                        {3000, 1000}, {999, -1}, {998, -1}, {997, -2}};
  for (const Case& c : cases)
    EXPECT_EQ(c.pixel, t.PositionToPixel(c.position)) << c.position;
  EXPECT_EQ(1000, t.PixelToPosition(0));
  EXPECT_EQ(1500, t.PixelToPosition(250));
  EXPECT_EQ(2000, t.PixelToPosition(500));
  // The tick offset spans the whole width.
  EXPECT_EQ(250, t.GetPixelOffset(1500));
  EXPECT_EQ(501, t.GetPixelOffset(2000));

  // A vertical axis runs upwards.
  t.vertical = true;
  t.height = 501;
  t.OnSizeChanged();
  EXPECT_EQ(499, t.PositionToPixel(1000));
  EXPECT_EQ(2000, t.PixelToPosition(0));
}

// Rows sit on both sides of a threshold: a span of 19 has intervals of 1 and 1, a span of 20 has
// 10 and 1. A rate of 30000 / 1001 still gives whole multiples of 30.
TEST(VideoTimelineTest, TickIntervalsFollowTheSpanAndTheTimeUnit) {
  struct Case {
    int unit;
    int rateNum, rateDen;
    int64_t span;
    int64_t major, minor;
  };
  const Case cases[] = {
      {0, 30, 1, 150000, 10000, 1000},
      {0, 30, 1, 19, 1, 1},
      {0, 30, 1, 20, 10, 1},
      {0, 30, 1, 1999, 100, 10},
      {0, 30, 1, 1199999, 60000, 10000},
      {0, 30, 1, 7199999, 600000, 60000},
      {0, 30, 1, 86399999, 21600000, 3600000},
      {0, 30, 1, 172799999, 43200000, 21600000},
      {0, 30, 1, 172800000, 86400000, 43200000},
      {2, 30, 1, 100, 30, 5},
      {2, 30, 1, 59, 5, 1},
      {2, 30000, 1001, 600, 300, 30},
      {2, 25, 1, 100000, 150000, 15000},
      {1, 30, 1, 1000, 0, 0},
  };
  for (const Case& c : cases) {
    VideoTimeline t;
    t.timeUnit = c.unit;
    t.frameRateNum = c.rateNum;
    t.frameRateDen = c.rateDen;
    t.viewSpan = c.span;
    // Starting at -1 shows that both outputs are written: the unit 1 row must yield 0 and 0, the
    // values at which Paint stops before the ticks.
    int64_t major = -1, minor = -1;
    t.GetTickIntervals(&major, &minor);
    EXPECT_EQ(c.major, major) << "unit " << c.unit << " span " << c.span;
    EXPECT_EQ(c.minor, minor) << "unit " << c.unit << " span " << c.span;
  }
}

// The midpoint of 100 and 106 is 103, so 102 finds the first and 103 the second. The tolerance is
// exclusive: 116 is 10 away from 106 and is found, 117 is 11 away and is not.
TEST(VideoTimelineTest, OfTwoNearMarkersTheEarlierWinsLeftOfTheirMidpoint) {
  VideoTimeline t;
  Shape(t, 501, 30, 1000, 0, 500);  // one unit per pixel; tolerance 11 pixels (no window)
  // These pointers are compared after further markers have gone in at the front, so adding a
  // marker must not move the earlier ones in memory.
  TimelineMarker* early = t.AddMarker("early", 100, {});
  TimelineMarker* late = t.AddMarker("late", 106, {});
  TimelineMarker* alone = t.AddMarker("alone", 300, {});
  struct Case {
    int32_t pixel;
    TimelineMarker* expected;
  };
  const Case cases[] = {
      {95, early},    {102, early}, {103, late},   {110, late},  {116, late},
      {117, nullptr}, {90, early},  {89, nullptr}, {305, alone}, {200, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, t.FindMarkerNear(c.pixel)) << c.pixel;
  EXPECT_EQ(alone, &t.markers.front()) << "the newest marker comes first";
}

// Runs of columns holding dark (text) pixels in rows [top, bottom): runs closer than `join`
// pixels belong to one label.
std::vector<std::pair<int, int>> InkRuns(const gfx::Image& image, int top, int bottom, int join) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < image.Width(); ++x) {
    bool ink = false;
    for (int y = top; y < bottom && !ink; ++y)
      ink = image.PixelAt(x, y).r < 100;
    if (!ink)
      continue;
    // The join bridges the spaces between characters. It has to stay below the 10 pixels kept
    // between labels, or neighbours would merge and the gap check would see nothing.
    if (!runs.empty() && x - runs.back().second <= join)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

TEST(VideoTimelineTest, PaintedLabelsKeepApartAndTheHandleStandsOnTheBottomEdge) {
  struct Case {
    int width;
    int64_t start, end, position;
    double scale;
  };
  const Case cases[] = {
      {601, 0, 150000, 40000, 1},   // labels every 10 s on 4 pixels a second: most left out
      {601, 0, 60000, 30000, 1},    // every 10 s on 10 pixels a second
      {1201, 3000, 4990, 3500, 2},  // tenths of a second at scale 2
  };
  for (const Case& c : cases) {
    VideoTimeline t;
    t.backingScale = c.scale;
    Shape(t, c.width, static_cast<int>(40 * c.scale), 200000, c.start, c.end);
    // The labels alone first: the position out of view.
    t.SetPosition(t.length, false, false);
    PaintPicture labels(t.width, t.height);
    t.Paint(labels.context);
    ASSERT_GT(t.labelHeight, 0);
    const int bandTop = t.height * 65 / 100;
    ASSERT_LT(t.labelHeight, bandTop - t.majorTickLength) << "labels sit above the ticks";
    // Row 0 is left out because the frame runs along it.
    const auto runs = InkRuns(labels.image, 1, t.labelHeight, 6);
    // With fewer than two runs the loop below would check no gap at all.
    ASSERT_GE(runs.size(), 2u) << c.width;
    for (size_t i = 1; i < runs.size(); ++i)
      EXPECT_GE(runs[i].first - runs[i - 1].second, 10) << "labels " << i - 1 << " and " << i;

    t.SetPosition(c.position, false, false);
    PaintPicture picture(t.width, t.height);
    t.Paint(picture.context);
    // The handle: 11 x 10 (times the scale), centred on the position line, on the bottom edge.
    const int at = t.PositionToPixel(t.position);
    const int s = static_cast<int>(c.scale);
    EXPECT_EQ(t.height, t.handleRect[3]);
    EXPECT_EQ(10 * s, t.handleRect[3] - t.handleRect[1]);
    EXPECT_EQ(11 * s, t.handleRect[2] - t.handleRect[0]);
    EXPECT_EQ(at - 11 * s / 2, t.handleRect[0]);
    // The position line has the same red as the handle. Two opposite corners must be red, and the
    // pixels just above and just left of the handle must not, which fixes where it was painted.
    const gfx::Rgba8 red{237, 59, 31, 255};
    EXPECT_EQ(red, picture.image.PixelAt(t.handleRect[0], t.height - 1));
    EXPECT_EQ(red, picture.image.PixelAt(t.handleRect[2] - 1, t.handleRect[1]));
    EXPECT_NE(red, picture.image.PixelAt(t.handleRect[0], t.handleRect[1] - 1));
    EXPECT_NE(red, picture.image.PixelAt(t.handleRect[0] - 1, t.height - 1));
    EXPECT_EQ(red, picture.image.PixelAt(at, 2)) << "the position line runs the whole height";
  }
}

TEST(VideoTimelineTest, MarkersPaintADashedLineAndAFlagOnTheBottomEdge) {
  VideoTimeline t(true);  // no handle
  Shape(t, 501, 40, 1000, 0, 500);
  // Between the labels of 100 and 200, clear of their text.
  t.AddMarker("cut", 150, LGuiColorAlpha::FromBytes(0, 0, 255));
  PaintPicture picture(t.width, t.height);
  t.Paint(picture.context);
  int blue = 0, gaps = 0;
  // The first 20 rows lie above the band and hold four periods of 5 pixels, so 4 * 3 = 12 are blue
  // and 4 * 2 = 8 show the background.
  for (int y = 0; y < 20; ++y) {
    const gfx::Rgba8 p = picture.image.PixelAt(150, y);
    if (p.b == 255 && p.r == 0)
      ++blue;
    else if (p.r == 255)
      ++gaps;
  }
  EXPECT_EQ(12, blue) << "3 on, 2 off";
  EXPECT_EQ(8, gaps);
  // The flag's lowest line: 11 pixels wide, the colour times 0.443.
  const gfx::Rgba8 bottom = picture.image.PixelAt(150, t.height - 1);
  // 255 * 0.443 = 112.97, rounded to 113. With a width of 11 the line runs from 150 - 5 = 145 to
  // 155.
  EXPECT_EQ(113, bottom.b);
  EXPECT_EQ(bottom, picture.image.PixelAt(145, t.height - 1));
  EXPECT_EQ(bottom, picture.image.PixelAt(155, t.height - 1));
  EXPECT_NE(bottom, picture.image.PixelAt(156, t.height - 1));
  // One line up the factor is 0.443 + 0.369 / 8 = 0.489, a blue of 125.
  EXPECT_GT(picture.image.PixelAt(150, t.height - 2).b, bottom.b) << "lighter upwards";
  EXPECT_EQ(0, t.handleRect[2] - t.handleRect[0]) << "no handle";
}

// A bubble-tip service that records where tips are shown.
class RecordingTips : public LBubbleTipServices {
 public:
  struct Shown {
    std::string text;
    gfx::Point at;
  };
  // A tip is recorded when it is moved, paired with the text set last, so the text has to be set
  // first. Show and Hide leave no trace.
  struct Panel : LBubbleTipPanel {
    explicit Panel(std::vector<Shown>* shown) : shown_(shown) {}
    appkit::Window* NativeWindow() override { return nullptr; }
    void SetText(const char* text) override { text_ = text; }
    void MoveToScreenPixel(gfx::Point at) override { shown_->push_back({text_, at}); }
    void Show() override {}
    void Hide() override {}
    std::vector<Shown>* shown_;
    std::string text_;
  };
  LBubbleTipPanel* CreatePanel(const char*, int) override { return new Panel(&shown); }
  std::vector<Shown> shown;
};

// The control is 501 pixels wide and shows 0 to 500, one unit per pixel, so a press at x = 300
// means position 300.
class VideoTimelineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousTips_ = LBubbleTipServices::Installed();
    // Installed before the timeline is attached, so its tips reach the recorder; the service found
    // before goes back in TearDown.
    LBubbleTipServices::Install(&tips_);
    window_.CreateNativeWindow(600, 120, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    view_ = LWindow::CreatePaintControlView(&window_, kTimelineId, 20, 30, 501, 40,
                                            LPaintControlViewOptions{});
    timeline_.Attach(&window_, kTimelineId);
    timeline_.length = 1000;
    (void)timeline_.SetSelection(0, 500);
    timeline_.listener = &log_;
    runloop::Main().RunUntilIdle();
  }
  void TearDown() override {
    // The timeline is detached while its window still exists, and queued work is run before the
    // recorder is replaced.
    timeline_.Detach();
    window_.Destroy();
    runloop::Main().RunUntilIdle();
    LBubbleTipServices::Install(previousTips_);
  }
  // Puts the pointer over a pixel of the timeline.
  void PointAt(int x, int y) {
    const double s = timeline_.backingScale;
    appkit::Window* native = view_->GetWindow();
    // Adds half a pixel to aim at the centre and divides by the backing scale to get points. This
    // only places the pointer; the tests call OnMouseMove themselves.
    appkit::Application::Shared().SetMouseLocation(native->ConvertPointToScreen(
        view_->ConvertPointToView(gfx::Point{(x + 0.5) / s, (y + 0.5) / s}, nullptr)));
  }

  RecordingWindow window_;
  RecordingTips tips_;
  LBubbleTipServices* previousTips_ = nullptr;
  appkit::View* view_ = nullptr;
  VideoTimeline timeline_;
  TimelineLog log_;
};

TEST_F(VideoTimelineWindowTest, AClickSeeksAndADragMovesThePositionOnTheHoverClock) {
  ASSERT_EQ(500, timeline_.pixels);
  // With this clock, timers run just when the test advances it, so the 30 ms limit can be met to
  // the millisecond.
  const auto clock = runloop::Main().UseVirtualClockForTesting(0);
  timeline_.OnLButtonDown(300, 5);
  EXPECT_EQ(300, timeline_.position);
  EXPECT_EQ((std::vector<std::string>{"drag start", "user"}), log_.events);
  EXPECT_EQ(&timeline_.mouseHandler, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());
  EXPECT_EQ(view_, window_.GetView()->GetWindow()->FirstResponder());

  log_.events.clear();
  PointAt(320, 5);
  timeline_.OnMouseMove(320, 5);
  runloop::Main().AdvanceClockForTesting(29);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(300, timeline_.position) << "nothing before 30 ms";
  EXPECT_TRUE(tips_.shown.empty());
  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(320, timeline_.position);
  EXPECT_EQ(std::vector<std::string>{"user"}, log_.events);
  ASSERT_EQ(1u, tips_.shown.size());
  EXPECT_EQ("0:00:00.3", tips_.shown[0].text);
  // At (x + handle width, bottom edge) of the control: that pixel of the window's view on screen.
  EXPECT_EQ(LWindow::GetControlScreenRect(&window_, window_.GetView(),
                                          gfx::Point(20 + 320 + 11, 30 + 40)),
            tips_.shown[0].at);
  EXPECT_FALSE(timeline_.hoverPending);

  // The same text at the same place is not shown again.
  timeline_.OnMouseMove(320, 5);
  runloop::Main().AdvanceClockForTesting(30);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(1u, tips_.shown.size());

  timeline_.OnLButtonUp(320, 5);
  EXPECT_EQ((std::vector<std::string>{"user", "user", "drag end"}), log_.events);
  EXPECT_EQ(nullptr, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());
  EXPECT_FALSE(timeline_.draggingPosition);

  // A move then a leave before the timer: no hover, the tip is gone.
  timeline_.OnMouseMove(100, 5);
  timeline_.OnMouseLeave();
  // Far past the 30 ms, so a timer left running would have fired by now.
  runloop::Main().AdvanceClockForTesting(100);
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(timeline_.tipShown);
  EXPECT_FALSE(timeline_.hoverPending);
  EXPECT_EQ(1u, tips_.shown.size());
}

TEST_F(VideoTimelineWindowTest, MarkersInTheBandAreHoveredAndDragged) {
  const auto clock = runloop::Main().UseVirtualClockForTesting(0);
  timeline_.AddMarker("Cut", 100, {});
  const int band = 40 * 65 / 100;
  // Hovered above the band: no tip; in the band: name and time.
  PointAt(103, band - 2);
  timeline_.OnMouseMove(103, band - 2);
  runloop::Main().AdvanceClockForTesting(30);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(tips_.shown.empty());
  PointAt(103, band + 2);
  timeline_.OnMouseMove(103, band + 2);
  runloop::Main().AdvanceClockForTesting(30);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(1u, tips_.shown.size());
  EXPECT_EQ("Cut: 0:00:00.1", tips_.shown[0].text);
  EXPECT_EQ(appkit::Cursor::PointingHand(), appkit::Cursor::Current());

  // Pressed in the band: the marker is dragged, the position stays.
  timeline_.OnLButtonDown(103, band + 2);
  EXPECT_EQ(0, timeline_.position);
  EXPECT_EQ(std::vector<std::string>{"marker start Cut"}, log_.events);
  PointAt(150, band + 2);
  timeline_.OnMouseMove(150, band + 2);
  runloop::Main().AdvanceClockForTesting(30);
  runloop::Main().RunUntilIdle();
  // The marker goes to the pointer itself: taken hold of at 103, 3 pixels off, it lands on 150 and
  // not on 147.
  EXPECT_EQ(150, timeline_.markers.front().position);
  // 150 is shown as 0.1, so the text is the same as before the move.
  EXPECT_EQ("Cut: 0:00:00.1", tips_.shown.back().text);
  timeline_.OnLButtonUp(150, band + 2);
  EXPECT_EQ((std::vector<std::string>{"marker start Cut", "moved Cut from 100", "marker end Cut"}),
            log_.events);

  // Without the marker flag a press there seeks instead.
  log_.events.clear();
  timeline_.flags &= ~VideoTimeline::kMarkersMovable;
  timeline_.OnLButtonDown(150, band + 2);
  EXPECT_EQ(150, timeline_.position);
  timeline_.OnLButtonUp(150, band + 2);
}

TEST_F(VideoTimelineWindowTest, ZoomMenuDisablesWhatCannotBeDoneAndSendsTheChoiceToTheWindow) {
  struct Case {
    int64_t start, end;
    bool zoomIn, zoomOut;
  };
  const Case cases[] = {
      {0, 500, true, true},
      {100, 109, false, true},  // the minimum span
      {0, 1000, true, false},   // the whole length
  };
  appkit::ScriptedAnswers& script = appkit::ScriptedAnswers::Get();
  for (const Case& c : cases) {
    (void)timeline_.SetSelection(c.start, c.end);
    std::vector<bool> enabled;
    appkit::MenuAnswer answer;
    // Plays the user: it notes which items are enabled, then picks tag 20 even when that item is
    // disabled, in which case no command may reach the window.
    answer.choose = [&enabled](appkit::Menu& menu) -> appkit::MenuItem* {
      for (int tag : {20, 30, 40})
        enabled.push_back(menu.ItemWithTag(tag) && menu.ItemWithTag(tag)->IsEnabled());
      return menu.ItemWithTag(20);
    };
    script.QueueMenuAnswer(answer);
    window_.commands.clear();
    timeline_.OnRButtonUp(10, 10);
    // Tag 20 is the zoom-in item; 30 and 40 are both disabled when the whole length is shown, as
    // no zooming out remains.
    EXPECT_EQ((std::vector<bool>{c.zoomIn, c.zoomOut, c.zoomOut}), enabled) << c.start;
    EXPECT_EQ(c.zoomIn ? std::vector<uint32_t>{20} : std::vector<uint32_t>{}, window_.commands)
        << c.start;
  }
  // Without the menu flag there is no menu.
  timeline_.flags &= ~VideoTimeline::kZoomMenu;
  // Menus have been opened above, so the number is compared with its value before the click, not
  // with zero.
  const size_t menus = script.Menus().size();
  timeline_.OnRButtonUp(10, 10);
  EXPECT_EQ(menus, script.Menus().size());
}

TEST_F(VideoTimelineWindowTest, EnteringTakesTheFocusUnlessTextIsBeingEdited) {
  appkit::Window* native = window_.GetView()->GetWindow();
  ASSERT_EQ(native, appkit::Application::Shared().KeyWindow());
  auto text = std::make_shared<appkit::TextView>(gfx::Rect(0, 0, 50, 20));
  window_.GetView()->AddSubview(text);
  struct Case {
    bool editable, rich;
    bool keeps;
  };
  for (const Case& c :
       {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
    // Text counts as being edited when the view is editable or rich; with neither, the timeline's
    // view takes the focus.
    text->SetEditable(c.editable);
    text->SetRichText(c.rich);
    // The focus goes back to the text view for each row, since a row may have passed it to the
    // timeline.
    ASSERT_TRUE(native->MakeFirstResponder(text.get()));
    timeline_.OnMouseEnter();
    EXPECT_EQ(c.keeps ? static_cast<appkit::Responder*>(text.get()) : view_,
              native->FirstResponder())
        << c.editable << c.rich;
  }
}

}  // namespace
