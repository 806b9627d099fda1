#pragma once

namespace appkit {
class View;
}
class LMacWindow;

// What a scroll container (LCustomCocoaScrollView) asks of the window-side object bound to it
// (the scroll-window issue's LScrollView implements it). Main thread only.
class LScrollContainerClient {
 public:
  virtual ~LScrollContainerClient() = default;
  // Moves the scroll view to a rectangle in pixels of the window's content.
  virtual void MoveScrollView(int x, int y, int width, int height) = 0;
  // The scroll position changed.
  virtual void ScrollPositionChanged() = 0;
  // The window the bound views belong to; null while unbound.
  virtual LMacWindow* OwnerWindow() const = 0;
};
