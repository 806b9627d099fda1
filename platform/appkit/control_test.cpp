/*
 * Checks a control's value conversions, where its action goes, its size and drawing, and when its
 * text is laid out again. The action test uses a view that records what it is asked to perform.
 * The drawing tests put the control in a window and look at rendered pixels or at a count of
 * layouts made. Tests that open a window close it and drain the main loop before they end.
 */
#include "platform/appkit/control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// A responder that records the actions performed on it.
class ActionTarget : public View {
 public:
  bool RespondsToAction(std::string_view action) const override { return action == "go:"; }
  void PerformAction(std::string_view action, Responder* sender) override {
    // Appended, not assigned, so an action performed twice would show as "go:go:".
    performed += std::string(action);
    lastSender = sender;
  }
  std::string performed;
  Responder* lastSender = nullptr;
};

TEST(ControlTest, ValueFormsReadAndWriteOneValue) {
  Control control(gfx::Rect(0, 0, 100, 20));
  struct Case {
    std::string text;
    int intValue;
    double doubleValue;
  };
  // The int form stops at the decimal point, so "-7.5kg" gives -7 and not a rounded -8; text with
  // no leading number gives 0.
  const Case cases[] = {{"42", 42, 42}, {"-7.5kg", -7, -7.5}, {"abc", 0, 0}, {"", 0, 0}};
  for (const Case& c : cases) {
    control.SetStringValue(c.text);
    EXPECT_EQ(c.intValue, control.IntValue()) << c.text;
    EXPECT_DOUBLE_EQ(c.doubleValue, control.DoubleValue()) << c.text;
    EXPECT_EQ(c.text, control.AttributedStringValue().Text());
  }
  control.SetDoubleValue(2.25);
  EXPECT_EQ("2.25", control.StringValue());
  control.SetIntValue(12);
  EXPECT_EQ("12", control.InspectionText());
  control.SetTitle("Title");
  EXPECT_EQ("Title", control.InspectionText());  // the title is what it shows
  EXPECT_EQ(&control, control.AsControl());
  EXPECT_EQ(nullptr, View().AsControl());
}

TEST(ControlTest, ActionGoesToItsTargetOrUpTheKeyWindowsChain) {
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 300, 200), kWindowStyleTitled);
  auto target = std::make_shared<ActionTarget>();
  auto control = std::make_shared<Control>(gfx::Rect(10, 10, 80, 20));
  window->ContentView()->AddSubview(target);
  target->AddSubview(control);
  control->SetAction("go:");
  control->SetTarget(target.get());
  EXPECT_TRUE(control->SendAction());
  EXPECT_EQ("go:", target->performed);
  EXPECT_EQ(control.get(), target->lastSender);

  // Without a target the key window's first responder and the responders after it are asked.
  control->SetTarget(nullptr);
  window->MakeKeyAndOrderFront();
  // Clearing the first responder leaves the search to start at the window. The target is the
  // control's parent view and would answer "go:", but it is not asked, since the chain starts at
  // the key window's first responder and not at the sender.
  window->MakeFirstResponder(nullptr);
  EXPECT_FALSE(control->SendAction());  // the window itself answers no "go:"
  control->SetEnabled(false);
  // The target is set again so that only the disabled state can stop the action; the record still
  // holding a single "go:" confirms it.
  control->SetTarget(target.get());
  EXPECT_FALSE(control->SendAction());
  EXPECT_EQ("go:", target->performed);
  window->Close();
  runloop::Main().RunUntilIdle();
}

TEST(ControlTest, IntrinsicSizeFitsItsTextAndTheTextIsDrawn) {
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 300, 100), kWindowStyleTitled);
  // Starts too small for its text, so the size checks pass only if SizeToFit enlarges it.
  auto control = std::make_shared<Control>(gfx::Rect(10, 10, 10, 10));
  control->SetStringValue("Wide enough");
  control->SetTextColor(gfx::Color{1, 0, 0, 1});
  control->SizeToFit();
  const gfx::Size size = control->Frame().size;
  EXPECT_GT(size.width, 50);
  EXPECT_GE(size.height, gfx::Font::SystemFont(gfx::kSystemFontSize).LineHeight() - 1);
  window->ContentView()->AddSubview(control);
  const gfx::Image image = window->RenderContent();
  // Counts strongly red pixels. The low green limit rules out white and light backgrounds, whose
  // red is high as well.
  int red = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      red += image.PixelAt(x, y).r > 180 && image.PixelAt(x, y).g < 80;
  EXPECT_GT(red, 20);
  window->Close();
  runloop::Main().RunUntilIdle();
}

// Text that did not change is neither marked for drawing nor laid out again when its control is
// drawn again; a change of text, font or width lays it out anew.
TEST(ControlTest, UnchangedTextIsNotLaidOutAgain) {
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 300, 100), kWindowStyleTitled);
  auto control = std::make_shared<Control>(gfx::Rect(10, 10, 200, 20));
  window->ContentView()->AddSubview(control);
  control->SetStringValue("0:00:01.2");
  // Draws once, which clears the display mark and leaves a layout to be reused.
  window->Display();
  EXPECT_FALSE(control->NeedsDisplay());

  control->SetStringValue("0:00:01.2");
  EXPECT_FALSE(control->NeedsDisplay()) << "the same text set again";
  struct Case {
    const char* what;
    std::function<void()> change;
    uint64_t layouts;  // made by the display after the change
  };
  // The cases run in order on one control, each starting from the layout the one before it left.
  // Only the first changes nothing that goes into a layout, so it expects none.
  const Case cases[] = {
      {"drawn again, same text", [&] { control->SetNeedsDisplay(true); }, 0},
      {"new text", [&] { control->SetStringValue("0:00:01.3"); }, 1},
      {"new font", [&] { control->SetFont(gfx::Font::SystemFont(20)); }, 1},
      {"new width",
       [&] {
         control->SetFrameSize(gfx::Size{150, 20});
       },
       1},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(control->NeedsDisplay()) << c.what;
    // The counter is a running total for the thread, so only the difference across the display
    // counts.
    const uint64_t before = gfx::TextLayout::MadeOnThisThreadForTesting();
    window->DisplayIfNeeded();
    EXPECT_EQ(c.layouts, gfx::TextLayout::MadeOnThisThreadForTesting() - before) << c.what;
  }
  window->Close();
  runloop::Main().RunUntilIdle();
}

}  // namespace
}  // namespace appkit
