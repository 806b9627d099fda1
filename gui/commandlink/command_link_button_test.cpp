/*
 * Checks the command-link button in a real window: its stored texts, the commands a click posts,
 * its preferred size and the colours it paints. Input comes either as mouse events posted to the
 * window, which cover the view's handling too, or as direct calls to the button's handlers. Posted
 * commands show up in the window's record only once the run loop has run, so the tests call Run()
 * before counting them. Expected sizes are worked out from the window's character width and
 * height, not from fixed numbers.
 */
#include "gui/commandlink/command_link_button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gui/paint/paint_context.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

constexpr int kLinkId = 300;

// Rounds the same way as the button's layout, so that expected sizes match to the pixel.
int HalfUp(double x) {
  return static_cast<int>(x + 0.5);
}

class CommandLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(600, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
    runloop::Main().RunUntilIdle();
    window_.commands.clear();  // the window's own ready command
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // The id is the same each time, so a test that makes a second button calls Remove() first;
  // otherwise two views would share kLinkId. The frame is 400 by 80, which the points used below
  // rely on.
  LCommandLinkButton* Make(const char* title, const char* note) {
    LCocoaCommandLinkButton* view = CreateCommandLinkButtonView(&window_, kLinkId, title, note);
    view->SetFrame(gfx::Rect(10, 10, 400, 80));
    return view->cmdLinkBtn();
  }
  // Takes the button's view out of the window (unbound first: the view owns the button).
  void Remove() {
    auto* view = static_cast<LCocoaCommandLinkButton*>(window_.GetControlView(kLinkId));
    view->cmdLinkBtn()->Detach();
    view->RemoveFromSuperview();
  }
  // Turns a point in the button's view into the window coordinates that the posted events take.
  gfx::Point InView(double x, double y) {
    appkit::View* view = window_.GetControlView(kLinkId);
    return view->ConvertPointToView(gfx::Point{x, y}, nullptr);
  }
  void Run() { runloop::Main().RunUntilIdle(); }

  tarvel::test::RecordingWindow window_;
};

TEST_F(CommandLinkTest, MnemonicMarksGoAndLongTextsAreCutAtACharacterBoundary) {
  // At most 259 bytes are kept. The two bytes of é would be numbers 259 and 260, so the whole
  // character goes and 258 remain.
  const std::string longTitle = std::string(258, 'a') + "\xC3\xA9";  // 260 bytes, é last
  struct Case {
    std::string given;
    std::string shown;
  } cases[] = {
      {"&Open", "Open"},
      {"Save && close", "Save & close"},
      {"A&&&B", "A&B"},
      {longTitle, std::string(258, 'a')},
      {"&&" + std::string(300, 'b'), "&" + std::string(258, 'b')},
  };
  for (const Case& c : cases) {
    LCommandLinkButton* button = Make(c.given.c_str(), c.given.c_str());
    EXPECT_EQ(c.shown, button->title) << c.given;
    EXPECT_EQ(c.shown, button->note);
    EXPECT_EQ(c.shown, window_.GetControlView(kLinkId)->InspectionText());
    Remove();
  }
}

TEST_F(CommandLinkTest, OnlyAPressAndReleaseInsidePostsTheIdOnce) {
  LCommandLinkButton* button = Make("&Open", "a file");
  // Pressed, dragged out and released outside: nothing.
  appkit::PostMouseDown(*window_.window, InView(20, 20));
  // Outside the 400 by 80 view in both directions.
  appkit::PostMouseDrag(*window_.window, InView(500, 150));
  appkit::PostMouseUp(*window_.window, InView(500, 150));
  Run();
  EXPECT_TRUE(window_.commands.empty());
  EXPECT_FALSE(button->pressed);

  // Pressed and released inside: the id, posted, so it arrives after the release is handled.
  appkit::PostMouseDown(*window_.window, InView(20, 20));
  appkit::PostMouseUp(*window_.window, InView(30, 25));
  Run();
  EXPECT_EQ((std::vector<uint32_t>{kLinkId}), window_.commands);

  // Called directly, with no run loop in between, to show that the command waits in the queue.
  button->OnLButtonDown(5, 5);
  button->OnLButtonUp(5, 5);
  EXPECT_EQ(1u, window_.commands.size()) << "not before the release has been handled";
  Run();
  EXPECT_EQ(2u, window_.commands.size());
  button->OnMouseEnter();
  button->OnLButtonDown(5, 5);
  button->OnMouseLeave();
  // The release is inside, but the leave before it has already cleared the press, so the count
  // stays at 2.
  button->OnLButtonUp(5, 5);
  Run();
  EXPECT_EQ(2u, window_.commands.size()) << "leaving while held clears the press";
}

