#pragma once

#include "gui/window/window_base.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class View;
class Window;
}  // namespace appkit
class LMacWindow;
struct BubbleTip;

// The tooltip panel that shows a window's bubble tip. The window deletes it when it is destroyed
// (it joins the window's helper objects); the bubble tip then forgets it.
class LBubbleTipPanel : public LWindowDeleteChildSafeListItemBase {
 public:
  ~LBubbleTipPanel() override;
  virtual appkit::Window* NativeWindow() = 0;
  virtual void SetText(const char* text) = 0;
  // Places the tip so that it points at the control.
  virtual void MoveToControl(appkit::View* control) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;

  BubbleTip* bubble = nullptr;  // the tip that shows this panel
};

// What bubble tips need from the tooltip and screen-conversion services, which their own parts
// install (until then nothing is shown); tests install doubles. Main thread.
class LBubbleTipServices {
 public:
  // A new tooltip panel with the text and the bubble shape.
  virtual LBubbleTipPanel* CreatePanel(const char* text, int shape) = 0;
  // The point (device pixels of the window's view) in screen pixels.
  virtual gfx::Point ControlToScreen(LMacWindow* window, int x, int y) = 0;
  // Shows the window's bubble tip with the text for its control at a screen pixel position.
  virtual void ShowAt(LMacWindow* window, int id, const char* text, gfx::Point screenPixels) = 0;

  static LBubbleTipServices* Installed();
  static void Install(LBubbleTipServices* services);

 protected:
  ~LBubbleTipServices() = default;
};

// The bubble tip of a window; each does nothing while the window's view is not attached, while
// the window is closing, or without installed services.
// Forgets the tip's control and hides the panel.
void HideBubbleTip(LMacWindow* window, BubbleTip* bubble);
// Points the tip at the control with the id, showing the text (made on first use; hidden while
// the window is not visible).
void ShowBubbleTip(LMacWindow* window, BubbleTip* bubble, int id, const char* text);
// Shows the tip for the control at the point (device pixels of the window's view).
void ShowBubbleTipAt(LMacWindow* window, BubbleTip* bubble, int id, const char* text, int x, int y);
