// The window operations of pages inside an owner window (declared in gui/window/window.h).

#include <algorithm>
#include <cmath>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/fullscreen/title_bar_height.h"
#include "gui/sheets/property_page.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window.h"

namespace {

int Round(double value) {
  return static_cast<int>(value + 0.5);
}

}  // namespace

// Builds a page in two passes: the template's init function makes the controls and rows, whose
// layout is measured, and OnInit then runs on a page that already has a size. A missing page or
// view ends it early without a result, so a caller tests the page's view.
void LWindow::CreateAsPage(LPropertyPage* page, const LDialogGenData& data, LWindow* owner) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!page)
    return;
  page->sheet = owner;
  if (!page->CreatePageView(owner))
    return;
  if (data.init)
    data.init(page, 0, 0, 0);

  int layoutW = 0, layoutH = 0;
  page->layout.FinishRow();
  if (page->layout.RowCount() > 0) {
    page->layout.Measure(2.0);
    layoutW = page->layout.width;
    layoutH = page->layout.height;
  }
  const double scale = std::max(1.0, page->GetView()->BackingScaleFactor());
  // The layout is measured in pixels and the template in points: at scale 2 a 200 point template
  // gives 400, so a 600 pixel layout wins.
  const int width = std::max(layoutW, static_cast<int>(scale * data.width));
  const int height =
      std::max(page->GetButtonRowHeight() + layoutH, static_cast<int>(scale * data.height));
  if (page->Scrolls())
    page->SetClientSize(width, height);
  page->LayoutPageContent(width, height);
  page->OnInit();
  page->shown = true;
  // OnInit may have added rows, so the content is laid out again at the same size.
  page->LayoutPageContent(width, height);
  page->UpdateUI();
  BindViewToWindow(*page->GetView(), page);

  // Kept in points and taken from the layout measured before OnInit: 600 pixels at scale 2 become
  // 300, while rows added in OnInit leave the size unchanged.
  page->pageWidth = std::max(static_cast<int>(data.width), Round(layoutW / scale));
  page->pageHeight = std::max(static_cast<int>(data.height), Round(layoutH / scale));
}

void LWindow::SetOwnerWindow(LWindow* window, LWindow* owner) {
  LCocoaWindowContentView* view = window ? window->GetView() : nullptr;
  if (!view)
    return;
  // A null owner overwrites both the stored owner and the route target with null.
  view->SetAssociatedPointer(&kOwnerWindowKey, owner);
  SetRouteTarget(*view, owner ? owner->GetView() : nullptr);
}

// The forwarding call needs its leading double colon: without it the name would find this method
// again and recurse without end.
void LWindow::SetControlFrame(LWindow* window, appkit::View* control, int x, int y, int w, int h) {
  if (!window || !control)
    return;
  // Pixel y counts from the top of the content, above which a toolbar strip may sit.
  if (window->ownsNativeWindow)
    y -= window->GetToolbarHeight();
  ::SetControlFrame(window, control, x, y, w, h);
}

void LWindow::SetFrameFullScreenAware(LWindow* window, int w, int h, bool /*animate*/) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* native = window ? window->window.get() : nullptr;
  if (native && native->IsInFullScreen() && !native->IsTogglingFullScreen())
    native->ToggleFullScreen();
  gfx::Rect frame;
  appkit::Screen* screen = nullptr;
  if (native) {
    screen = native->GetScreen() ? native->GetScreen() : appkit::Screen::Main();
    frame = native->ConstrainFrameRect(native->Frame(), screen);
  }
  const gfx::Rect pixels = appkit::ScreenRectToDesktopPixels(screen, frame);
  const int titleBar = window ? GetWindowTitleBarHeight(window->GetView()) : 0;
  // The position is kept, and w and h size the content below the title bar: 300 by 0 under a 28
  // pixel bar asks for 300 by 29.
  const gfx::Rect wanted(std::trunc(pixels.X()), std::trunc(pixels.Y()), w == 0 ? 1 : w,
                         titleBar + (h == 0 ? 1 : h));
  const gfx::Rect points = appkit::DesktopPixelsToScreenRect(wanted, nullptr);
  if (!native)
    return;
  // During a full screen change, possibly the one started above, the frame is handed over for the
  // exit instead of being set now.
  if (native->IsTogglingFullScreen()) {
    native->SetFrameOnExitingFullScreen(points);
    return;
  }
  native->SetFrame(points);
  native->SetFrameOrigin(points.origin);
}
