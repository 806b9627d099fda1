/*
 * Builds a small window with known shapes and checks it in two ways: by the pixels of a rendered
 * PNG and by the text and lookups of its view tree. MakeScene gives both tests the same window, so
 * the frames, tags and colours it sets are the numbers that the expectations repeat. The render
 * test runs once for each screen scale and reads its points in window points, while the inspection
 * test compares whole dump lines. A change to the scene therefore has to be carried into both
 * tests.
 */
#include "platform/appkit/view_tree_query.h"

#include <gtest/gtest.h>

#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "tests/support/temp_home.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

const gfx::Color kRed{1, 0, 0, 1};
const gfx::Color kBlue{0, 0, 1, 1};
const gfx::Color kBlack{0, 0, 0, 1};

// Keeps shared owners of the window and its views, so a test can compare the pointers a lookup
// returns with the views it built.
struct Scene {
  std::shared_ptr<Window> window;
  std::shared_ptr<RecordingView> content, red, frame, label;
};

// A 200 x 120 window: a red-filled view at (10, 10, 60, 40), a view stroking a blue rounded
// rectangle around (100, 10, 80, 60), and a line of black text at (10, 80).
Scene MakeScene() {
  Scene s;
  // The rectangle is the content's, not the frame's: a titled window adds its title bar on top,
  // which is why the dump below shows a height of 148 for a content of 120.
  s.window = std::make_shared<Window>(gfx::Rect(50, 50, 200, 120), kWindowStyleTitled);
  s.window->SetTitle("Scene");
  s.window->SetBackgroundColor({1, 1, 1, 1});
  // The empty frame does not matter, as SetContentView resizes the view to the window's content
  // area.
  s.content = std::make_shared<RecordingView>(gfx::Rect(), true);
  s.window->SetContentView(s.content);
  s.red = std::make_shared<RecordingView>(gfx::Rect(10, 10, 60, 40));
  s.red->fill = kRed;
  s.red->SetTag(101);
  s.frame = std::make_shared<RecordingView>(gfx::Rect(100, 10, 80, 60));
  s.frame->SetTag(102);
  s.frame->draw = [](gfx::Canvas& c, const gfx::Rect& bounds) {
    c.SetStrokeColor(kBlue);
    c.SetLineWidth(4);
    c.BeginPath();
    // The path runs 2 points inside the bounds and the line is 4 wide, so the stroke fills the
    // outer 4 points of the view: 10 to 14 from the top, 100 to 104 from the left.
    c.AddRoundedRect(bounds.Inset(2, 2), 10, 10);
    c.StrokePath();
  };
  s.label = std::make_shared<RecordingView>(gfx::Rect(10, 80, 180, 30));
  s.label->text = "Hello";
  s.label->SetTag(103);
  s.label->SetEnabled(false);
  s.label->draw = [](gfx::Canvas& c, const gfx::Rect&) {
    gfx::TextLayout layout("HHHH Hello", gfx::Font::SystemFont(20));
    c.DrawText(layout, {0, 0}, kBlack);
  };
  s.content->AddSubview(s.red);
  s.content->AddSubview(s.frame);
  s.content->AddSubview(s.label);
  // Shows the window without making it key, hence visible=1 and key=0 in the dump.
  s.window->OrderFront();
  return s;
}

class RenderTest : public ::testing::TestWithParam<double> {};

