/*
 * Places a tooltip panel around a screen point and controls how long it stays up. The move methods
 * turn their input into nsPoint, choose a tooltipPlace whose rectangle fits the main screen, and
 * end in updateTooltip(), which lays out the view and moves the panel. show() starts a timer and
 * two mouse monitors, and hide() undoes both. The callbacks hold a plain this pointer, so the
 * destructor removes the timer, the monitors and the parent observer.
 */
#include "gui/tooltip/tooltip_impl.h"

#include <algorithm>

#include "gui/tooltip/tooltip_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window_constants.h"

namespace {

constexpr appkit::EventMask kMouseDownMask =
    appkit::kLeftMouseDownMask | appkit::kRightMouseDownMask | appkit::kOtherMouseDownMask;

}  // namespace

LCocoaTooltipImpl::LCocoaTooltipImpl() : LCocoaTooltipImpl("", false) {}

LCocoaTooltipImpl::LCocoaTooltipImpl(const std::string& text, bool bubbleTipShape)
    : appkit::Panel(gfx::Rect(0, 0, 1, 1), 0), nszText(text), bBubbletip(bubbleTipShape) {
  SetBackgroundColor(gfx::Color{0, 0, 0, 0});
  SetOpaque(false);
  SetWorksWhenModal(true);
  SetFloatingPanel(true);
  SetIgnoresMouseEvents(true);
  // Named by its text, as the system's window lists and screen readers show it.
  SetTitle(text);
  tooltipView_ = std::make_shared<LCocoaTooltipView>(gfx::Rect(0, 0, 1, 1), text, bubbleTipShape);
  SetContentView(tooltipView_);
  if (!nszText.empty())
    resizeContent();
}

LCocoaTooltipImpl::~LCocoaTooltipImpl() {
  invalidateTimer();
  RemoveMonitors();
  RemoveParentObserver();
}

void LCocoaTooltipImpl::RemoveParentObserver() {
  if (parentWindowObserver)
    appkit::NotificationCenter::Default().RemoveObserver(parentWindowObserver);
  parentWindowObserver = 0;
}

// The old observer goes first, so the panel follows one parent at a time. Without a parent nothing
// is watched.
void LCocoaTooltipImpl::ParentWindowDidChange() {
  RemoveParentObserver();
  if (appkit::Window* parent = ParentWindow())
    parentWindowObserver = appkit::NotificationCenter::Default().AddObserver(
        appkit::kWindowDidResignKeyNotification, parent,
        [this](const appkit::Notification&) { hide(); });
}

void LCocoaTooltipImpl::setText(const std::string& text) {
  if (text == nszText)
    return;
  nszText = text;
  SetTitle(text);
  tooltipView_->setText(text);
  const gfx::Size size = tooltipView_->Frame().size;
  if (size.width >= 1 && size.height >= 1)
    updateTooltip();
}

uint32_t LCocoaTooltipImpl::getArrowSideFor(uint32_t place) {
  switch (place) {
    case kPlaceBelowRight:
      return kArrowTopLeft;
    case kPlaceBelow:
      return kArrowTop;
    case kPlaceBelowLeft:
      return kArrowTopRight;
    case kPlaceAboveRight:
      return kArrowBottomLeft;
    case kPlaceAbove:
      return kArrowBottom;
    case kPlaceAboveLeft:
      return kArrowBottomRight;
    case kPlaceRight:
      return kArrowLeft;
    case kPlaceLeft:
      return kArrowRight;
    default:
      return kArrowNone;
  }
}

