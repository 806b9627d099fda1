#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"

namespace appkit {

// Posted (object: null) after the list of screens changed.
constexpr char kApplicationDidChangeScreenParametersNotification[] =
    "NSApplicationDidChangeScreenParametersNotification";

// One display. Frames are in the global screen coordinate system: points, origin at the
// bottom-left corner of the primary screen (the first of the list), y upwards, so screens left of
// or below the primary have negative coordinates. The list is configured, not discovered: the
// default is one 1920 x 1080 screen at scale 1; tests and the X11 back end set their own. Main
// thread.
class Screen {
 public:
  struct Config {
    gfx::Rect frame;
    gfx::Rect visibleFrame;  // the frame less the menu bar and dock; empty means the frame
    double backingScaleFactor = 1;
    uint32_t displayNumber = 0;   // 0: numbered by position, from 1
    uint32_t mirrorsDisplay = 0;  // display number of the screen this one mirrors, 0 for none
  };

  // Height of the menu bar that the default screen keeps out of its visible frame.
  static constexpr double kMenuBarHeight = 25;

  // Replaces the list (an empty list means no display at all) and tells the application, so that
  // windows pick up new backing scales.
  static void SetScreens(const std::vector<Config>& screens);
  // The screens in order; the first is the primary screen.
  static const std::vector<std::shared_ptr<Screen>>& Screens();
  // The first screen of the list (the desktop origin); null when there is none.
  static Screen* Primary();
  // The screen of the key window, else the primary screen.
  static Screen* Main();
  // The screen whose frame contains the point (screen coordinates); null when none does.
  static Screen* ContainingPoint(gfx::Point screenPoint);
  // The screen with the largest share of the rectangle; null when it touches none.
  static Screen* BestForRect(const gfx::Rect& screenRect);

  const gfx::Rect& Frame() const { return config_.frame; }
  const gfx::Rect& VisibleFrame() const { return config_.visibleFrame; }
  double BackingScaleFactor() const { return config_.backingScaleFactor; }
  uint32_t DisplayNumber() const { return config_.displayNumber; }
  uint32_t MirrorsDisplay() const { return config_.mirrorsDisplay; }

  // Points to this screen's device pixels (every coordinate times the scale) and back.
  gfx::Rect ConvertRectToBacking(const gfx::Rect& r) const;
  gfx::Rect ConvertRectFromBacking(const gfx::Rect& r) const;
  // The rectangle with its edges on the nearest whole device pixels.
  gfx::Rect BackingAlignedRect(const gfx::Rect& r) const;

  explicit Screen(const Config& config) : config_(config) {}

 private:
  Config config_;
};

}  // namespace appkit
