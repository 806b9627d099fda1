/*
 * Creates windows sized in character units and runs them modeless or in a nested modal loop. Both
 * creation paths convert the units to pixels, make the native window, attach a resize handler and
 * restore the placement before anything is shown. The modal paths end in RunModal, which shows the
 * window, ties it to its parent, waits for a command code and destroys the window. Control layout
 * is separate: the rows collected in layout are fitted to the client area on each relayout.
 */
#include "gui/window/window.h"

#include <algorithm>
#include <cmath>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/modal/modal_depth.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window.h"

namespace {

// Products of single-precision factors, rounded half up.
int RoundHalfUpF(float value) {
  // A plain cast would cut towards zero and treat negative values differently: -2.6 becomes -3
  // here, but a cast of -2.1 gives -2.
  return static_cast<int>(std::floor(value + 0.5f));
}

// The minimum height of CreateModal windows gains this many character heights.
constexpr int kModalExtraHeightChars = 10;

// The screen of the view's window, else the main screen (null without screens).
appkit::Screen* ScreenOfView(appkit::View* view) {
  if (view && view->GetWindow() && view->GetWindow()->GetScreen())
    return view->GetWindow()->GetScreen();
  return appkit::Screen::Main();
}

}  // namespace

LWindow::LWindow() : layout(this) {}

LWindow::~LWindow() {
  // The closing test keeps a window whose teardown has already begun from being destroyed a second
  // time.
  if (created && GetView() && IsViewAttached(GetView()) && !closing)
    Destroy();
}

void LWindow::RelayoutControls() {
  if (!GetView())
    return;
  int w = 0, h = 0;
  GetClientSizePixels(&w, &h);
  ArrangeControls(0, 0, w, h);
}

void LWindow::ArrangeControls(int x, int y, int width, int height) {
  layout.FinishRow();
  if (layout.RowCount() > 0)
    layout.Arrange(this, x, y, width, height);
}

int LWindow::GetButtonRowHeight() {
  // Margin and height are rounded separately, which can differ from rounding their sum: products
  // of 4.5 and 18.5 give 5 + 19 = 24, not 23.
  return RoundHalfUpF(kButtonRowMarginCharHeights * charHeightPixels) +
         RoundHalfUpF(kButtonRowHeightCharHeights * charHeightPixels);
}

int LWindow::DialogUnitsToPixelsX(double units) const {
  // One unit is one character width. With a width of 7 pixels, 10.5 units make 73.5 and give 74.
  return static_cast<int>(std::floor(units * charWidthPixels + 0.5));
}

int LWindow::DialogUnitsToPixelsY(double units) const {
  return static_cast<int>(std::floor(units * charHeightPixels + 0.5));
}

// Blocks until the window is ended and returns true just for the OK command. The local reference
// to the native window keeps it alive through the loop and the detaching from the parent, even if
// the member is reset meanwhile.
bool LWindow::RunModal(LWindow* parent, int centreMode) {
  APPKIT_CHECK_MAIN_THREAD();
  SetOwnerWindow(parent);
  if (window)
    window->SetLevel(appkit::WindowLevelForKey(appkit::kModalPanelWindowLevelKey));
  Show(centreMode, /*showFlag=*/true);
  // Show may have ended the window already (OnInit calling EndDialog destroys it).
  std::shared_ptr<appkit::Window> native = window;
  if (parent && native) {
    if (!parent->shown || !parent->IsWindowVisible())
      parent->ShowWindow(true);
    if (parent->window)
      parent->window->AddChildWindow(native.get());
  }
  if (manager)
    manager->setEscapeCloses(true);
  // Stays the result when the window was ended during Show and the loop is never entered, so the
  // caller sees a cancelled dialog.
  int code = static_cast<int>(kCommandCancel);
  if (!closing && GetView() && native) {
    runningModal = true;
    // The depth is lowered again only if this call raised it, which keeps the count balanced
    // across nested dialogs.
    const bool raised = IncreaseModalDepth();
    code = appkit::Application::Shared().RunModalForWindow(native.get());
    if (raised)
      DecreaseModalDepth();
  }
  // The parent's native window is tested again because it may have gone while the modal loop ran.
  if (parent && parent->window && native)
    parent->window->RemoveChildWindow(native.get());
  Destroy();
  return code == static_cast<int>(kCommandOk);
}

