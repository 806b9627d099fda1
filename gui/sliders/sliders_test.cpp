/*
 * Drives the sliders, the volume control and the scroll bar with posted mouse events in a native
 * window, and checks what the window is told and what is drawn. The fixture's command handler
 * turns each command into a report of the slider's value and bubble text at that moment. The drag
 * helper queues a whole gesture before the run loop handles it. Loops that build new controls each
 * round remove them at the end, so the same ids can be used again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/files/path.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/command_keys.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/sliders/scroll_bar_impl.h"
#include "gui/sliders/track_bar_impl.h"
#include "gui/sliders/volume_slider_impl.h"
#include "gui/tooltip/tooltip_impl.h"
#include "gui/tooltip/tooltip_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RecordingWindow;

enum : uint32_t { kSliderId = 30, kVolumeId = 31, kFieldId = 32, kScrollId = 33 };
enum : uint32_t { kValueCommand = 801, kPressCommand = 802, kReleaseCommand = 803 };

// What the window saw at one command: the slider's value, and the bubble's text when shown.
struct SliderReport {
  uint32_t command;
  int value;
  std::string bubble;
  // Lets whole report lists be compared with one EXPECT_EQ, so order and number are checked as
  // well as content.
  bool operator==(const SliderReport&) const = default;
};

class SlidersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    window_.window->MakeKeyAndOrderFront();
    runloop::Main().RunUntilIdle();
    window_.onCommand = [this](RecordingWindow&, uint32_t command) {
      // The volume control sends its own id as the command. For all other commands the value is
      // read from the plain slider, which is why the text field's report in the press test carries
      // the slider's 0.
      const int id = command == kVolumeId ? kVolumeId : kSliderId;
      LCocoaTooltipImpl* bubble = watched_ ? watched_->sliderCell().valueTooltip() : nullptr;
      reports_.push_back(SliderReport{
          command, GetTrackBarValue(&window_, id),
          bubble && bubble->IsVisible() ? bubble->tooltipView()->text() : std::string()});
      return true;
    };
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // The window point of the knob centre for a value of a 0..100 slider (vertical: minimum at the
  // bottom).
  static gfx::Point KnobAt(const appkit::Slider& slider, double value) {
    // The knob's centre can travel the slider's length less one knob, staying half a knob away
    // from either end. On a slider 214 points long, value 50 lies at 107 whatever the knob's size.
    const double travel = (slider.IsVertical() ? slider.Frame().Height() : slider.Frame().Width()) -
                          appkit::SliderCell::kKnobSize;
    const double along = appkit::SliderCell::kKnobSize / 2 + value / 100 * travel;
    const gfx::Rect b = slider.Bounds();
    // The vertical case measures back from MaxY because the minimum is at the bottom. A null
    // target view asks for window coordinates.
    return slider.ConvertPointToView(
        slider.IsVertical() ? gfx::Point{b.MidX(), b.MaxY() - along} : gfx::Point{along, b.MidY()},
        nullptr);
  }
  // A press at the first value, drags to the others, the release at the last.
  void Drag(const appkit::Slider& slider, const std::vector<double>& values) {
    // The list must not be empty, as its first value is the press and its last the release. The
    // events are all queued before the loop runs because the slider's mouse handling does not
    // return until the button is up.
    appkit::PostMouseDown(*window_.window, KnobAt(slider, values.front()));
    for (size_t i = 1; i < values.size(); ++i)
      appkit::PostMouseDrag(*window_.window, KnobAt(slider, values[i]));
    appkit::PostMouseUp(*window_.window, KnobAt(slider, values.back()));
    runloop::Main().RunUntilIdle();
  }
  LCocoaTrackBarImpl* AddSlider(const gfx::Rect& frame, bool bubble) {
    AddTrackBar(&window_, kSliderId, LTrackBarFlags{bubble});
    // The cast relies on AddTrackBar having made this class under the id. The pointer returned
    // does not own the slider; its superview does.
    auto* slider = static_cast<LCocoaTrackBarImpl*>(window_.GetControlView(kSliderId));
    slider->SetFrame(frame);
    SetTrackBarRange(&window_, kSliderId, 0, 100);
    return slider;
  }

  RecordingWindow window_;
  // The slider whose bubble the handler reads; while it is null, reports carry an empty bubble
  // text.
  LCocoaTrackBarImpl* watched_ = nullptr;
  std::vector<SliderReport> reports_;
};

TEST_F(SlidersTest, APressReportsPressThenValuesThenReleaseWithTheBubbleOnlyWhileDragging) {
  struct Case {
    // Labels the case in failure messages.
    const char* name;
    bool bubble;
    bool enabled;
    std::vector<SliderReport> reports;
  };
  const Case cases[] = {
      {"bubble",
       true,
       true,
       {{kFieldId, 0, ""},  // the input's end of editing (its own id) as the press takes the focus
        {kPressCommand, 0, ""},
        {kValueCommand, 50, "50"},
        {kValueCommand, 75, "75"},
        {kReleaseCommand, 75, ""}}},
      {"no bubble",
       false,
       true,
       {{kFieldId, 0, ""},  // the input's end of editing (its own id) as the press takes the focus
        {kPressCommand, 0, ""},
        {kValueCommand, 50, ""},
        {kValueCommand, 75, ""},
        {kReleaseCommand, 75, ""}}},
      {"disabled", true, false, {}},
  };
  for (const Case& c : cases) {
    CreateTextInput(&window_, kFieldId, LEditFlags{}, 20, 100, 200);
    SetDefaultButton(&window_, kFieldId);
    // The input must hold the focus beforehand, or the focus check after the drag would prove
    // nothing.
    ASSERT_TRUE(ControlHasFocus(&window_, kFieldId));
    watched_ = AddSlider(gfx::Rect(20, 40, 214, 20), c.bubble);
    watched_->SetEnabled(c.enabled);
    SetTrackBarCommand(&window_, kSliderId, kValueCommand);
    SetTrackBarThirdCommand(&window_, kSliderId, kPressCommand);
    SetTrackBarReleaseCommand(&window_, kSliderId, kReleaseCommand);
    // Drops whatever the setup calls reported, leaving only the gesture to compare.
    reports_.clear();
    // Presses at 50, drags to 75 twice and releases there. The second drag changes nothing, so 75
    // is expected in one value report only, followed by the release.
    Drag(*watched_, {50, 75, 75});
    EXPECT_EQ(c.reports, reports_) << c.name;
    EXPECT_FALSE(watched_->sliderCell().valueTooltip()->IsVisible()) << c.name;
    // A disabled slider returns from its mouse handling before it takes the edit focus away, so
    // the input keeps it; an enabled one takes it.
    EXPECT_EQ(!c.enabled, ControlHasFocus(&window_, kFieldId)) << c.name << ": the edit focus";
    watched_->RemoveFromSuperview();
    window_.GetControlView(kFieldId)->RemoveFromSuperview();
  }
}

TEST_F(SlidersTest, TheBubbleStandsAtTheKnobsFootOnTheScreen) {
  watched_ = AddSlider(gfx::Rect(20, 40, 214, 20), true);
  LCocoaTooltipImpl* bubble = watched_->sliderCell().valueTooltip();
  gfx::Point shownAt;
  window_.onCommand = [&](RecordingWindow&, uint32_t) {
    // Read during the command, when the bubble has already been moved for the new value. The
    // report for 60 overwrites the one for 30, so the last position remains.
    shownAt = bubble->point();
    EXPECT_EQ(window_.window.get(), bubble->ParentWindow());
    return true;
  };
  SetTrackBarCommand(&window_, kSliderId, kValueCommand);
  Drag(*watched_, {30, 60});
  // After the release the knob still stands at 60, so its rectangle can be compared with the last
  // bubble position.
  const gfx::Rect knob = window_.window->ConvertRectToScreen(
      watched_->ConvertRectToView(watched_->sliderCell().KnobRectFlipped(true), nullptr));
  EXPECT_DOUBLE_EQ(knob.MidX(), shownAt.x);
  EXPECT_DOUBLE_EQ(knob.Y(), shownAt.y);
}

TEST_F(SlidersTest, TickLinesLieSixPointsBeyondTheBarInGrey64) {
  // The last frame is too short for the gap: the lines move up to end at its bottom edge, whole.
  for (const gfx::Rect& frame :
       {gfx::Rect(20, 40, 214, 20), gfx::Rect(300, 40, 20, 214), gfx::Rect(20, 100, 214, 17)}) {
    LCocoaTrackBarImpl* slider = AddSlider(frame, false);
    ASSERT_EQ(10, slider->NumberOfTickMarks());
    const appkit::SliderCell& cell = slider->Cell();
    const gfx::Rect bar = cell.BarRectFlipped(true);
    // The last tick, far from the knob (at the minimum); its line's middle, a point in the gap
    // between bar and line, and one just past the line's end.
    const gfx::Rect tick = cell.RectOfTickMarkAtIndex(9);
    const bool vertical = slider->IsVertical();
    const double length = vertical ? tick.Width() : tick.Height();
    // Works out the expected start apart from the cell's own code, with the gap written as 6. The
    // second term wins when the control is too short: at height 17 the line starts at 17 less its
    // length.
    const double start = std::min((vertical ? bar.MaxX() : bar.MaxY()) + 6,
                                  (vertical ? frame.Width() : frame.Height()) - length);
    const double line = vertical ? tick.MidY() : tick.MidX();
    // Builds a point on the tick's line from a distance across the bar, so the checks below read
    // the same for both orientations.
    auto local = [&](double across) {
      return vertical ? gfx::Point{across, line} : gfx::Point{line, across};
    };
    const gfx::Image image = window_.window->RenderContent();
    const double s = window_.window->BackingScaleFactor();
    appkit::View* content = window_.window->ContentView();
    // Whether a pixel next to the line's position (either side, the line is one pixel wide) is
    // grey 64.
    auto grey64Near = [&](gfx::Point p) {
      gfx::Point q = slider->ConvertPointToView(p, content);
      // The image's rows are counted from the top, so a y from an unflipped view is turned over
      // first.
      if (!content->IsFlipped())
        q.y = content->Frame().Height() - q.y;
      const gfx::Rgba8 grey{64, 64, 64, 255};
      // Points become pixels through the backing scale: at scale 2, 10.5 points is pixel 21.
      const int x = static_cast<int>(std::floor(q.x * s)),
                y = static_cast<int>(std::floor(q.y * s));
      for (int d = -1; d <= 0; ++d)
        if (image.PixelAt(vertical ? x : x + d, vertical ? y + d : y) == grey)
          return true;
      return false;
    };
    EXPECT_TRUE(grey64Near(local(start + length / 2))) << vertical;
    // The whole line is drawn: its first and its last pixel.
    EXPECT_TRUE(grey64Near(local(start + 0.5))) << vertical;
    // Half a point inside the end, so the sample falls on the line and not on its boundary.
    EXPECT_TRUE(grey64Near(local(start + length - 0.5))) << vertical;
    EXPECT_FALSE(grey64Near(local(start - 3))) << vertical << ": nothing in the gap";
    EXPECT_FALSE(grey64Near(local(start + length + 0.5))) << vertical << ": nothing beyond";
    slider->RemoveFromSuperview();
  }
}

TEST_F(SlidersTest, VolumeControlLaysOutItsIconsAndReportsItsOwnIdWhileDragging) {
  const std::string prefix = tarvel::test::TempPath("volume-prefix");
  const std::string png = prefix + "/share/tarvel/resources/png";
  // Lays out an installation with bin and share side by side. With the executable path pointing
  // into its bin, the icons are looked up under this share directory: the one written gives the
  // low icon an image, and the missing one leaves the high icon without.
  ASSERT_EQ(0, std::system(("mkdir -p '" + png + "' '" + prefix + "/bin'").c_str()));
  ASSERT_TRUE(gfx::Image::Create(16, 16).WritePng(png + "/385.png"));  // 386 is missing
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());

  AddVolumeSlider(&window_, kVolumeId);
  auto* volume = static_cast<LCocoaVolumeSliderImpl*>(window_.GetControlView(kVolumeId));
  ASSERT_NE(nullptr, volume);
  EXPECT_TRUE(volume->Subviews().empty()) << "empty until attached";
  LVolumeSliderHolder holder;
  AttachVolumeSlider(&holder, &window_, kVolumeId);
  EXPECT_EQ(volume, holder.view);
  EXPECT_EQ(&window_, holder.window);
  ASSERT_NE(nullptr, volume->slider());
  EXPECT_NE(nullptr, volume->viewVolMin()->GetImage());
  EXPECT_EQ(nullptr, volume->viewVolMax()->GetImage());

  // Both icons are 23 wide. At width 200 the high icon starts at 200 - 23 = 177, and the slider
  // runs from 28 up to it, 149 wide. At 300.5 the icon's start of 277.5 is cut to 277, which
  // leaves the slider 249.
  struct Case {
    double width;
    gfx::Rect slider;
    gfx::Rect high;
  };
  // The last leaves the slider 214 points wide, which KnobAt's whole values need.
  for (const Case& c : {Case{200, {28, 0, 149, 23}, {177, 0, 23, 23}},
                        Case{300.5, {28, 0, 249, 23}, {277, 0, 23, 23}},
                        Case{265, {28, 0, 214, 23}, {242, 0, 23, 23}}}) {
    volume->SetFrame(gfx::Rect(20, 150, c.width, 30));
    EXPECT_EQ(gfx::Rect(0, 0, 23, 23), volume->viewVolMin()->Frame()) << c.width;
    EXPECT_EQ(c.slider, volume->slider()->Frame()) << c.width;
    EXPECT_EQ(c.high, volume->viewVolMax()->Frame()) << c.width;
  }
  // Just the two icons, 23 + 23, with nothing counted for the slider.
  EXPECT_EQ(46, volume->minimumWidthPoints());

  watched_ = volume->slider();
  // The last value lies past the slider's end and is held at its maximum, so 100 is reported. Just
  // the three value changes are expected, with no report for the press or the release.
  Drag(*watched_, {20, 45, 110});
  EXPECT_EQ((std::vector<SliderReport>{
                {kVolumeId, 20, "20"}, {kVolumeId, 45, "45"}, {kVolumeId, 100, "100"}}),
            reports_);
  EXPECT_EQ(100, volume->level());
  // Lowering the maximum below the current level pulls the level down with it, from 100 to 80.
  volume->setMaxLevel(80);
  EXPECT_EQ(80, volume->maxLevel());
  EXPECT_EQ(80, volume->level());

  volume->SetEnabled(false);
  EXPECT_FALSE(volume->slider()->IsEnabled());
  EXPECT_FALSE(volume->viewVolMin()->IsEnabled());
  EXPECT_FALSE(volume->viewVolMax()->IsEnabled());
  executable.Restore();
}

TEST_F(SlidersTest, ScrollBarReportsEveryScrollerActionUnderTheScrollKey) {
  auto bar = std::make_shared<LCocoaScrollBarImpl>(gfx::Rect(20, 200, 200, 15), &window_);
  bar->setID(kScrollId);
  bar->SetKnobProportion(0.25);
  // Differs from the knob proportion on purpose of the paging check below: a page step must follow
  // the 0.25 and leave this number alone.
  bar->setThumbSize(5);
  window_.GetView()->AddSubview(bar);
  // Near the far end of the 200-point bar, clear of the knob at the start, so a click here pages
  // instead of grabbing the knob.
  const gfx::Point slot = bar->ConvertPointToView(gfx::Point{180, 7}, nullptr);

  const int updates = window_.updateCount;
  appkit::PostMouseClick(*window_.window, slot);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(reports_.empty());
  EXPECT_GT(window_.updateCount, updates) << "no command registered: a refresh only";

  SetCommandId(*bar, 77, &kScrollKey);
  // Puts the knob back to the start, so the single page step checked below counts from 0 whatever
  // the first click did.
  bar->SetValue(0);
  appkit::PostMouseClick(*window_.window, slot);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ(77u, reports_[0].command);
  EXPECT_DOUBLE_EQ(0.25, bar->Value()) << "the scroller pages by its own proportion";
  EXPECT_EQ(5, bar->thumbSize());
}

}  // namespace
