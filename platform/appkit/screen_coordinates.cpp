/*
 * Maps rectangles between y-up screen points and y-down desktop pixels, and fits rectangles into a
 * screen's visible frame. PlacementOf sorts a screen by where it lies against the primary, and
 * ToPixelsOn and FromPixelsOn switch on that with formulas that must stay inverses of each other.
 * Going to pixels, the screen is given or found from the origin; coming back it is searched for,
 * by converting the pixels as if they lay on one candidate after another. Points travel as
 * zero-size rectangles.
 */
#include "platform/appkit/screen_coordinates.h"

#include <algorithm>

namespace appkit {
namespace {

enum class Placement { kBesidePrimary, kRightOfPrimary, kBelowPrimary };

Placement PlacementOf(const Screen& screen, const Screen& primary) {
  // The right-hand test comes first, so a screen both right of and below the primary counts as
  // right of it and keeps the y formula of a screen beside it.
  if (&screen != &primary && screen.Frame().MinX() >= primary.Frame().Width())
    return Placement::kRightOfPrimary;
  if (&screen != &primary && screen.Frame().MaxY() <= 0)
    return Placement::kBelowPrimary;
  return Placement::kBesidePrimary;
}

gfx::Rect ToPixelsOn(const Screen& screen, const Screen& primary, const gfx::Rect& r) {
  const double pw = primary.Frame().Width();
  const double ph = primary.Frame().Height();
  const double ps = primary.BackingScaleFactor();
  const double s = screen.BackingScaleFactor();
  switch (PlacementOf(screen, primary)) {
    case Placement::kRightOfPrimary:
      // With a 1920 wide primary at scale 1 and this screen at scale 2, x 2500.5 gives (2500.5 -
      // 1920) * 2 + 1920 = 3081: only the part past the primary's edge takes this screen's scale.
      return gfx::Rect((r.X() - pw) * s + pw * ps, (ph - r.MaxY()) * s, r.Width() * s,
                       r.Height() * s);
    case Placement::kBelowPrimary:
      return gfx::Rect(r.X() * s, -r.MaxY() * s + ph * ps, r.Width() * s, r.Height() * s);
    case Placement::kBesidePrimary:
      break;
  }
  return gfx::Rect(r.X() * s, (ph - r.MaxY()) * s, r.Width() * s, r.Height() * s);
}

gfx::Rect FromPixelsOn(const Screen& screen, const Screen& primary, const gfx::Rect& px) {
  const double pw = primary.Frame().Width();
  const double ph = primary.Frame().Height();
  const double ps = primary.BackingScaleFactor();
  const double s = screen.BackingScaleFactor();
  const double w = px.Width() / s;
  const double h = px.Height() / s;
  switch (PlacementOf(screen, primary)) {
    case Placement::kRightOfPrimary:
      // px.Y() is the top edge but the result's origin is the bottom one, so the height in points
      // is added before the flip.
      return gfx::Rect(pw + (px.X() - pw * ps) / s, ph - (px.Y() / s + h), w, h);
    case Placement::kBelowPrimary:
      return gfx::Rect(px.X() / s, -((px.Y() - ph * ps) / s + h), w, h);
    case Placement::kBesidePrimary:
      break;
  }
  return gfx::Rect(px.X() / s, ph - (px.Y() / s + h), w, h);
}

}  // namespace

gfx::Rect ScreenRectToDesktopPixels(const Screen* screen, const gfx::Rect& points) {
  const Screen* primary = Screen::Primary();
  if (!primary)
    return gfx::Rect();
  if (!screen)
    screen = Screen::ContainingPoint(points.origin);
  if (!screen)
    screen = primary;
  return ToPixelsOn(*screen, *primary, points);
}

gfx::Rect DesktopPixelsToScreenRect(const gfx::Rect& pixels, Screen** screenOut) {
  Screen* primary = Screen::Primary();
  if (screenOut)
    *screenOut = primary;
  if (!primary)
    return gfx::Rect();
  gfx::Rect onPrimary = FromPixelsOn(*primary, *primary, pixels);
  const auto& screens = Screen::Screens();
  // With one screen the primary's mapping is the only one, even for pixels that lie off it. Empty
  // rectangles, such as converted points, are judged by their origin.
  if (screens.size() == 1 || primary->Frame().ContainsRect(onPrimary) ||
      (pixels.IsEmpty() && primary->Frame().Contains(onPrimary.origin)))
    return onPrimary;

  Screen* best = primary;
  gfx::Rect bestRect = onPrimary;
  double bestArea = -1;
  {
    gfx::Rect common = primary->Frame().Intersection(onPrimary);
    bestArea = common.IsEmpty() ? 0 : common.Width() * common.Height();
  }
  for (size_t i = 1; i < screens.size(); ++i) {
    Screen* screen = screens[i].get();
    gfx::Rect candidate = FromPixelsOn(*screen, *primary, pixels);
    if (screen->Frame().ContainsRect(candidate) ||
        (candidate.IsEmpty() && screen->Frame().Contains(candidate.origin))) {
      if (screenOut)
        *screenOut = screen;
      return candidate;
    }
    gfx::Rect common = screen->Frame().Intersection(candidate);
    double area = common.IsEmpty() ? 0 : common.Width() * common.Height();
    // Strictly greater, so a tie stays with the earlier screen, and with the primary before the
    // others.
    if (area > bestArea) {
      bestArea = area;
      best = screen;
      bestRect = candidate;
    }
  }
  if (bestArea <= 0)
    return onPrimary;
  if (screenOut)
    *screenOut = best;
  return bestRect;
}

gfx::Point ScreenPointToDesktopPixels(gfx::Point point) {
  gfx::Rect r = ScreenRectToDesktopPixels(nullptr, gfx::Rect(point, gfx::Size()));
  return gfx::Point{r.X(), r.Y()};
}

gfx::Point DesktopPixelsToScreenPoint(gfx::Point pixels) {
  gfx::Rect r = DesktopPixelsToScreenRect(gfx::Rect(pixels, gfx::Size()), nullptr);
  return r.origin;
}

gfx::Rect FitRectOnScreens(const gfx::Rect& points) {
  const Screen* screen = Screen::BestForRect(points);
  if (!screen)
    screen = Screen::Main();
  if (!screen)
    return points;
  const gfx::Rect visible =
      screen->VisibleFrame().IsEmpty() ? screen->Frame() : screen->VisibleFrame();
  gfx::Rect fitted = points;
  // The size must shrink before the origin moves: std::clamp needs a lower bound that is not above
  // the upper one, which a rectangle larger than the visible frame would break.
  fitted.size.width = std::min(fitted.Width(), visible.Width());
  fitted.size.height = std::min(fitted.Height(), visible.Height());
  fitted.origin.x = std::clamp(fitted.X(), visible.X(), visible.MaxX() - fitted.Width());
  fitted.origin.y = std::clamp(fitted.Y(), visible.Y(), visible.MaxY() - fitted.Height());
  return fitted;
}

}  // namespace appkit
