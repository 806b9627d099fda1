/*
 * Draws a toolbar button with a drop-down arrow and runs its own event loop while the mouse is
 * held down. MouseDown records which part was pressed, follows the pointer through bClicked and
 * sends the action only for a release inside. The receiver of the action can then ask
 * isSplitTypeArrowClicked which part was meant. DrawRect reads the same flags, so each change of
 * them is followed by a redraw request. Icon position, arrow hit test and drawing all start from
 * IconX and must change together.
 */
#include "gui/toolbar/cocoa_drop_down_button.h"

#include <cmath>

#include "gui/images/gui_image.h"
#include "gui/toolbar/tint_image.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/tracking_area.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image_filters.h"

namespace {

constexpr double kIconSize = 32;
// Bound of one wait for the release while tracking a press.
constexpr int64_t kTrackingWaitMs = 60000;

gfx::Color White(double white, double alpha = 1) {
  return gfx::Color{white, white, white, alpha};
}

// The picture with `color` at `alpha` laid over it where it is opaque (its alpha is kept), as
// a source-atop fill does.
std::shared_ptr<const gfx::Image> FillAtop(const gfx::Image& picture,
                                           const gfx::Color& color,
                                           double alpha) {
  // Each colour channel c becomes c * (1 - alpha) + colour * alpha. For the disabled look, 0.8627
  // at 0.55, black turns into about 0.47 and white into about 0.92.
  gfx::ColorMatrix matrix;
  matrix.red[0] = matrix.green[1] = matrix.blue[2] = 1 - alpha;
  matrix.bias[0] = color.red * alpha;
  matrix.bias[1] = color.green * alpha;
  matrix.bias[2] = color.blue * alpha;
  return std::make_shared<const gfx::Image>(gfx::ApplyColorMatrix(picture, matrix));
}

}  // namespace

LCocoaDropDownButton::LCocoaDropDownButton(const gfx::Rect& frame, bool whole)
    : appkit::Button(frame), bWholeType(whole) {
  UpdateTrackingAreas();
}

void LCocoaDropDownButton::UpdateTrackingAreas() {
  // The old area still has the former bounds, so it is taken off before its replacement goes on.
  if (trackingArea)
    RemoveTrackingArea(trackingArea.get());
  trackingArea = std::make_shared<appkit::TrackingArea>(Bounds(),
                                                        appkit::kTrackingMouseEnteredAndExited |
                                                            appkit::kTrackingActiveInKeyWindow |
                                                            appkit::kTrackingEnabledDuringMouseDrag,
                                                        this);
  AddTrackingArea(trackingArea);
}

LCocoaDropDownButton::~LCocoaDropDownButton() = default;

// Centres the icon and arrow as a group and drops the fraction. At width 60 the split type gives
// 5.5, so 5, and the whole type gives 3 + 5 = 8.
int LCocoaDropDownButton::IconX(double width, bool whole) {
  return whole ? static_cast<int>(3 + (width - 50) / 2) : static_cast<int>((width - 49) / 2);
}

// Call this before the first draw: the constructor sets neither the colours nor the gradient
// stops.
void LCocoaDropDownButton::updateColors() {
  crStart = White(0.627);
  crEnd = White(0.8235);
  crBorder = White(0.5098);
  crArrow = White(0.098);
  crBorderDisabled = White(0.5098, 0.55);
  crArrowDisabled = White(0.098, 0.55);
  theGradient.stops = {{0, crStart}, {1, crEnd}};
}

void LCocoaDropDownButton::setIconID(int icon) {
  _iconID = icon;
  LGuiImage picture;
  if (!picture.LoadResourceNumbered(icon, static_cast<int>(kIconSize),
                                    static_cast<int>(kIconSize))) {
    // Without pictures DrawRect leaves the icon out, while iconID() still returns the number asked
    // for.
    imgNormal = imgHighlighted = imgDisabled = nullptr;
    return;
  }
  imgNormal = picture.image;
  imgHighlighted =
      FillAtop(*picture.image, gfx::Color{0, 0, 0, 1}, SystemIsAtLeast(10, 14) ? 0.3 : 0.75);
  imgDisabled = FillAtop(*picture.image, White(0.8627), 0.55);
  SetNeedsDisplay(true);
}

