#include "platform/x11/x11_title_bar.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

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

// A window manager's task list and our title bar name every titled window: by its title, or by the
// program's name when it has none; a window without a title bar keeps its own (empty) name.
TEST(TitleBarTitleTest, ATitledWindowWithoutATitleShowsTheProgramsName) {
  const struct {
    uint64_t style;
    const char* title;
    const char* shown;
  } cases[] = {
      {kWindowStyleTitled, "Email Send Success", "Email Send Success"},
      {kWindowStyleTitled, "", "Tarvel"},
      {kWindowStyleBorderless, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 100), c.style);
    window->SetTitle(c.title);
    EXPECT_EQ(c.shown, X11TitleBar::ShownTitle(*window));
  }
}

}  // namespace
}  // namespace appkit