// The incoming origin is the target point, and y grows upwards. For kPlaceBelow a 100 by 40
// rectangle at (500, 300) moves to (450, 260), which puts the middle of its top edge on the point.
gfx::Rect LCocoaTooltipImpl::offsetTooltipRect(const gfx::Rect& rect) const {
  const double w = rect.Width(), h = rect.Height();
  double dx = 0, dy = 0;
  switch (tooltipPlace) {
    case kPlaceBelowRight:
      dy = -h;
      break;
    case kPlaceBelow:
      dx = -w / 2;
      dy = -h;
      break;
    case kPlaceBelowLeft:
      dx = -w;
      dy = -h;
      break;
    case kPlaceAboveRight:
      break;
    case kPlaceAbove:
      dx = -w / 2;
      break;
    case kPlaceAboveLeft:
      dx = -w;
      break;
    case kPlaceRight:
      dy = -h / 2;
      break;
    case kPlaceLeft:
      dx = -w;
      dy = -h / 2;
      break;
    default:
      break;
  }
  return gfx::Rect(rect.X() + dx, rect.Y() + dy, w, h);
}

bool LCocoaTooltipImpl::isTooltipFit() const {
  appkit::Screen* screen = appkit::Screen::Main();
  if (!screen)
    return false;
  // The size is requested with the arrow of the place being tried, so callers can test a place by
  // setting just nsPoint and tooltipPlace.
  const gfx::Size size = tooltipView_->getSizeWithArrow(getArrowSideFor(tooltipPlace));
  return screen->Frame().ContainsRect(offsetTooltipRect(gfx::Rect(nsPoint, size)));
}

void LCocoaTooltipImpl::moveToScreenPoint(gfx::Point point) {
  APPKIT_CHECK_MAIN_THREAD();
  if (nszText.empty())
    return;
  nsPoint = point;
  if (!isTooltipFit()) {
    const uint32_t current = tooltipPlace;
    bool fits = false;
    // The loop leaves the first fitting place in tooltipPlace, where it also becomes the starting
    // choice of the next move. Right and left are not among the places tried here.
    for (uint32_t place = kPlaceBelowRight; place <= kPlaceAboveLeft && !fits; ++place) {
      if (place == current)
        continue;
      tooltipPlace = place;
      fits = isTooltipFit();
    }
    if (!fits) {
      tooltipPlace = kPlaceBelowRight;
      keepOnScreen();
    }
  }
  updateTooltip();
}

void LCocoaTooltipImpl::keepOnScreen() {
  appkit::Screen* screen = appkit::Screen::ContainingPoint(nsPoint);
  if (!screen)
    screen = appkit::Screen::Main();
  if (!screen)
    return;
  const gfx::Rect visible = screen->VisibleFrame();
  const gfx::Size size = tooltipView_->getSizeWithArrow(getArrowSideFor(tooltipPlace));
  const gfx::Rect frame = offsetTooltipRect(gfx::Rect(nsPoint, size));
  // Moved by as much as it sticks out, the left and bottom edges winning on a screen too small.
  const double x = std::max(visible.X(), std::min(frame.X(), visible.MaxX() - frame.Width()));
  const double y = std::max(visible.Y(), std::min(frame.Y(), visible.MaxY() - frame.Height()));
  // The point moves by the same amount as the frame, because updateTooltip() derives the frame
  // from it again. A frame 200 wide at x 1300 on a screen ending at 1440 goes to 1240, so the
  // point moves 60 to the left.
  nsPoint = gfx::Point{nsPoint.x + x - frame.X(), nsPoint.y + y - frame.Y()};
}

void LCocoaTooltipImpl::moveToScreenPixel(gfx::Point pixels) {
  const gfx::Rect points =
      appkit::DesktopPixelsToScreenRect(gfx::Rect(pixels.x, pixels.y, 1, 1), nullptr);
  moveToScreenPoint(points.origin);
}

void LCocoaTooltipImpl::moveToPoint(gfx::Point point, appkit::View* control) {
  if (!control || !control->GetWindow())
    return;
  // A weak reference, so the tooltip does not keep the control alive.
  hwndControl = control->weak_from_this();
  const gfx::Point inWindow = control->ConvertPointToView(point, nullptr);
  moveToScreenPoint(control->GetWindow()->ConvertPointToScreen(inWindow));
}

