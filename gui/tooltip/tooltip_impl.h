#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/application.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/runloop/run_loop.h"

class LCocoaTooltipView;

// Places of a tooltip panel around its point (screen coordinates, y up); each names the arrow
// side that points back at the point.
enum LTooltipPlace : uint32_t {
  kPlaceBelowRight = 0,
  kPlaceBelow = 1,
  kPlaceBelowLeft = 2,
  kPlaceAboveRight = 3,
  kPlaceAbove = 4,
  kPlaceAboveLeft = 5,
  kPlaceRight = 6,
  kPlaceLeft = 7,
};

// The borderless panel that shows a tooltip or a warning bubble (LCocoaTooltipView) next to a
// screen point or a control, placed so that it stays on the main screen. It is transparent around
// its drawing, lets every click through, works while another window is modal and, shown, sits at
// the pop-up menu level for at most 10 seconds: the program's next mouse click, its parent
// resigning key, the timer or hide() put it away. Make it with std::make_shared; its owner keeps
// it. Main thread only.
class LCocoaTooltipImpl : public appkit::Panel {
 public:
  static constexpr int64_t kShowMs = 10000;

  // No text, plain shape.
  LCocoaTooltipImpl();
  LCocoaTooltipImpl(const std::string& text, bool bubbleTipShape);
  ~LCocoaTooltipImpl() override;
  const char* ClassName() const override { return "LCocoaTooltipImpl"; }

  // Replaces the text when it differs; a view already laid out is placed again.
  void setText(const std::string& text);
  // Stands at the point (screen points): at the current place when it fits on the main screen,
  // else at the first of places 0 to 5 that fits, else at place 0 moved onto the visible frame of
  // the point's screen (a point off every screen still gives a tip that can be read). Nothing
  // without text.
  void moveToScreenPoint(gfx::Point point);
  // The same for a point in desktop pixels.
  void moveToScreenPixel(gfx::Point pixels);
  // The same for a point in the control's coordinates.
  void moveToPoint(gfx::Point point, appkit::View* control);
  // Points at the control: below it, above it, left of it or right of it, the first that fits;
  // else at its centre. Nothing without text.
  void moveToControl(appkit::View* control);
  void setTooltipPlace(uint32_t place) { tooltipPlace = place; }
  uint32_t getTooltipPlace() const { return tooltipPlace; }
  static uint32_t getArrowSideFor(uint32_t place);
  // The rectangle moved by the offset of the current place.
  gfx::Rect offsetTooltipRect(const gfx::Rect& rect) const;
  // Whether the panel at the point, in the current place, lies wholly on the main screen.
  bool isTooltipFit() const;
  // Lays the view out for the current place and moves the panel there.
  void updateTooltip();

  // Shows the panel for 10 seconds in front of everything: only while the parent window is
  // visible, and, unless the parent is a floating panel, while no other window runs modally.
  void show();
  void hide();
  bool isShown() const { return bIsShown; }
  void invalidateTimer();
  void setMaxWidthPts(float width);
  void setFontSizePts(float size);
  LCocoaTooltipView* tooltipView() const { return tooltipView_.get(); }
  gfx::Point point() const { return nsPoint; }

  // Watches the new parent's key status.
  void ParentWindowDidChange() override;

 private:
  // The content size becomes the view's size.
  void resizeContent();
  // Moves the point so that the panel at the current place lies on the visible frame of the
  // screen that holds the point (the main screen when none does).
  void keepOnScreen();
  void RemoveMonitors();
  void RemoveParentObserver();

  std::string nszText;
  std::shared_ptr<LCocoaTooltipView> tooltipView_;
  std::weak_ptr<appkit::View> hwndControl;
  runloop::TimerId timer = 0;
  appkit::MonitorId localEventMonitor = 0;
  appkit::MonitorId globalEventMonitor = 0;
  appkit::ObserverId parentWindowObserver = 0;
  bool bIsShown = true;
  bool bBubbletip = false;
  gfx::Point nsPoint;
  uint32_t tooltipPlace = kPlaceBelowRight;
};
