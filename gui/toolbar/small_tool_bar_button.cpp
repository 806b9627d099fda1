/*
 * Draws a small toolbar button and turns a press and release into a posted command. SetImages
 * derives the pressed and disabled pictures once, so Paint only has to choose among the three.
 * That choice depends on the button's own pressed field and on two states kept by the view: its
 * enabled state and its selected flag.
 */
#include "gui/toolbar/small_tool_bar_button.h"

#include "gui/commands/command_delivery.h"
#include "gui/drawn/drawn_frames.h"
#include "gui/images/gui_image.h"
#include "gui/paint/paint_context.h"
#include "gui/toolbar/tint_image.h"
#include "platform/appkit/view.h"
#include "platform/graphics/image_filters.h"

namespace {

const char kSelectedKey = 0;  // the associated flag of a small button's view

LGuiColorAlpha Grey(uint8_t level) {
  return LGuiColorAlpha::FromBytes(level, level, level);
}

}  // namespace

// The address of kSelectedKey serves both as the key and as the non-null value that means "on";
// null means "off".
void SetSmallButtonSelected(appkit::View* view, bool on) {
  if (view)
    view->SetAssociatedPointer(&kSelectedKey, on ? const_cast<char*>(&kSelectedKey) : nullptr);
}

bool IsSmallButtonSelected(appkit::View* view) {
  return view && view->AssociatedPointer(&kSelectedKey) != nullptr;
}

void LSmallToolBarButton::SetImages(std::shared_ptr<const gfx::Image> icon) {
  normalImage = icon;
  // The derived images are cleared first, so an empty icon does not leave the previous icon's
  // variants behind.
  pressedImage = nullptr;
  disabledImage = nullptr;
  if (!icon || icon->IsEmpty())
    return;
  pressedImage =
      std::make_shared<const gfx::Image>(gfx::ApplyColorControls(*icon, 0.25, -0.35, 0.25));
  disabledImage = std::make_shared<const gfx::Image>(
      SystemIsAtLeast(10, 15) ? gfx::GreyVersion(*icon, 0.5)
                              : gfx::ApplyColorControls(*icon, 0.5, 0, 0.6));
}

void LSmallToolBarButton::Paint(LPaintContext& context) {
  appkit::View* view = DrawingView();
  // The picture keeps a 3-pixel margin: a button 48 wide draws it 42 by 42 at (3, 3).
  const int side = width - 6;
  auto draw = [&](const std::shared_ptr<const gfx::Image>& picture) {
    if (picture)
      context.DrawImageInRect(LGuiImage::FromCGImage(picture), 3, 3, side, side, false, 255);
  };
  // The pressed or selected look is decided first and returns, so it takes precedence over the
  // disabled image.
  if (pressed || (checkable && IsSmallButtonSelected(view))) {
    FillRectGradient(context, Grey(160), Grey(210), /*vertical=*/true, 0, 0, width, height);
    draw(pressedImage);
    context.SetLineWidth(1);
    context.FrameRect(0, 0, width, height, Grey(130));
    return;
  }
  draw(view && !view->IsEnabled() ? disabledImage : normalImage);
}

void LSmallToolBarButton::OnLButtonDown(int32_t, int32_t) {
  appkit::View* view = DrawingView();
  if (!view || !view->IsEnabled())
    return;
  pressed = true;
  Redraw();
}

// Leaving the button cancels the press, so a release that follows posts nothing.
void LSmallToolBarButton::OnMouseLeave() {
  if (!pressed)
    return;
  pressed = false;
  Redraw();
}

void LSmallToolBarButton::OnLButtonUp(int32_t, int32_t) {
  if (!pressed)
    return;
  if (appkit::View* view = DrawingView())
    (void)PostCommand(GetWindow(), static_cast<uint32_t>(view->Tag()));
  pressed = false;
  Redraw();
}
