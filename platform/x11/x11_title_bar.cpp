/*
 * Paints a window's title bar into an image and tells which part of it lies under a point. Draw
 * and HitTest both take the button places from ButtonRect and the style bits from kButtons, so
 * what is seen and what is hit stay together. Nothing is kept between calls: each one reads the
 * window's present state.
 */
#include "platform/x11/x11_title_bar.h"

#include <cmath>
#include <string>

#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/gradient.h"
#include "platform/graphics/text_layout.h"

namespace appkit {
namespace {

constexpr double kButtonDiameterPt = 12;
constexpr double kButtonSpacingPt = 8;
constexpr double kFirstButtonLeftPt = 9;
constexpr double kTitleMarginPt = 8;

struct Button {
  TitleBarPart part;
  WindowButton button;
  uint64_t styleBit;
  gfx::Color color;
};

// The index is also the button's place from the left, and the loops below count to 3, so order and
// length matter.
const Button kButtons[] = {
    {TitleBarPart::kClose, WindowButton::kClose, kWindowStyleClosable,
     gfx::Color::FromRgba8(0xEC, 0x5F, 0x56)},
    {TitleBarPart::kMiniaturize, WindowButton::kMiniaturize, kWindowStyleMiniaturizable,
     gfx::Color::FromRgba8(0xF4, 0xBE, 0x4F)},
    {TitleBarPart::kZoom, WindowButton::kZoom, kWindowStyleResizable,
     gfx::Color::FromRgba8(0x61, 0xC5, 0x54)},
};

// Left edges fall at 9, 29 and 49 points; the last button ends at 61.
gfx::Rect ButtonRect(int index) {
  const double top = (kTitleBarHeight - kButtonDiameterPt) / 2;
  return gfx::Rect(kFirstButtonLeftPt + index * (kButtonDiameterPt + kButtonSpacingPt), top,
                   kButtonDiameterPt, kButtonDiameterPt);
}

}  // namespace

double X11TitleBar::HeightPt(const Window& window) {
  return window.Frame().Height() - window.ContentRect().Height() > 0 ? kTitleBarHeight : 0;
}

std::string X11TitleBar::ShownTitle(const Window& window) {
  if (window.Title().empty() && (window.StyleMask() & kWindowStyleTitled))
    return kX11ProgramClass;
  return window.Title();
}

gfx::Image X11TitleBar::Draw(const Window& window, double scale) {
  const double widthPt = window.Frame().Width();
  // The image is in whole device pixels: 100.3 points at scale 2 make 201.
  gfx::Image image = gfx::Image::Create(static_cast<int>(std::lround(widthPt * scale)),
                                        static_cast<int>(std::lround(kTitleBarHeight * scale)));
  if (image.IsEmpty())
    return image;
  gfx::Canvas canvas(image);
  // From here on all drawing is in points.
  canvas.Scale(scale, scale);
  const gfx::Rect bar(0, 0, widthPt, kTitleBarHeight);
  const bool key = window.IsKeyWindow();
  canvas.Save();
  canvas.ClipToRect(bar);
  gfx::Gradient gradient{
      {{0, gfx::Color::FromRgba8(0xEE, 0xEE, 0xEE)},
       {1, gfx::Color::FromRgba8(key ? 0xD6 : 0xE6, key ? 0xD6 : 0xE6, key ? 0xD6 : 0xE6)}}};
  canvas.DrawLinearGradient(gradient, gfx::Point{0, 0}, gfx::Point{0, kTitleBarHeight}, true);
  canvas.Restore();
  canvas.SetFillColor(gfx::Color::FromRgba8(0xB4, 0xB4, 0xB4));
  canvas.FillRect(gfx::Rect(0, kTitleBarHeight - 1, widthPt, 1));

  for (int i = 0; i < 3; ++i) {
    if (window.IsStandardButtonHidden(kButtons[i].button))
      continue;
    const bool enabled = (window.StyleMask() & kButtons[i].styleBit) != 0;
    // Only the colour depends on the key state; HitTest still reports an enabled button in a
    // window that is not key.
    canvas.SetFillColor(key && enabled ? kButtons[i].color
                                       : gfx::Color::FromRgba8(0xCC, 0xCC, 0xCC));
    canvas.FillEllipseInRect(ButtonRect(i));
  }

  if (const std::string shown = ShownTitle(window); !shown.empty()) {
    gfx::TextLayout title(shown, gfx::Font::SystemFont(gfx::kSystemFontSize));
    // The same margin is kept free on both sides, so the title centres on the window and not on
    // the space beside the buttons. It is 61 + 8 = 69 points even with buttons hidden: a 200-point
    // window leaves 62, and one of 138 or less shows no title.
    const double left = ButtonRect(2).MaxX() + kTitleMarginPt;
    const double available = widthPt - 2 * left;
    if (available > 0) {
      title.SetWidth(available);
      title.SetLineBreakMode(gfx::LineBreakMode::kTruncateTail);
      title.SetAlignment(gfx::TextAlignment::kCenter);
      const gfx::Size size = title.Measure();
      canvas.DrawText(
          title, gfx::Point{left, (kTitleBarHeight - size.height) / 2},
          key ? gfx::Color::FromRgba8(0x30, 0x30, 0x30) : gfx::Color::FromRgba8(0x90, 0x90, 0x90));
    }
  }
  return image;
}

TitleBarPart X11TitleBar::HitTest(const Window& window, gfx::Point point) {
  // A height of 0 fails this test for every y, so a window without a bar gives kNone.
  if (point.y < 0 || point.y >= HeightPt(window) || point.x < 0 ||
      point.x >= window.Frame().Width())
    return TitleBarPart::kNone;
  for (int i = 0; i < 3; ++i) {
    if (window.IsStandardButtonHidden(kButtons[i].button))
      continue;
    // Each button is hit in a square 2 points larger on every side, which leaves 4 points of bar
    // between neighbours.
    if (ButtonRect(i).Inset(-2, -2).Contains(point))
      return (window.StyleMask() & kButtons[i].styleBit) ? kButtons[i].part : TitleBarPart::kBar;
  }
  return TitleBarPart::kBar;
}

}  // namespace appkit
