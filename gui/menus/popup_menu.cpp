/*
 * Opens a holder's menu by making a right-button press at the wanted point and handing it to the
 * context-menu call, which returns once the menu has closed. The mouse variant only works out the
 * point and then takes the same path. The window is registered as the current pop-up window for
 * just that time.
 */
#include "gui/menus/popup_menu.h"

#include <algorithm>

#include "gui/menus/cocoa_menu_impl.h"
#include "gui/menus/menu_holder.h"
#include "gui/window/mac_window.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"

namespace {

constexpr double kScreenInsetPt = 10;

// Keeps the menu's top-left corner so that the whole menu lies 10 points inside the screen.
gfx::Point KeepInside(gfx::Point p, gfx::Size menu) {
  appkit::Screen* screen = appkit::Screen::ContainingPoint(p);
  if (!screen)
    screen = appkit::Screen::Main();
  if (!screen)
    return p;
  const gfx::Rect& s = screen->Frame();
  // y points up and p is the top-left corner, so the menu covers p.y - height to p.y. On a
  // 1080-point screen, a 200-point menu at y 50 moves up to 210. The top limit comes last, so a
  // menu too tall for the screen keeps its top inside.
  p.x = std::max(p.x, s.MinX() + kScreenInsetPt);
  if (p.x + menu.width >= s.MaxX() - kScreenInsetPt)
    p.x = s.MaxX() - kScreenInsetPt - menu.width;
  if (p.y - menu.height < s.MinY() + kScreenInsetPt)
    p.y = s.MinY() + kScreenInsetPt + menu.height;
  p.y = std::min(p.y, s.MaxY() - kScreenInsetPt);
  return p;
}

}  // namespace

void ShowPopupMenuAtMouse(LMenu* holder,
                          LMacWindow* window,
                          appkit::View* view,
                          bool pointInScreen,
                          double x,
                          double y) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!holder || !holder->menu || !window || !window->GetView())
    return;
  appkit::Window* native = window->GetView()->GetWindow();
  if (!native)
    return;
  appkit::Application& app = appkit::Application::Shared();
  const appkit::Event* current = app.CurrentEvent();
  // `view` changes together with `native`, because the conversions below need both from the same
  // window.
  if (current && current->Type() == appkit::EventType::kRightMouseUp && current->GetWindow() &&
      current->GetWindow() != native) {
    native = current->GetWindow();
    view = native->ContentView();
  } else if (!view) {
    view = native->ContentView();
  }
  gfx::Point screen{x, y};
  if (!pointInScreen && view)
    screen = native->ConvertPointToScreen(view->ConvertPointToView(gfx::Point{x, y}, nullptr));
  screen = KeepInside(screen, holder->menu->Size());
  const appkit::Event click =
      appkit::Event::MouseEvent(appkit::EventType::kRightMouseDown,
                                native->ConvertPointFromScreen(screen), 0, 0, native, 1, 1.0);
  if (!LCocoaMenuImpl::currentPopupMenuPaintControl())
    LCocoaMenuImpl::setCurrentPopupMenuWindow(window);
  if (native->Level() < appkit::kPopUpMenuWindowLevel)
    native->MakeKeyAndOrderFront();
  // This copy keeps the menu alive while it is open, even if a command replaces `holder->menu`
  // meanwhile.
  std::shared_ptr<appkit::Menu> menu = holder->menu;
  (void)appkit::Menu::PopUpContextMenu(*menu, click, view);
  LCocoaMenuImpl::setCurrentPopupMenuWindow(nullptr);
}

void PopupMenuAtMouse(LMenu* holder, bool alignRight) {
  if (!holder || !holder->menu)
    return;
  gfx::Point mouse = appkit::Application::Shared().MouseLocation();
  if (alignRight)
    mouse.x -= holder->menu->Size().width;
  ShowPopupMenuAtMouse(holder, holder->window, nullptr, true, mouse.x, mouse.y);
}
