#pragma once

#include <cstdint>

namespace appkit {
class View;
}

// The records of the status strip along the bottom of a window (the strip's view is control 800):
// up to 8 parts from left to right. The window operations fill texts here; the strip's drawing,
// layout, tooltips and clicks build on the same records.
constexpr int kStatusBarMaxParts = 8;

struct LStatusBarPart {
  char text[260] = {};
  char tooltip[260] = {};
  uint32_t width = 2000;  // pixels
  int command = -1;       // sent when the part is clicked; -1: none
};

struct LStatusBar {
  appkit::View* view = nullptr;  // the owning window's view; null before the strip is made
  LStatusBarPart parts[kStatusBarMaxParts];
  int partCount = 1;
  bool shown = true;
};
