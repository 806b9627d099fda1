#include "platform/appkit/toolbar.h"

#include <gtest/gtest.h>

#include "platform/appkit/testing_views.h"
#include "platform/appkit/window.h"
#include "platform/appkit/x11_title_bar.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

TEST(ToolbarTest, AShownToolbarTakesAStripAtTheTopOfTheContentArea) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 200), kDocumentStyle);
  auto content = std::make_shared<RecordingView>(gfx::Rect(), /*flipped=*/true);
  content->fill = gfx::Color{0, 0, 1, 1};
  window->SetContentView(content);
  EXPECT_EQ(0, window->ToolbarHeight());
  window->ToggleToolbarShown();  // nothing without a toolbar
  EXPECT_EQ(200, content->Frame().Height());

  auto toolbar = std::make_shared<Toolbar>("main");
  window->SetToolbar(toolbar);
  EXPECT_EQ(kToolbarHeight, window->ToolbarHeight());
  EXPECT_EQ(gfx::Rect(0, 0, 300, 200 - kToolbarHeight), content->Frame());
  EXPECT_EQ(200, window->ContentRect().Height());  // the content area itself is unchanged

  // The strip is drawn above the content view: its top rows are not the view's blue.
  gfx::Image image = window->RenderContent();
  const gfx::Rgba8 blue{0, 0, 255, 255};
  EXPECT_NE(blue, image.PixelAt(150, 5));
  EXPECT_EQ(blue, image.PixelAt(150, 100));

  window->ToggleToolbarShown();
  EXPECT_FALSE(toolbar->IsVisible());
  EXPECT_EQ(0, window->ToolbarHeight());
  EXPECT_EQ(200, content->Frame().Height());
  window->ToggleToolbarShown();
  EXPECT_EQ(200 - kToolbarHeight, content->Frame().Height());

  // Growing the window keeps the strip.
  window->SetContentSize(gfx::Size{300, 260});
  EXPECT_EQ(260 - kToolbarHeight, content->Frame().Height());
}

TEST(TitleBarButtonsTest, HiddenButtonsAreLeftOutOfTheTitleBar) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 100), kDocumentStyle);
  window->MakeKeyAndOrderFront();
  ASSERT_TRUE(window->IsKeyWindow());  // key windows draw their buttons in colour
  // Button centres: 9 + 6 = 15, then every 20 points.
  const gfx::Point miniaturize{35, 14}, zoom{55, 14};
  EXPECT_EQ(TitleBarPart::kMiniaturize, X11TitleBar::HitTest(*window, miniaturize));
  gfx::Image shown = X11TitleBar::Draw(*window, 1);

  window->SetStandardButtonHidden(WindowButton::kMiniaturize, true);
  window->SetStandardButtonHidden(WindowButton::kZoom, true);
  EXPECT_TRUE(window->IsStandardButtonHidden(WindowButton::kZoom));
  EXPECT_FALSE(window->IsStandardButtonHidden(WindowButton::kClose));
  EXPECT_EQ(TitleBarPart::kBar, X11TitleBar::HitTest(*window, miniaturize));
  EXPECT_EQ(TitleBarPart::kBar, X11TitleBar::HitTest(*window, zoom));
  EXPECT_EQ(TitleBarPart::kClose, X11TitleBar::HitTest(*window, gfx::Point{15, 14}));
  // The style still allows it: only the button is gone.
  EXPECT_TRUE(window->StyleMask() & kWindowStyleMiniaturizable);

  gfx::Image hidden = X11TitleBar::Draw(*window, 1);
  EXPECT_FALSE(shown.PixelAt(35, 14) == hidden.PixelAt(35, 14));
  EXPECT_EQ(hidden.PixelAt(100, 14), hidden.PixelAt(35, 14));  // plain bar where it was
  EXPECT_EQ(shown.PixelAt(15, 14), hidden.PixelAt(15, 14));    // the close button stays
}

}  // namespace
}  // namespace appkit