TEST_P(RenderTest, RenderedPngHasTheExpectedColoursAtKnownPoints) {
  const double scale = GetParam();
  // The screen has to be set before the scene is built, because the window takes its backing scale
  // from the screen when it is constructed.
  Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, scale}});
  Scene s = MakeScene();
  const std::string path = tarvel::test::TempPath("scene.png");
  ASSERT_TRUE(RenderWindowToPng(*s.window, path));
  gfx::Image png = gfx::Image::LoadPng(path);
  ASSERT_EQ(png.Width(), 200 * scale);
  ASSERT_EQ(png.Height(), 120 * scale);
  auto at = [&](double x, double y) {
    // Turns window points into a pixel index: (10.5, 10.5) is pixel (10, 10) at scale 1 and (21,
    // 21) at scale 2.
    return png.PixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
  };
  const gfx::Rgba8 red{255, 0, 0, 255}, white{255, 255, 255, 255}, blue{0, 0, 255, 255};
  EXPECT_EQ(at(40, 30), red);
  EXPECT_EQ(at(10.5, 10.5), red);  // the top-left corner of the red view
  EXPECT_EQ(at(69.5, 49.5), red);  // its bottom-right corner
  EXPECT_EQ(at(71, 30), white);
  EXPECT_EQ(at(5, 5), white);
  EXPECT_EQ(at(140, 12.5), blue);  // the top edge of the rounded rectangle
  EXPECT_EQ(at(102.5, 40), blue);  // its left edge
  EXPECT_EQ(at(140, 40), white);   // inside it
  // The corner's arc is centred on (112, 22) and its stroke reaches 12 points out; this point is
  // about 15.6 away, so the background shows.
  EXPECT_EQ(at(101, 11), white);   // outside its rounded corner
  // The text: dark ink inside the line, none below it.
  int dark = 0, belowDark = 0;
  for (int y = 80; y < 104; ++y)
    for (int x = 10; x < 190; ++x)
      dark += at(x + 0.5, y + 0.5).r < 100;
  // One row at 108.5 is enough: it is still inside the label, which ends at 110, but under the
  // text.
  for (int x = 10; x < 190; ++x)
    belowDark += at(x + 0.5, 108.5).r < 100;
  EXPECT_GT(dark, 50);
  EXPECT_EQ(belowDark, 0);
  // The left stem of the first "H" crosses the middle of the line within its first few points.
  int stem = 0;
  // Half-point steps visit each pixel column at scale 2, so a thin stem cannot fall between two
  // samples.
  for (double x = 10.5; x < 16; x += 0.5)
    stem += at(x, 90).r < 100;
  EXPECT_GT(stem, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderTest, ::testing::Values(1.0, 2.0));

TEST(InspectionTest, TreeDumpListsEveryViewAndFindsByTagAndText) {
  Scene s = MakeScene();
  std::string dump = DumpViewTree(s.window->ContentView());
  EXPECT_EQ(dump,
            "RecordingView tag=0 frame=(0,0,200,120) hidden=0 enabled=1\n"
            "  RecordingView tag=101 frame=(10,10,60,40) hidden=0 enabled=1\n"
            "  RecordingView tag=102 frame=(100,10,80,60) hidden=0 enabled=1\n"
            "  RecordingView tag=103 frame=(10,80,180,30) hidden=0 enabled=0 text=\"Hello\"\n");
  std::string window = DumpWindow(*s.window);
  EXPECT_EQ(window.substr(0, window.find('\n')),
            "Window #" + std::to_string(s.window->WindowNumber()) +
                " title=\"Scene\" frame=(50,50,200,148) visible=1 key=0 level=0");
  EXPECT_NE(window.find("\n    RecordingView tag=103"), std::string::npos);

  EXPECT_EQ(FindViewWithTag(s.content.get(), 102), s.frame.get());
  EXPECT_EQ(FindViewWithTag(s.content.get(), 999), nullptr);
  EXPECT_EQ(FindViewWithText(s.content.get(), "Hello"), s.label.get());
  EXPECT_EQ(FindViewWithText(s.content.get(), "Bye"), nullptr);
  // Hidden views stay in the dump; only their flag changes.
  s.label->SetHidden(true);
  EXPECT_NE(DumpViewTree(s.content.get()).find("tag=103 frame=(10,80,180,30) hidden=1"),
            std::string::npos);
}

}  // namespace
}  // namespace appkit
