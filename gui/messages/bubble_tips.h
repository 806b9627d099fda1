#pragma once

#include "gui/window/window_base.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class Window;
}  // namespace appkit
struct BubbleTip;

// The tooltip panel that shows a window's bubble tip. The window deletes it when it is destroyed
// (it joins the window's helper objects); the bubble tip then forgets it.
class LBubbleTipPanel : public LWindowDeleteChildSafeListItemBase {
 public:
  ~LBubbleTipPanel() override;
  virtual appkit::Window* NativeWindow() = 0;
  virtual void SetText(const char* text) = 0;
  // Places the tip so that it points at the position in desktop pixels.
  virtual void MoveToScreenPixel(gfx::Point pixels) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;

  BubbleTip* bubble = nullptr;  // the slot that holds this panel
};

// Makes the panels of bubble tips; the tooltip's part installs the real maker (until then no tip
// is shown) and tests install doubles. Main thread.
class LBubbleTipServices {
 public:
  // A new tooltip panel with the text and the shape.
  virtual LBubbleTipPanel* CreatePanel(const char* text, int shape) = 0;

  static LBubbleTipServices* Installed();
  static void Install(LBubbleTipServices* services);

 protected:
  ~LBubbleTipServices() = default;
};

class LMacWindow;

// The window's bubble tip pointing at the control with the id: hides the tip, binds it to the
// control (nothing more when there is none) and shows the text below the control's middle through
// LWindow::ShowBubbleTip. Inputs use it for the text they refuse. Main thread.
void ShowBubbleTip(LMacWindow* window, BubbleTip* slot, int id, const char* text);
