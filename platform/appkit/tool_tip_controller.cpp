/*
 * Turns a pointer at rest into a tooltip panel. Install registers a monitor that hands the watched
 * events to Watch, which takes away the panel and, for a move in a window, notes the place and
 * restarts the timer. If no other watched event comes first, Fire finds the window and view again
 * and has Show build a new panel. Hide cancels a rest by clearing `pending_` and leaves the timer
 * alone, so Fire must check that flag.
 */
#include "platform/appkit/tool_tip_controller.h"

#include <cmath>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

constexpr double kPaddingPt = 4;
constexpr double kOffsetBelowPointerPt = 20;

// The panel's content: the text on the tooltip colour with a thin border.
class ToolTipView : public View {
 public:
  ToolTipView(const gfx::Rect& frame, std::string text) : View(frame), text_(std::move(text)) {
    SetFlipped(true);
  }
  const char* ClassName() const override { return "ToolTipView"; }
  std::string InspectionText() const override { return text_; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect&) override {
    // The border is what remains of this full fill once the background covers all but the outer
    // point.
    canvas.SetFillColor(GetSystemColor(SystemColor::kControlShadow));
    canvas.FillRect(Bounds());
    canvas.SetFillColor(GetSystemColor(SystemColor::kToolTipBackground));
    canvas.FillRect(Bounds().Inset(1, 1));
    gfx::TextLayout layout(text_, gfx::Font::SystemFont(gfx::kSmallSystemFontSize));
    canvas.DrawText(layout, gfx::Point{kPaddingPt, kPaddingPt},
                    GetSystemColor(SystemColor::kToolTipText));
  }

 private:
  std::string text_;
};

// The view under the point, or its nearest ancestor, that has a tooltip.
View* ToolTipViewAt(Window& window, gfx::Point location) {
  View* view = nullptr;
  // The toolbar's strip is tested apart from the content view and goes first; the content is asked
  // only when the strip has no view at the point.
  if (Toolbar* toolbar = window.GetToolbar(); toolbar && window.ToolbarHeight() > 0)
    view = toolbar->StripView()->HitTest(location);
  View* content = window.ContentView();
  if (!view && content)
    view = content->HitTest(location);
  while (view && view->ToolTip().empty())
    view = view->Superview();
  return view;
}

}  // namespace

ToolTipController& ToolTipController::Shared() {
  // Never destroyed, so the `this` held by the monitor and the timer stays valid until the process
  // ends.
  static ToolTipController* controller = new ToolTipController();
  return *controller;
}

void ToolTipController::Install() {
  APPKIT_CHECK_MAIN_THREAD();
  if (monitor_)
    return;
  constexpr EventMask kWatched = kMouseMovedMask | kLeftMouseDownMask | kRightMouseDownMask |
                                 kOtherMouseDownMask | kLeftMouseDraggedMask | kScrollWheelMask |
                                 kKeyDownMask;
  monitor_ = Application::Shared().AddLocalMonitor(kWatched, [this](Event& event) {
    Watch(event);
    return true;
  });
}

void ToolTipController::Watch(const Event& event) {
  Hide();
  if (event.Type() != EventType::kMouseMoved || !event.GetWindow())
    return;
  pending_ = true;
  // The window is kept by number, not by pointer, as it may be gone when the timer fires.
  windowNumber_ = event.WindowNumber();
  location_ = event.LocationInWindow();
  // The timer stays installed between rests; a reset loop (tests) may have dropped it.
  runloop::Loop& loop = runloop::Main();
  if (!timer_ || !loop.SetTimerNextFire(timer_, kToolTipDelayMs))
    timer_ = loop.AddTimer(kToolTipDelayMs, [this](runloop::TimerId) { Fire(); });
}

void ToolTipController::Fire() {
  if (!pending_)
    return;
  pending_ = false;
  Window* window = Application::Shared().WindowWithNumber(windowNumber_);
  if (!window || !window->IsVisible())
    return;
  if (View* view = ToolTipViewAt(*window, location_))
    Show(*view, window->ConvertPointToScreen(location_));
}

void ToolTipController::Show(View& view, gfx::Point screenPoint) {
  text_ = view.ToolTip();
  gfx::TextLayout layout(text_, gfx::Font::SystemFont(gfx::kSmallSystemFontSize));
  const gfx::Size text = layout.Measure();
  // Text measuring 80.3 by 13.2 gives a panel of 89 by 22: rounded up to 81 by 14, plus 4 on each
  // side. With the pointer at y 500 the panel starts at 458 and its top edge is at 480, 20 below
  // the pointer.
  const gfx::Size size{std::ceil(text.width) + 2 * kPaddingPt,
                       std::ceil(text.height) + 2 * kPaddingPt};
  // Screen coordinates count upwards: below the pointer is a smaller y.
  const gfx::Rect frame(screenPoint.x, screenPoint.y - kOffsetBelowPointerPt - size.height,
                        size.width, size.height);
  panel_ = std::make_shared<Panel>(frame, kWindowStyleBorderless);
  panel_->SetLevel(kPopUpMenuWindowLevel);
  panel_->SetHidesOnDeactivate(false);
  panel_->SetContentView(std::make_shared<ToolTipView>(gfx::Rect(gfx::Point(), size), text_));
  // Ordered to the front without being made key, so typing stays with the window in use.
  panel_->OrderFront();
}

void ToolTipController::Hide() {
  pending_ = false;
  text_.clear();
  // The move empties `panel_` before Close runs, so whatever closing sets off already finds no
  // panel shown.
  if (std::shared_ptr<Panel> panel = std::move(panel_))
    panel->Close();
}

}  // namespace appkit
