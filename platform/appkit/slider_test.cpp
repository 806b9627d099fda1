#include "platform/appkit/slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Records the slider's value at each action it sends.
class SliderActionRecorder : public Responder {
 public:
  bool RespondsToAction(std::string_view action) const override { return action == "moved:"; }
  void PerformAction(std::string_view, Responder* sender) override {
    values.push_back(static_cast<Slider*>(sender)->Value());
  }
  std::vector<double> values;
};

// A slider on 0..100 whose knob travels 200 points: value v has its knob centre at v * 2 + 7
// points from the minimum end.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 320, 320), kWindowStyleTitled);
    window_->MakeKeyAndOrderFront();
  }
  void TearDown() override {
    window_->Close();
    runloop::Main().RunUntilIdle();
  }
  std::shared_ptr<Slider> Make(const gfx::Rect& frame) {
    auto slider = std::make_shared<Slider>(frame);
    slider->SetMaxValue(100);
    slider->SetAction("moved:");
    slider->SetTarget(&recorder_);
    window_->ContentView()->AddSubview(slider);
    return slider;
  }
  // The window point of the knob centre for a value (plus an offset along the bar).
  gfx::Point At(const Slider& slider, double value, double offset = 0) {
    const double along = SliderCell::kKnobSize / 2 + value * 2 + offset;
    const gfx::Rect b = slider.Bounds();
    const gfx::Point local =
        slider.IsVertical() ? gfx::Point{b.MidX(), b.MaxY() - along} : gfx::Point{along, b.MidY()};
    return slider.ConvertPointToView(local, nullptr);
  }

  std::shared_ptr<Window> window_;
  SliderActionRecorder recorder_;
};

TEST_F(SliderTest, APressTracksThePointerUntilTheButtonIsUp) {
  struct Case {
    const char* name;
    bool continuous;
    bool vertical;
    std::vector<double> pressAndDrags;  // values under the pointer
    double grabOffset;                  // the press this far from the knob centre
    std::vector<double> sent;
  };
  const Case cases[] = {
      {"continuous", true, false, {50, 75, 75, 25}, 0, {50, 75, 25}},
      {"at the end only", false, false, {50, 75, 25}, 0, {25}},
      {"vertical, minimum at the bottom", true, true, {60, 90}, 0, {60, 90}},
      // A press on the knob takes it where it is: the knob follows the pointer's moves.
      {"grabbed off centre", true, false, {0, 40}, 3, {40}},
      {"out past the end", true, false, {30, 130}, 0, {30, 100}},
  };
  for (const Case& c : cases) {
    recorder_.values.clear();
    std::shared_ptr<Slider> slider =
        Make(c.vertical ? gfx::Rect(20, 20, 20, 214) : gfx::Rect(20, 20, 214, 20));
    slider->SetContinuous(c.continuous);
    EXPECT_EQ(c.vertical, slider->IsVertical());
    PostMouseDown(*window_, At(*slider, c.pressAndDrags[0], c.grabOffset));
    for (size_t i = 1; i < c.pressAndDrags.size(); ++i)
      PostMouseDrag(*window_, At(*slider, c.pressAndDrags[i], c.grabOffset));
    PostMouseUp(*window_, At(*slider, c.pressAndDrags.back(), c.grabOffset));
    runloop::Main().RunUntilIdle();
    ASSERT_EQ(c.sent.size(), recorder_.values.size()) << c.name;
    for (size_t i = 0; i < c.sent.size(); ++i)
      EXPECT_NEAR(c.sent[i], recorder_.values[i], 1e-9) << c.name << " #" << i;
    slider->RemoveFromSuperview();
  }
}

TEST_F(SliderTest, TickMarksStandWhereTheKnobStandsForTheirValues) {
  std::shared_ptr<Slider> slider = Make(gfx::Rect(20, 20, 214, 20));
  slider->SetNumberOfTickMarks(5);
  const SliderCell& cell = slider->Cell();
  for (int i = 0; i < 5; ++i) {
    slider->SetValue(25.0 * i);
    const gfx::Rect tick = cell.RectOfTickMarkAtIndex(i);
    EXPECT_DOUBLE_EQ(cell.KnobRectFlipped(true).MidX(), tick.MidX()) << i;
    EXPECT_GE(tick.Y(), cell.BarRectFlipped(true).MaxY()) << "below the bar";
    EXPECT_LE(tick.MaxY(), slider->Bounds().MaxY()) << "inside the slider";
  }
  EXPECT_TRUE(cell.RectOfTickMarkAtIndex(5).IsEmpty());
  EXPECT_TRUE(cell.RectOfTickMarkAtIndex(-1).IsEmpty());
  // Unflipped, the rectangles are mirrored top to bottom.
  const gfx::Rect up = cell.BarRectFlipped(false), down = cell.BarRectFlipped(true);
  EXPECT_DOUBLE_EQ(slider->Bounds().Height() - down.MaxY(), up.Y());
}

TEST_F(SliderTest, ArrowKeysStepTheValueAndSendTheAction) {
  struct Case {
    uint16_t key;
    int ticks;
    double from;
    double to;
  };
  const Case cases[] = {
      {kKeyRightArrow, 0, 50, 55},  // a twentieth of the range without ticks
      {kKeyUpArrow, 0, 50, 55},
      {kKeyLeftArrow, 0, 50, 45},
      {kKeyDownArrow, 0, 50, 45},
      {kKeyRightArrow, 5, 50, 75},  // one tick interval
      // From between two steps to the next one on the grid of steps.
      {kKeyRightArrow, 0, 48, 50},
      {kKeyLeftArrow, 0, 48, 45},
      {kKeyLeftArrow, 0, 2, 0},
      {kKeyRightArrow, 5, 60, 75},
      {kKeyRightArrow, 0, 100, 100},  // no step past the end
  };
  std::shared_ptr<Slider> slider = Make(gfx::Rect(20, 20, 214, 20));
  ASSERT_TRUE(window_->MakeFirstResponder(slider.get()));
  for (const Case& c : cases) {
    recorder_.values.clear();
    slider->SetNumberOfTickMarks(c.ticks);
    slider->SetValue(c.from);
    PostKeyDown(window_.get(), c.key);
    runloop::Main().RunUntilIdle();
    EXPECT_DOUBLE_EQ(c.to, slider->Value()) << c.key;
    EXPECT_EQ(c.to == c.from ? std::vector<double>{} : std::vector<double>{c.to}, recorder_.values)
        << c.key;
  }
  slider->SetEnabled(false);
  PostKeyDown(window_.get(), kKeyLeftArrow);
  runloop::Main().RunUntilIdle();
  EXPECT_DOUBLE_EQ(100, slider->Value()) << "a disabled slider stays";
}

}  // namespace
}  // namespace appkit