bool LWindow::DoModal(LWindow* parent, int centreMode) {
  const bool ok = RunModal(parent, centreMode);
  // RunModal leaves the rows in place; dropping them here means that they must be added again
  // before another run.
  layout.ClearRows();
  return ok;
}

bool LWindow::DoModalFromTemplate(appkit::View* parentView, LDialogGenData& data) {
  APPKIT_CHECK_MAIN_THREAD();
  CreateFromTemplate(parentView, data);
  LWindow* parent = static_cast<LWindow*>(WindowOfView(parentView));
  return DoModal(parent, 2);
}

void LWindow::InstallResizable(int minWidthPixels, int minHeightPixels) {
  // The handler is passed on as a plain pointer, so resizable_ has to keep it alive while it is in
  // use.
  resizable_ = std::make_unique<LResizable>(this, minWidthPixels, minHeightPixels);
  SetResizableHandler(resizable_.get());
}

void LWindow::CreateModeless(appkit::View* parentView,
                             const char* name,
                             int width,
                             int height,
                             int minWidth,
                             int minHeight) {
  APPKIT_CHECK_MAIN_THREAD();
  // A window that is still open is just shown again; the name and sizes of this call are ignored.
  if (GetView() && IsViewAttached(GetView()) && !closing) {
    ShowWindow(true);
    return;
  }
  const int w = DialogUnitsToPixelsX(width), h = DialogUnitsToPixelsY(height);
  CreateNativeWindow(w, h, kResizableDialogStyle, /*isPanel=*/false, parentView);
  name_ = name ? name : "";
  const int minW = DialogUnitsToPixelsX(minWidth), minH = DialogUnitsToPixelsY(minHeight);
  if (WindowOfView(GetView()) == this)
    InstallResizable(minW, minH);
  RestorePlacement(name_.c_str(), w, h, minW, minH, false);
  LWindow* parent = static_cast<LWindow*>(WindowOfView(parentView));
  ShowAsChild(parent, 2, true);
}

void LWindow::CreateModal(appkit::View* parentView,
                          const char* name,
                          int width,
                          int height,
                          int minWidth,
                          int minHeight) {
  CreateAndRunModal(parentView, name, width, height, minWidth, minHeight, kModalExtraHeightChars);
}

void LWindow::RunModalResizable(LWindow* window,
                                LWindow* parent,
                                const char* name,
                                int width,
                                int height,
                                int minWidth,
                                int minHeight) {
  if (window)
    window->CreateAndRunModal(parent ? parent->GetView() : nullptr, name, width, height, minWidth,
                              minHeight, 0);
}

void LWindow::CreateAndRunModal(appkit::View* parentView,
                                const char* name,
                                int width,
                                int height,
                                int minWidth,
                                int minHeight,
                                int extraHeightChars) {
  APPKIT_CHECK_MAIN_THREAD();
  if (GetView())
    return;
  appkit::Screen* screen = ScreenOfView(parentView);
  gfx::Rect visible;
  if (screen)
    visible = appkit::ScreenRectToDesktopPixels(screen, screen->VisibleFrame());
  const int screenW = static_cast<int>(std::lround(visible.Width()));
  const int screenH = static_cast<int>(std::lround(visible.Height()));
  const int w = std::min(screenW, DialogUnitsToPixelsX(width));
  // The extra characters are added before the conversion, to the height and the minimum alike, and
  // the screen limit comes last. With a character height of 16, a height of 20 plus 10 extra gives
  // 480 pixels, or 400 if the visible area is 400 high.
  const int h = std::min(screenH, DialogUnitsToPixelsY(height + extraHeightChars));
  const int minW = std::min(screenW, DialogUnitsToPixelsX(minWidth));
  const int minH = std::min(screenH, DialogUnitsToPixelsY(minHeight + extraHeightChars));
  CreateNativeWindow(w, h, kResizableDialogStyle, /*isPanel=*/false, parentView);
  name_ = name ? name : "";
  if (LWindowPlacementStore* store = LWindowPlacementStore::Installed())
    store->MakeUniqueId(*this, name_.c_str());
  InstallResizable(minW, minH);
  RestorePlacement(name_.c_str(), w, h, minW, minH, false);
  // The mark has to be set before RunModal, which returns only after the dialog is over. It stores
  // a plain pointer to this object.
  if (window)
    window->SetAssociatedPointer(&kModalWindowMarkKey, this);
  RunModal(static_cast<LWindow*>(WindowOfView(parentView)), 0);
}
