/*
 * Checks the measured character unit, the building and copying of font values, and the fonts
 * derived from controls. The expected sizes are worked out from the same measurement and scale
 * functions that the code under test uses, so they hold whatever line height the system font
 * yields. Tests that replace the global screen list run in the fixture, which puts a scale-1
 * screen back afterwards. The control tests depend on order: the screen comes first, then the
 * window, then the control inside it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gui/fonts/character_unit.h"
#include "gui/fonts/gui_font.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/control.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

class CharacterUnitTest : public ::testing::Test {
 protected:
  // The screen list is global, so a scale of 2 or an empty list would leak into later tests. The
  // loop then runs until idle, so that work still queued is done before the next test starts.
  void TearDown() override {
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
    runloop::Main().RunUntilIdle();
  }
};

TEST_F(CharacterUnitTest, UnitIsTheRoundedAverageAlphanumericAndDoublesOnScaleTwo) {
  double w = 0, h = 0;
  MeasureSystemCharacter(&w, &h);
  const gfx::TextLayout digits("0123456789", gfx::Font::SystemFont(gfx::kSystemFontSize));
  // The band of 20% around the average digit leaves room for letters of other widths, while a
  // total that was not divided by 62 would be far outside it.
  EXPECT_GT(w, digits.Measure().width / 10 * 0.8);  // an average letter, not the whole text
  EXPECT_LT(w, digits.Measure().width / 10 * 1.2);
  EXPECT_NEAR(digits.Measure().height, h, 0.5);

  // The scale has to be in place before the window is created, as the window's pixel unit is
  // expected to be twice its point unit from the start.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 2.0}});
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  // The measured averages can be fractions; the window keeps them rounded to whole points.
  EXPECT_EQ(std::roundf(static_cast<float>(w)), window.charWidthPoints);
  EXPECT_EQ(std::roundf(static_cast<float>(h)), window.charHeightPoints);
  EXPECT_EQ(2 * window.charWidthPoints, window.charWidthPixels);
  EXPECT_EQ(2 * window.charHeightPoints, window.charHeightPixels);
  EXPECT_EQ(window.charWidthPixels, window.manager->charWidthPixels());

  // Off every screen the pixel unit stays as it was while the point unit is measured again.
  appkit::Screen::SetScreens({});
  ASSERT_EQ(nullptr, window.window->GetScreen());
  // Only the point fields are cleared. Their return shows a new measurement, and the pixel fields
  // still being twice as large shows that the scale of 2 survived the loss of the screen.
  window.charWidthPoints = window.charHeightPoints = 0;
  window.manager->updateCharacterSize();
  EXPECT_EQ(std::roundf(static_cast<float>(w)), window.charWidthPoints);
  EXPECT_EQ(2 * window.charWidthPoints, window.charWidthPixels);
  EXPECT_EQ(2 * window.charHeightPoints, window.charHeightPixels);

  // Windows embedded in it take the same unit; one removed again no longer does.
  RecordingWindow page, removed;
  window.manager->addEmbeddedWindow(&page);
  window.manager->addEmbeddedWindow(&removed);
  window.manager->removeEmbeddedWindow(&removed);
  // The value 1 is a marker: the update must overwrite it in the embedded page and leave it alone
  // in the removed window.
  page.charWidthPixels = removed.charWidthPixels = 1;
  window.manager->updateCharacterSize();
  EXPECT_EQ(window.charWidthPixels, page.charWidthPixels);
  EXPECT_EQ(window.charHeightPoints, page.charHeightPoints);
  EXPECT_EQ(1, removed.charWidthPixels);
  // The page is declared after the window and so is destroyed before it; it is taken out of the
  // manager while it still exists.
  window.manager->removeEmbeddedWindow(&page);
}

TEST_F(CharacterUnitTest, FontScaleIsTheMeasuredLineOverTheNominalSize) {
  double w = 0, h = 0;
  MeasureSystemCharacter(&w, &h);
  const float scale = GetFontScaleFactor();
  // The height is narrowed to float before the division, as the function does it; 13 is the
  // nominal system size.
  EXPECT_FLOAT_EQ(static_cast<float>(h) / 13.0f, scale);
  EXPECT_GT(scale, 1.0f);
  // The second call answers from the kept value, so exact equality is expected.
  EXPECT_EQ(scale, GetFontScaleFactor());
}

TEST(CreateFontTest, FamiliesWeightsAndTheSystemFallBack) {
  struct Case {
    const char* family;
    bool bold, italic;
    int weight;
    uint8_t isSystem;
    const char* resultFamily;
    uint32_t traits;
  };
  // The rows cover a family match regardless of case, a face name whose bold comes from the name
  // and not from the flags, and three ways to the system font: an empty family, the platform's own
  // name for it and an unknown family.
  const Case cases[] = {
      {"DejaVu Serif", false, false, 0, 0, "DejaVu Serif", 0},
      {"dejavu sans mono", true, true, 0, 0, "DejaVu Sans Mono",
       gfx::kBoldFontTrait | gfx::kItalicFontTrait},
      {"DejaVuSerif-Bold", false, false, 0, 0, "DejaVu Serif", gfx::kBoldFontTrait},  // by name
      {"", false, false, 0, 1, gfx::kSystemFontFamily, 0},
      {".AppleSystemUIFont", true, false, 0, 1, gfx::kSystemFontFamily, gfx::kBoldFontTrait},
      {"No Such Family", false, true, 0, 1, gfx::kSystemFontFamily, gfx::kItalicFontTrait},
  };
  for (const Case& c : cases) {
    LGuiFont out;
    // 7 is neither of the values the builder stores, so a matching flag proves that the call wrote
    // it.
    out.isSystem = 7;
    const gfx::Font font = CreateFont(&out, c.family, c.bold, c.italic, c.weight, 12.0f);
    EXPECT_EQ(c.isSystem, out.isSystem) << c.family;
    EXPECT_EQ(c.resultFamily, font.Family()) << c.family;
    EXPECT_EQ(c.traits, font.Traits()) << c.family;
    EXPECT_DOUBLE_EQ(12.0, font.PointSize()) << c.family;
  }
  LGuiFont out;
  // The bold flag is off here, so the 700 can only come from the weight argument.
  EXPECT_EQ(700, CreateFont(&out, "DejaVu Sans", false, false, 700, 12.0f).Weight());
  // For 700, w is 600 / 800 = 0.75 and 2w - 1 is 0.5; 100 and 900 are the ends of the range and
  // 500 its middle.
  EXPECT_FLOAT_EQ(0.5f, *FontWeightTrait(700));
  EXPECT_FLOAT_EQ(-1.0f, *FontWeightTrait(100));
  EXPECT_FLOAT_EQ(0.0f, *FontWeightTrait(500));
  EXPECT_FLOAT_EQ(1.0f, *FontWeightTrait(900));
  EXPECT_FALSE(FontWeightTrait(0).has_value());
}

TEST(LGuiFontTest, CopyStartsFromDefaultsUnlessTheSourceHasAFont) {
  // Both flags differ from their defaults while there is no font, so the copy shows whether it
  // took them or started afresh.
  LGuiFont bare;
  bare.isSystem = 0;
  LGuiFont::SetUnderline(&bare, true);
  const LGuiFont copiedBare(bare);
  EXPECT_EQ(1, copiedBare.isSystem);
  EXPECT_EQ(0, copiedBare.underline);

  LGuiFont target;
  target = bare;  // assignment takes all three flags
  EXPECT_EQ(0, target.isSystem);
  EXPECT_EQ(1, target.underline);

  // With a font present, the copy constructor takes the same flags that it dropped above.
  bare.font = gfx::Font::SystemFont(11);
  bare.strikeout = 1;
  const LGuiFont copied(bare);
  ASSERT_TRUE(copied.font.has_value());
  EXPECT_DOUBLE_EQ(11, copied.font->PointSize());
  EXPECT_EQ(0, copied.isSystem);
  EXPECT_EQ(1, copied.underline);
  EXPECT_EQ(1, copied.strikeout);
}

TEST(LGuiFontTest, PixelSizeIsTheAbsoluteSizeOverTheFontScale) {
  LGuiFont font;
  font.SetPixelSize(20);  // no font: nothing
  EXPECT_FALSE(font.font.has_value());
  font.font = gfx::Font::BoldSystemFont(11);
  // The sign of the size is ignored. With a scale of 17 / 13, both 20 and -20 give 15.29 points.
  // The second round starts from the font the first one resized, which shows that the new size
  // replaces the old and does not build on it.
  for (int size : {20, -20}) {
    font.SetPixelSize(size);
    EXPECT_NEAR(20.0 / GetFontScaleFactor(), font.font->PointSize(), 0.01) << size;
    EXPECT_EQ(gfx::Font::BoldSystemFont(11).Weight(), font.font->Weight());
  }
}

// A control with a title of two runs, the first `underlinedBytes` long underlined.
std::shared_ptr<appkit::Control> TitledControl(const std::string& title, size_t underlinedBytes) {
  auto control = std::make_shared<appkit::Control>(gfx::Rect(0, 0, 100, 20));
  gfx::AttributedString text(title);
  // Both styles go on the same run, so one control serves the underline and the strikethrough
  // checks. For "Link", 4 covers the whole title and 2 leaves a second, plain run.
  text.ModifyAttributes(gfx::TextRange{0, underlinedBytes},
                        [](gfx::TextAttributes& a) { a.underline = a.strikethrough = true; });
  control->SetAttributedTitle(text);
  return control;
}

TEST_F(CharacterUnitTest, FontFromControlTakesWholeTextStylesAndDevicePixels) {
  auto whole = TitledControl("Link", 4);
  auto part = TitledControl("Link", 2);
  LGuiFont font;
  LGuiFont::FromControl(whole.get(), &font);
  EXPECT_EQ(1, font.underline);
  EXPECT_EQ(1, font.strikeout);
  EXPECT_EQ(1, font.isSystem);  // a control without a font uses the system's
  // The same font value is used again, so the zeros below also show that the flags of the first
  // call do not linger.
  LGuiFont::FromControl(part.get(), &font);
  EXPECT_EQ(0, font.underline);
  EXPECT_EQ(0, font.strikeout);

  // Without a title the value's styles count. A bold serif control on a scale-2 screen gives a
  // font of the device-pixel size: trunc(round(fontScale x 12) x 2) / fontScale.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 2.0}});
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  auto serif = std::make_shared<appkit::Control>(gfx::Rect(0, 0, 100, 20));
  gfx::Font bold;
  ASSERT_TRUE(gfx::Font::FromFamily("DejaVu Serif", 12, gfx::kBoldFontTrait, 0, &bold));
  serif->SetFont(bold);
  gfx::AttributedString value("12:00");
  value.ModifyAttributes(gfx::TextRange{0, 5}, [](gfx::TextAttributes& a) { a.underline = true; });
  serif->SetAttributedStringValue(value);
  // The control takes its scale from the window it sits in, so it must be added before the font is
  // read; otherwise the expected doubling would not be assured.
  window.GetView()->AddSubview(serif);
  LGuiFont::FromControl(serif.get(), &font);
  const float scale = GetFontScaleFactor();
  ASSERT_TRUE(font.font.has_value());
  EXPECT_EQ("DejaVu Serif", font.font->Family());
  EXPECT_EQ(gfx::kBoldFontTrait, font.font->Traits());
  EXPECT_EQ(0, font.isSystem);
  EXPECT_EQ(1, font.underline);
  // With a scale of 17 / 13, 12 points become 15.69, rounded to 16, doubled to 32 and divided back
  // to 24.47 points.
  EXPECT_NEAR(static_cast<int>(std::floor(scale * 12 + 0.5) * 2) / scale, font.font->PointSize(),
              1e-3);

  // Sized: the family and size of the control plus a delta in line units; modes pick styles.
  LGuiFont sized;
  // The control's font is bold but the argument is false, so no trait may be left. With a scale of
  // 17 / 13 the size is 12 + 1.53 = 13.53.
  LGuiFont::FromControlSized(&sized, serif.get(), 2, false, true);
  EXPECT_EQ("DejaVu Serif", sized.font->Family());
  EXPECT_EQ(0u, sized.font->Traits());
  EXPECT_NEAR(12 + 2 / scale, sized.font->PointSize(), 1e-3);
  EXPECT_EQ(1, sized.underline);
  // A null control falls back to the system font, and a delta of 0 leaves its size exact.
  LGuiFont::FromControlSized(&sized, nullptr, 0, true, false);
  EXPECT_EQ(1, sized.isSystem);
  EXPECT_DOUBLE_EQ(gfx::kSystemFontSize, sized.font->PointSize());

  struct ModeCase {
    int bold, italic, underline;
    uint32_t traits;
    uint8_t underlined;
  };
  // The first row follows the control, which is bold, upright and underlined. In the others 2
  // turns a style on, while 1 and 5 both turn it off, even where the control has it.
  const ModeCase modes[] = {{0, 0, 0, gfx::kBoldFontTrait, 1},
                            {1, 2, 1, gfx::kItalicFontTrait, 0},
                            {2, 5, 2, gfx::kBoldFontTrait, 1}};
  for (const ModeCase& m : modes) {
    LGuiFont made;
    LGuiFont::FromControlFont(&made, serif.get(), "DejaVu Sans Mono", m.bold, m.italic, m.underline,
                              0, 1.5f);
    EXPECT_EQ("DejaVu Sans Mono", made.font->Family());
    EXPECT_EQ(m.traits, made.font->Traits()) << m.bold << m.italic;
    EXPECT_EQ(m.underlined, made.underline) << m.underline;
    // The control's 12 points times 1.5.
    EXPECT_DOUBLE_EQ(18, made.font->PointSize());
  }
  serif->RemoveFromSuperview();
}

}  // namespace
