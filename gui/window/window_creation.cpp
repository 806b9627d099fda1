/*
 * Makes windows from a template, from dialog units or at a fixed pixel size, and works out where
 * windows and panes go. The two modal helpers create the native window first and then return what
 * DoModal returns, while CreateFromTemplate starts no modal run. Lengths for creation and panes
 * are in pixels; FitToVisibleFrame works in the screen's frame coordinates.
 */
#include <algorithm>
#include <cmath>

#include "gui/binding/view_binding.h"
#include "gui/layout/button_row.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

// The window creation helpers: template windows, dialog-unit modal windows and fitting a window
// to its screen.

namespace {

// Titled and closable.
constexpr uint64_t kTemplateWindowStyle = appkit::kWindowStyleTitled | appkit::kWindowStyleClosable;

appkit::Screen* ScreenOfViewOrMain(appkit::View* view) {
  if (view && view->GetWindow() && view->GetWindow()->GetScreen())
    return view->GetWindow()->GetScreen();
  return appkit::Screen::Main();
}

}  // namespace

void LWindow::CreateFromTemplate(appkit::View* parentView, LDialogGenData& data) {
  APPKIT_CHECK_MAIN_THREAD();
  // A living window keeps its size, title and controls: the template's init must not run on it
  // twice.
  if (GetView() && IsViewAttached(GetView()) && !closing) {
    FitToVisibleFrame();
    ShowWindow(true);
    return;
  }
  appkit::Screen* screen = ScreenOfViewOrMain(parentView);
  const double scale = screen ? std::max(1.0, screen->BackingScaleFactor()) : 1.0;
  layout.FinishRow();
  layout.MeasureFull();
  // A template width of 200 at scale 2 asks for 400 pixels, or more if the layout needs it. The
  // button row is added after the maximum, so it comes on top of whichever height won.
  const int width = std::max(static_cast<int>(std::lround(data.width * scale)), layout.width);
  const int height = std::max(static_cast<int>(std::lround(data.height * scale)), layout.height) +
                     GetButtonRowHeight();
  uint64_t style = kTemplateWindowStyle;
  if (!data.closable)
    style &= ~appkit::kWindowStyleClosable;
  CreateNativeWindow(width, height, style, isPanel, parentView);
  if (data.init)
    data.init(this, 0, 0, 1);
  SetTitle(data.title);
  RelayoutControls();
  // The button row is placed by the size read back from the window, not by the size requested
  // above.
  int clientWidth = 0, clientHeight = 0;
  GetClientSizePixels(&clientWidth, &clientHeight);
  LayoutButtonRow(this, 0, 0, 0, clientWidth, clientHeight);
}

bool LWindow::DoModalWithDialogUnits(appkit::View* parentView, int width, int height) {
  APPKIT_CHECK_MAIN_THREAD();
  const int w = static_cast<int>(std::lround(width * charWidthPixels));
  const int h = static_cast<int>(std::lround(height * charHeightPixels));
  CreateNativeWindow(w, h, kTemplateWindowStyle, /*isPanel=*/false, parentView);
  // The cast requires the object bound to the parent view to be an LWindow.
  return DoModal(static_cast<LWindow*>(WindowOfView(parentView)), 2);
}

bool LWindow::RunModalFixedSize(LWindow* window, LWindow* parent, int width, int height) {
  APPKIT_CHECK_MAIN_THREAD();
  // A window that already has a view is refused, and the caller cannot tell this false from a run
  // that ended without OK.
  if (!window || window->GetView())
    return false;
  window->CreateNativeWindow(width, height, kResizableDialogStyle, /*isPanel=*/false,
                             parent ? parent->GetView() : nullptr);
  return window->DoModal(parent, 0);
}

void LWindow::FitToVisibleFrame() {
  APPKIT_CHECK_MAIN_THREAD();
  LMacWindow* owner = OwnerWindow();
  if (!owner || !owner->window) {
    CenterWindowOnScreen();
    return;
  }
  if (owner->window->IsMiniaturized())
    owner->window->Deminiaturize();
  placedBy = kCentredOverParent;
  if (!window)
    return;
  const gfx::Rect parent = owner->window->Frame();
  const gfx::Rect frame = window->Frame();
  float x = static_cast<float>(parent.X() + parent.Width() / 2 - frame.Width() / 2);
  float y = static_cast<float>(parent.Y() + parent.Height() / 2 - frame.Height() / 2);
  appkit::Screen* screen =
      owner->window->GetScreen() ? owner->window->GetScreen() : appkit::Screen::Main();
  if (screen) {
    const gfx::Rect visible = screen->VisibleFrame();
    // The lower limit is applied last, so a window too large for the screen keeps its left and
    // bottom edges in view. With a visible range of 0 to 1000 and a width of 1200, the upper limit
    // is -200 and the result is 0.
    x = std::max(std::min(x, static_cast<float>(visible.MaxX() - frame.Width())),
                 static_cast<float>(visible.X()));
    y = std::max(std::min(y, static_cast<float>(visible.MaxY() - frame.Height())),
                 static_cast<float>(visible.Y()));
  }
  window->SetFrame(window->BackingAlignedRect(gfx::Rect(x, y, frame.Width(), frame.Height())));
  window->Display();
}

std::array<LPaneRect, 4> LWindow::LayoutFourPanes(int x, int y, int width, int height) const {
  const int left = DialogUnitsToPixelsX(24);
  const int right = x + left + DialogUnitsToPixelsX(2);
  const LPaneRect pane{right, y, std::max(0, x + width - right), height};
  return {LPaneRect{x, y, left, height}, pane, pane, pane};
}
