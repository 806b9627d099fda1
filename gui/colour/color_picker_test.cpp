/*
 * Checks the colour panel in two ways: run modally through the delegate, and rendered without a
 * modal run. Choose sets a start colour, installs a delegate on the shared panel, runs it and
 * returns what the delegate recorded. The answer to a run is queued in ScriptedAnswers beforehand,
 * since the run blocks the test until the panel closes.
 */
#include "gui/colour/color_picker_delegate.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/color_panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"

namespace {

class ColorPickerTest : public ::testing::Test {
 protected:
  // The answers and the panel are shared by the tests, so what one leaves queued is dropped before
  // the next.
  void TearDown() override {
    appkit::ScriptedAnswers::Get().Clear();
    runloop::Main().RunUntilIdle();
  }
  // Runs the shared panel modally the way a caller does.
  std::optional<gfx::Color> Choose(const gfx::Color& start) {
    std::shared_ptr<appkit::ColorPanel> panel = appkit::ColorPanel::Shared();
    panel->SetColor(start);
    LCocoaColorPickerDelegate picker(panel);
    panel->SetDelegate(&picker);
    appkit::Application::Shared().RunModalForWindow(panel.get());
    // The panel holds a plain pointer to the local picker and outlives it, so the delegate is
    // taken off before returning.
    panel->SetDelegate(nullptr);
    EXPECT_TRUE(picker.isClosed());
    EXPECT_TRUE(panel->IsClosed());
    return picker.getChosenColor();
  }
};

TEST_F(ColorPickerTest, AScriptedColourComesBackAndTheModalRunEnds) {
  const gfx::Color orange = gfx::Color::FromRgba8(255, 128, 0);
  bool shown = false;
  appkit::ScriptedAnswers::Get().QueueColorAnswer(appkit::ColorAnswer{
      orange, [&] {
        shown = appkit::Application::Shared().ModalWindow() == appkit::ColorPanel::Shared().get();
      }});
  // Blue is the start colour, so getting orange back shows that the answer was used and not the
  // initial value.
  EXPECT_EQ(orange, Choose(gfx::Color::FromRgba8(0, 0, 255)));
  EXPECT_TRUE(shown) << "answered while the panel ran modally";
  const auto& records = appkit::ScriptedAnswers::Get().Colors();
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(records.back().scripted);
  EXPECT_EQ(gfx::Color::FromRgba8(0, 0, 255), records.back().initial);
  EXPECT_EQ(orange, records.back().chosen);

  // Unscripted and headless, the next panel closes with its colour.
  const gfx::Color green = gfx::Color::FromRgba8(10, 200, 30);
  EXPECT_EQ(green, Choose(green));
  EXPECT_FALSE(appkit::ScriptedAnswers::Get().Colors().back().scripted);
}

TEST_F(ColorPickerTest, ThePanelShowsItsColourInSwatchesAndFields) {
  std::shared_ptr<appkit::ColorPanel> panel = appkit::ColorPanel::Shared();
  panel->SetColor(gfx::Color::FromRgba8(18, 52, 86));
  EXPECT_EQ("18", panel->RedField()->StringValue());
  EXPECT_EQ("52", panel->GreenField()->StringValue());
  EXPECT_EQ("86", panel->BlueField()->StringValue());
  // The hex field joins the same three values in base 16: 18 is 12, 52 is 34 and 86 is 56.
  EXPECT_EQ("123456", panel->HexField()->StringValue());

  const gfx::Image picture = panel->RenderContent();
  const double s = panel->BackingScaleFactor();
  const gfx::Rect swatches = panel->SwatchView()->Frame();
  // Takes points relative to the swatch view and turns them into picture pixels: at scale 2, x 194
  // lands 388 pixels right of the view's left edge.
  auto at = [&](double x, double y) {
    return picture.PixelAt(static_cast<int>((swatches.X() + x) * s),
                           static_cast<int>((swatches.Y() + y) * s));
  };
  // Swatches repeat every 26 points and 12 lands inside one: 7 * 26 + 12 = 194 is in the eighth
  // column, and y 26 + 12 = 38 below is in the second row.
  EXPECT_EQ((gfx::Rgba8{255, 255, 255, 255}), at(7 * 26 + 12, 12)) << "the last grey is white";
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), at(12, 26 + 12)) << "the first hue is red";
  EXPECT_EQ((gfx::Rgba8{18, 52, 86, 255}), at(40, swatches.Height() - 10)) << "the preview";
  panel->Close();
}

}  // namespace
