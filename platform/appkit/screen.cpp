/*
 * Keeps the process-wide list of screens and answers which one is primary, holds a point or best
 * fits a rectangle. Replacing the list fills in missing configuration values, swaps the list and
 * then tells the application. The raw pointers handed out are owned by the list, so they should
 * not be kept across a replacement.
 */
#include "platform/appkit/screen.h"

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

// Built on first use with one default screen, and never destroyed, so it remains usable while
// other statics are torn down at exit.
std::vector<std::shared_ptr<Screen>>& List() {
  static auto* const list = [] {
    auto* l = new std::vector<std::shared_ptr<Screen>>();
    Screen::Config config;
    config.frame = gfx::Rect(0, 0, 1920, 1080);
    config.visibleFrame = gfx::Rect(0, 0, 1920, 1080 - Screen::kMenuBarHeight);
    config.displayNumber = 1;
    l->push_back(std::make_shared<Screen>(config));
    return l;
  }();
  return *list;
}

}  // namespace

void Screen::SetScreens(const std::vector<Config>& screens) {
  APPKIT_CHECK_MAIN_THREAD();
  std::vector<std::shared_ptr<Screen>> list;
  uint32_t number = 1;
  for (Config config : screens) {
    if (config.visibleFrame.IsEmpty())
      config.visibleFrame = config.frame;
    // Written as a negation so that NaN is replaced along with zero and negative factors;
    // ConvertRectFromBacking divides by this value.
    if (!(config.backingScaleFactor > 0))
      config.backingScaleFactor = 1;
    // The fallback is the position in the list: a second screen without a number gets 2, whatever
    // number the first one has.
    if (config.displayNumber == 0)
      config.displayNumber = number;
    ++number;
    list.push_back(std::make_shared<Screen>(config));
  }
  // The old screens stay alive until the windows have moved to the new ones.
  std::vector<std::shared_ptr<Screen>> old = std::move(List());
  List() = std::move(list);
  Application::Shared().ScreensChanged();
}

const std::vector<std::shared_ptr<Screen>>& Screen::Screens() {
  return List();
}

Screen* Screen::Primary() {
  return List().empty() ? nullptr : List().front().get();
}

Screen* Screen::Main() {
  if (Window* key = Application::Shared().KeyWindow())
    if (Screen* screen = key->GetScreen())
      return screen;
  return Primary();
}

Screen* Screen::ContainingPoint(gfx::Point p) {
  for (const auto& screen : List())
    if (screen->Frame().Contains(p))
      return screen.get();
  return nullptr;
}

Screen* Screen::BestForRect(const gfx::Rect& r) {
  Screen* best = nullptr;
  double bestArea = 0;
  for (const auto& screen : List()) {
    gfx::Rect common = screen->Frame().Intersection(r);
    double area = common.Width() * common.Height();
    // On a tie the earlier screen wins, and one that merely touches the rectangle, with no common
    // area, is not chosen.
    if (area > bestArea) {
      bestArea = area;
      best = screen.get();
    }
  }
  // An empty rectangle overlaps nothing, so its origin decides; a non-empty one off every screen
  // gives null.
  if (!best && r.IsEmpty())
    best = ContainingPoint(r.origin);
  return best;
}

gfx::Rect Screen::ConvertRectToBacking(const gfx::Rect& r) const {
  return r.Scaled(config_.backingScaleFactor);
}

gfx::Rect Screen::ConvertRectFromBacking(const gfx::Rect& r) const {
  return r.Scaled(1 / config_.backingScaleFactor);
}

gfx::Rect Screen::BackingAlignedRect(const gfx::Rect& r) const {
  // Rounds in backing pixels and converts back, so at a factor of 2 edges may land on half points.
  return ConvertRectFromBacking(ConvertRectToBacking(r).Rounded());
}

}  // namespace appkit