TEST_F(CommandLinkTest, TheNoteWrapsAtSixtyTwoCharacterWidths) {
  const double u = window_.charWidthPixels;
  const double v = window_.charHeightPixels;
  const int sides = 2 * (HalfUp(1.25 * u) + HalfUp(1.2 * u) + HalfUp(0.25 * u));
  int w = 0, h = 0;
  std::string longNote;
  // Forty times 20 characters is 800, far more than the 62 character widths a line may take.
  for (int i = 0; i < 40; ++i)
    longNote += "a note that goes on ";
  Make("Go", longNote.c_str())->GetPreferredSize(&w, &h);
  EXPECT_EQ(HalfUp(62 * u) + sides, w);
  Remove();
  int shortW = 0, shortH = 0;
  Make("Go", "short note")->GetPreferredSize(&shortW, &shortH);
  // The button measures in device pixels, so the font used for comparison is scaled by the backing
  // scale as well as by the note's 0.85.
  const double scale = window_.BackingScale();
  const double noteWidth =
      gfx::TextLayout("short note", gfx::Font::SystemFont(gfx::kSystemFontSize * 0.85 * scale))
          .Measure()
          .width;
  // A note below the limit keeps its one-line width, rounded up, plus the slack of 1.5 character
  // widths.
  EXPECT_EQ(static_cast<int>(std::ceil(noteWidth)) + HalfUp(1.5 * u) + sides, shortW);
  EXPECT_GT(h, shortH) << "the long note takes more lines";
  EXPECT_GT(shortH, 3 * HalfUp(0.59 * v)) << h << " " << shortH << " " << v;
}

TEST_F(CommandLinkTest, WithoutAWindowItMeasuresAndPaintsNothing) {
  LCommandLinkButton button;
  // Starting from -1 shows that the zeros are really written.
  int w = -1, h = -1;
  button.GetPreferredSize(&w, &h);
  EXPECT_EQ(0, w + h);
  gfx::Image image = gfx::Image::Create(40, 40);
  {
    gfx::Canvas canvas(image);
    LPaintContext context;
    context.cg = &canvas;
    // With the pointer inside, Paint would normally fill the background, so a transparent pixel
    // shows that it returned early.
    button.mouseInside = true;
    button.Paint(context);
  }
  EXPECT_EQ(0, image.PixelAt(20, 20).a);
}

TEST_F(CommandLinkTest, TheHighlightIsGrey225AndGrey200WhilePressed) {
  LCommandLinkButton* button = Make("Open", "a file");
  const double s = window_.BackingScale();
  auto pixelInside = [&] {
    button->Redraw();
    const gfx::Image picture = window_.window->RenderContent();
    // The point is (390, 70) in the view, 10 units from two of its edges and clear of border and
    // text; the scale turns it into picture pixels.
    return picture.PixelAt(static_cast<int>((10 + 390) * s), static_cast<int>((10 + 70) * s));
  };
  const gfx::Rgba8 plain = pixelInside();
  EXPECT_NE(225, plain.r);
  // Its tracking area starts out assuming the pointer inside: out first, then in.
  appkit::PostMouseMove(*window_.window, InView(200, 100));
  appkit::PostMouseMove(*window_.window, InView(200, 40));
  Run();
  // The view is 80 high, so the move to y = 100 was outside and the one to y = 40 came back in.
  ASSERT_TRUE(button->mouseInside) << "the pointer coming in";
  EXPECT_EQ((gfx::Rgba8{225, 225, 225, 255}), pixelInside());
  button->OnLButtonDown(3, 3);
  EXPECT_EQ((gfx::Rgba8{200, 200, 200, 255}), pixelInside());
  // Leaving clears both the hover and the press, so the picture returns to the plain one.
  button->OnMouseLeave();
  EXPECT_EQ(plain, pixelInside());
}

}  // namespace