void LCocoaTooltipImpl::moveToControl(appkit::View* control) {
  APPKIT_CHECK_MAIN_THREAD();
  if (nszText.empty() || !control || !control->GetWindow())
    return;
  hwndControl = control->weak_from_this();
  const gfx::Rect r = control->GetWindow()->ConvertRectToScreen(
      control->ConvertRectToView(control->Bounds(), nullptr));
  const double midX = r.X() + r.Width() / 2;
  const double midY = r.Y() + r.Height() / 2;
  const struct {
    uint32_t place;
    // With y growing upwards, MinY() is the control's lower edge, where a tip placed below it has
    // to point.
    gfx::Point point;
  } tries[] = {
      {kPlaceBelow, {midX, r.MinY()}},
      {kPlaceAbove, {midX, r.MaxY()}},
      {kPlaceLeft, {r.MinX(), midY}},
      {kPlaceRight, {r.MaxX(), midY}},
  };
  for (const auto& t : tries) {
    nsPoint = t.point;
    tooltipPlace = t.place;
    if (isTooltipFit()) {
      updateTooltip();
      return;
    }
  }
  // The last try left kPlaceRight in tooltipPlace, so that place is tested first at the centre,
  // before the others.
  moveToScreenPoint(gfx::Point{midX, midY});
}

void LCocoaTooltipImpl::updateTooltip() {
  // The order matters: the arrow side affects the layout, and the panel's frame is taken from the
  // view's size after relayout().
  tooltipView_->setArrowSide(getArrowSideFor(tooltipPlace));
  tooltipView_->relayout();
  SetFrame(offsetTooltipRect(gfx::Rect(nsPoint, tooltipView_->Frame().size)));
  resizeContent();
  tooltipView_->SetNeedsDisplay(true);
}

void LCocoaTooltipImpl::resizeContent() {
  SetContentSize(tooltipView_->getSize());
}

void LCocoaTooltipImpl::show() {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* parent = ParentWindow();
  if (!parent || !parent->IsVisible())
    return;
  appkit::Window* modal = appkit::Application::Shared().ModalWindow();
  if (!parent->IsFloatingPanel() && modal && modal != parent)
    return;
  // A timer left from an earlier show() would otherwise hide the panel before its new 10 seconds
  // are over.
  invalidateTimer();
  timer = runloop::Main().AddTimer(kShowMs, [this](runloop::TimerId) { hide(); });
  appkit::Application& app = appkit::Application::Shared();
  // Added just when none is held, since a second monitor would overwrite the id needed to remove
  // the first. Global monitors see clicks going to other programs, local ones those going to this
  // program.
  if (!globalEventMonitor)
    globalEventMonitor =
        app.AddGlobalMonitor(kMouseDownMask, [this](const appkit::Event&) { hide(); });
  if (!localEventMonitor)
    localEventMonitor = app.AddLocalMonitor(kMouseDownMask, [this](appkit::Event&) {
      hide();
      return true;  // the click goes on to its window
    });
  SetLevel(appkit::WindowLevelForKey(appkit::kPopUpMenuWindowLevelKey));
  OrderFront();
  bIsShown = true;
}

// Can be called repeatedly: the timer and monitor ids are zeroed once removed, so a second call
// finds nothing to remove.
void LCocoaTooltipImpl::hide() {
  bIsShown = false;
  invalidateTimer();
  OrderOut();
  RemoveMonitors();
}

void LCocoaTooltipImpl::invalidateTimer() {
  if (timer)
    runloop::Main().RemoveTimer(timer);
  timer = 0;
}

void LCocoaTooltipImpl::RemoveMonitors() {
  appkit::Application& app = appkit::Application::Shared();
  if (localEventMonitor)
    app.RemoveMonitor(localEventMonitor);
  if (globalEventMonitor)
    app.RemoveMonitor(globalEventMonitor);
  localEventMonitor = globalEventMonitor = 0;
}

// The panel is not resized here; updateTooltip() does that at the next move.
void LCocoaTooltipImpl::setMaxWidthPts(float width) {
  tooltipView_->setMaxWidthPts(width);
}

void LCocoaTooltipImpl::setFontSizePts(float size) {
  tooltipView_->setFontSizePts(size);
}