void LCocoaDropDownButton::MouseDown(const appkit::Event& event) {
  if (!IsEnabled())
    return;
  // The action may run a command that drops the toolbar item holding this button. This reference
  // keeps the object alive for the redraw request after it, and it requires that the button is
  // owned by a shared_ptr.
  std::shared_ptr<appkit::View> hold = shared_from_this();
  const gfx::Point down = ConvertPointFromView(event.LocationInWindow(), nullptr);
  bClicked = true;
  // Decided once from the point of the press, so dragging to the other part doesn't change it. At
  // width 59 the icon starts at 5 and the arrow part at 41, where the divider is drawn. For the
  // whole type it is true on every press.
  bSplitTypeArrowClicked = bWholeType || down.x >= IconX(Frame().Width(), false) + 36;
  SetNeedsDisplay(true);
  // Entering and leaving reach us as drags: the window turns them into tracking events only when
  // it dispatches them, and this loop takes them from the queue first.
  const appkit::EventMask mask = appkit::kLeftMouseUpMask | appkit::kMouseEnteredMask |
                                 appkit::kMouseExitedMask | appkit::kLeftMouseDraggedMask;
  appkit::Application& app = appkit::Application::Shared();
  while (std::optional<appkit::Event> next =
             app.NextEventMatchingMask(mask, kTrackingWaitMs, true)) {
    const gfx::Point at = ConvertPointFromView(next->LocationInWindow(), nullptr);
    const bool inside = Bounds().ContainsMouse(at, IsFlipped());
    bool done = false;
    switch (next->Type()) {
      case appkit::EventType::kMouseExited:
        bClicked = false;
        break;
      case appkit::EventType::kMouseEntered:
        bClicked = true;
        break;
      case appkit::EventType::kLeftMouseDragged:
        bClicked = inside;
        break;
      default:  // the release
        bClicked = false;
        done = true;
        // bClicked is already false here, so the button no longer counts as pressed while the
        // action runs.
        if (inside)
          (void)SendAction();
        break;
    }
    SetNeedsDisplay(true);
    if (done)
      return;
  }
  // Reached when a wait ends without an event: the press is dropped and no action is sent.
  bClicked = false;
  SetNeedsDisplay(true);
}

// The view is flipped, so y grows downwards and the triangle, 8 wide and 4 high, points down.
void LCocoaDropDownButton::DrawArrow(gfx::Canvas& canvas, double left, double top) const {
  canvas.SetFillColor(IsEnabled() ? crArrow : crArrowDisabled);
  canvas.BeginPath();
  canvas.MoveTo(gfx::Point{left, top});
  canvas.LineTo(gfx::Point{left + 8, top});
  canvas.LineTo(gfx::Point{left + 4, top + 4});
  canvas.ClosePath();
  canvas.FillPath();
}

void LCocoaDropDownButton::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  const double x0 = IconX(Frame().Width(), bWholeType);
  auto fillPressed = [&](const gfx::Rect& rect) {
    canvas.Save();
    canvas.ClipToRect(rect);
    // In the flipped view MaxY is the bottom edge, so crStart is at the bottom and crEnd at the
    // top.
    canvas.DrawLinearGradient(theGradient, gfx::Point{rect.X(), rect.MaxY()},
                              gfx::Point{rect.X(), rect.Y()}, false);
    canvas.Restore();
    canvas.SetStrokeColor(crBorder);
    canvas.SetLineWidth(1);
    // A line of width 1 is centred on its path; the inset of 0.5 keeps all of it inside the
    // rectangle.
    canvas.StrokeRect(rect.Inset(0.5, 0.5));
  };
  // Filled before the picture is drawn, so the icon lies on top of it.
  if (bWholeType && bClicked)
    fillPressed(Bounds());
  // Disabled wins over pressed.
  const std::shared_ptr<const gfx::Image>& picture =
      !IsEnabled() ? imgDisabled : (bClicked ? imgHighlighted : imgNormal);
  if (picture)
    canvas.DrawImage(*picture, gfx::Rect(x0, 3, kIconSize, kIconSize), gfx::Rect(), 1);
  if (bWholeType) {
    DrawArrow(canvas, x0 + 35, 11);
    return;
  }
  // The pressed box spans 38 to 50 from the icon's start and replaces the divider at 36. Pressing
  // the icon part keeps the divider.
  if (bClicked && bSplitTypeArrowClicked) {
    fillPressed(gfx::Rect(x0 + 38, 3, 12, kIconSize));
  } else {
    canvas.SetFillColor(IsEnabled() ? crBorder : crBorderDisabled);
    canvas.FillRect(gfx::Rect(x0 + 36, 4, 1, 29));
  }
  DrawArrow(canvas, x0 + 40, 27);
}
