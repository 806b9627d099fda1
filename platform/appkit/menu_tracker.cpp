#include "platform/appkit/menu_tracker.h"

#include <algorithm>

#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/tool_tip_controller.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

MenuTracker* g_currentTracker = nullptr;
int g_lastSideStep = 0;

constexpr EventMask kMenuTrackedEvents =
    kLeftMouseDownMask | kLeftMouseUpMask | kRightMouseDownMask | kRightMouseUpMask |
    kOtherMouseDownMask | kOtherMouseUpMask | kMouseMovedMask | kLeftMouseDraggedMask |
    kRightMouseDraggedMask | kOtherMouseDraggedMask | kScrollWheelMask | kKeyDownMask | kKeyUpMask |
    kFlagsChangedMask;

// A submenu overlaps its parent by this much.
constexpr double kSubmenuOverlapPt = 2;

// The menu's frame with its top-left corner at the point, moved onto the point's screen.
gfx::Rect FrameOnScreen(gfx::Point topLeft, gfx::Size size) {
  gfx::Rect frame(topLeft.x, topLeft.y - size.height, size.width, size.height);
  Screen* screen = Screen::ContainingPoint(topLeft);
  if (!screen)
    screen = Screen::Main();
  if (!screen)
    return frame;
  const gfx::Rect& s = screen->Frame();
  frame.origin.x = std::max(s.MinX(), std::min(frame.X(), s.MaxX() - size.width));
  frame.origin.y = std::min(s.MaxY() - size.height, std::max(frame.Y(), s.MinY()));
  return frame;
}

int WindowNumberOf(const Window* window) {
  return window ? window->WindowNumber() : 0;
}

bool IsOnScreen(const Window* window) {
  return window && window->IsVisible() && !window->IsMiniaturized() && !window->IsClosed();
}

}  // namespace

MenuTracker* MenuTracker::Current() {
  return g_currentTracker;
}

int MenuTracker::LastSideStep() {
  return g_lastSideStep;
}

std::shared_ptr<MenuItem> MenuTracker::Track(Menu& menu, gfx::Point screenTopLeft) {
  APPKIT_CHECK_MAIN_THREAD();
  if (g_currentTracker)
    return nullptr;  // one tracking at a time
  MenuTracker tracker;
  g_currentTracker = &tracker;
  g_lastSideStep = 0;
  Application& app = Application::Shared();
  // The menu the tracking belongs to lives in the key window (the main window for the menu strip):
  // it closes when that window is miniaturised, hidden or closed.
  const Window* owner = app.KeyWindow() ? app.KeyWindow() : app.MainWindow();
  const int ownerNumber = IsOnScreen(owner) ? WindowNumberOf(owner) : 0;
  // Before every other monitor: a key or click of the menu reaches nothing else (a window's key
  // handler would move its list on the Up and Down meant for the menu).
  tracker.monitor_ = app.AddLocalMonitor(
      kMenuTrackedEvents, [&tracker](Event& e) { return !tracker.HandleEvent(e); },
      MonitorPlace::kBeforeOthers);
  // A press outside the program's windows (on the desktop, on another client) closes the menus
  // too: the window system shows it only while the pointer is grabbed for the global monitors.
  // Whoever had the grab before gets it back when the tracking ends.
  tracker.outsideMonitor_ =
      app.AddGlobalMonitor(kLeftMouseDownMask | kRightMouseDownMask | kOtherMouseDownMask,
                           [&tracker](const Event&) { tracker.Finish(nullptr); });
  const int grabbedBefore = WindowNumberOf(WindowGrabbingPointerForGlobalEvents());
  // No tip stands over the menu, nor shows after it for a rest that began before it: a press on the
  // menu strip, or a key that opens a menu, reaches nothing that ends the rest, and such a tip
  // would stay until the pointer next moves.
  ToolTipController::Shared().Hide();
  tracker.Open(menu, screenTopLeft);
  GrabPointerForGlobalEvents(tracker.levels_[0].window.get());
  // Every key goes to the menu wherever the focus is (a window manager's own window, another
  // client's), and to nothing else: the program's system-wide hot keys wait until it closes.
  GrabKeyboardForMenu(tracker.levels_[0].window.get());
  const bool presented = Presenter::Current() != nullptr;
  while (!tracker.done_) {
    if (app.IsTerminating()) {
      tracker.Finish(nullptr);
      break;
    }
    if (ownerNumber && !IsOnScreen(app.WindowWithNumber(ownerNumber))) {
      tracker.Finish(nullptr);
      break;
    }
    if (!presented) {
      // Headless nothing more comes once the queued events are used up.
      runloop::Main().RunUntilIdle();
      if (!tracker.done_)
        tracker.Finish(nullptr);
      break;
    }
    runloop::Main().RunFor(runloop::kForever, /*returnAfterSource=*/true);
  }
  app.RemoveMonitor(tracker.monitor_);
  app.RemoveMonitor(tracker.outsideMonitor_);
  GrabKeyboardForMenu(nullptr);
  GrabPointerForGlobalEvents(app.WindowWithNumber(grabbedBefore));
  tracker.CloseAll();
  g_currentTracker = nullptr;
  g_lastSideStep = tracker.sideStep_;
  return tracker.chosen_;
}

std::vector<Panel*> MenuTracker::Windows() const {
  std::vector<Panel*> windows;
  for (const Level& level : levels_)
    windows.push_back(level.window.get());
  return windows;
}

bool MenuTracker::ShowsAtTop(const Menu& menu) const {
  return !levels_.empty() && levels_[0].menu.get() == &menu;
}

MenuView* MenuTracker::ViewOfLevel(int level) const {
  return level >= 0 && level < static_cast<int>(levels_.size()) ? levels_[level].view.get()
                                                                : nullptr;
}

void MenuTracker::Cancel() {
  Finish(nullptr);
  CloseAll();
}

void MenuTracker::CloseAll() {
  CloseLevelsAbove(0);
  if (!levels_.empty()) {
    levels_[0].window->Close();
    levels_.clear();
  }
}

void MenuTracker::Open(Menu& menu, gfx::Point screenTopLeft) {
  Level level;
  level.menu = menu.shared_from_this();
  level.view = std::make_shared<MenuView>(menu);
  const gfx::Rect frame = FrameOnScreen(screenTopLeft, level.view->Frame().size);
  level.window = std::make_shared<Panel>(frame, kWindowStyleBorderless);
  level.window->SetLevel(kPopUpMenuWindowLevel);
  level.window->SetHidesOnDeactivate(false);
  level.window->SetWorksWhenModal(true);
  level.window->SetContentView(level.view);
  level.window->OrderFront();
  levels_.push_back(std::move(level));
}

void MenuTracker::CloseLevelsAbove(size_t level) {
  while (levels_.size() > level + 1) {
    Level top = std::move(levels_.back());
    levels_.pop_back();
    top.window->Close();
    if (MenuDelegate* delegate = top.menu->Delegate())
      delegate->MenuDidClose(*top.menu);
  }
}

int MenuTracker::LevelOfWindow(const Window* window) const {
  for (size_t i = 0; i < levels_.size(); ++i)
    if (levels_[i].window.get() == window)
      return static_cast<int>(i);
  return -1;
}

void MenuTracker::Highlight(size_t level, int row, bool openSubmenu) {
  if (level >= levels_.size())
    return;
  MenuView& view = *levels_[level].view;
  const bool changed = view.Highlighted() != row;
  view.SetHighlighted(view.Layout().IsSelectable(row) ? row : -1);
  if (changed)
    CloseLevelsAbove(level);
  if (openSubmenu && changed)
    OpenSubmenuOf(level);
}

void MenuTracker::OpenSubmenuOf(size_t level) {
  MenuView& view = *levels_[level].view;
  const int row = view.Highlighted();
  if (!view.Layout().IsSelectable(row))
    return;
  MenuItem* item = view.Layout().Rows()[row].item;
  Menu* submenu = item->GetSubmenu();
  if (!submenu || levels_.size() > level + 1)
    return;
  // The delegate is told around every opening, as for the top menu.
  submenu->Update();
  if (MenuDelegate* delegate = submenu->Delegate())
    delegate->MenuWillOpen(*submenu);
  const gfx::Rect parent = levels_[level].window->Frame();
  const gfx::Rect rowRect = view.Layout().Rows()[row].rect;
  const gfx::Point topLeft{parent.MaxX() - kSubmenuOverlapPt,
                           parent.MaxY() - rowRect.Y() + kMenuPaddingPt};
  Open(*submenu, topLeft);
}

void MenuTracker::Choose(size_t level, int row) {
  MenuView& view = *levels_[level].view;
  if (!view.Layout().IsSelectable(row))
    return;
  MenuItem* item = view.Layout().Rows()[row].item;
  if (item->HasSubmenu()) {
    view.SetHighlighted(row);
    OpenSubmenuOf(level);
    return;
  }
  Finish(item->shared_from_this());
}

void MenuTracker::StepToNeighbour(int step) {
  const Menu* main = Application::Shared().MainMenu();
  if (main && levels_[0].menu->Supermenu() == main) {
    sideStep_ = step;
    Finish(nullptr);
  }
}

void MenuTracker::Finish(std::shared_ptr<MenuItem> chosen) {
  if (done_)
    return;
  done_ = true;
  chosen_ = std::move(chosen);
  runloop::Main().Post([] {});  // wakes the nested run
}

bool MenuTracker::HandleEvent(const Event& event) {
  if (done_ || levels_.empty())
    return false;
  if (event.Type() == EventType::kKeyDown)
    HandleKey(event);
  else if (event.IsMouseEvent())
    HandleMouse(event);
  return true;  // the tracking takes every event of its kinds
}

bool MenuTracker::HandleKey(const Event& event) {
  const size_t level = levels_.size() - 1;
  MenuView& view = *levels_[level].view;
  switch (event.KeyCode()) {
    case kKeyDownArrow:
    case kKeyUpArrow:
      view.SetHighlighted(view.Layout().NextSelectable(view.Highlighted(),
                                                       event.KeyCode() == kKeyDownArrow ? 1 : -1));
      return true;
    case kKeyRightArrow:
      OpenSubmenuOf(level);
      if (levels_.size() > level + 1) {
        MenuView& sub = *levels_.back().view;
        sub.SetHighlighted(sub.Layout().NextSelectable(-1, 1));
      } else {
        StepToNeighbour(1);
      }
      return true;
    case kKeyLeftArrow:
      if (level > 0)
        CloseLevelsAbove(level - 1);
      else
        StepToNeighbour(-1);
      return true;
    case kKeyReturn:
    case kKeyKeypadEnter:
    case kKeySpace:
      Choose(level, view.Highlighted());
      return true;
    case kKeyEscape:
      Finish(nullptr);
      return true;
    default:
      return false;
  }
}

bool MenuTracker::HandleMouse(const Event& event) {
  Window* window = event.GetWindow();
  const gfx::Point screen =
      window ? window->ConvertPointToScreen(event.LocationInWindow()) : event.LocationInWindow();
  // The deepest open menu under the pointer.
  int level = -1;
  for (int i = static_cast<int>(levels_.size()) - 1; i >= 0 && level < 0; --i)
    if (levels_[i].window->Frame().Contains(screen))
      level = i;
  int row = -1;
  if (level >= 0) {
    Panel& panel = *levels_[level].window;
    MenuView& view = *levels_[level].view;
    row = view.Layout().RowAt(
        view.ConvertPointFromView(panel.ConvertPointFromScreen(screen), nullptr));
  }
  const EventType type = event.Type();
  if (event.IsMouseDown()) {
    if (level < 0) {
      Finish(nullptr);  // a press outside every menu closes them
      return true;
    }
    armed_ = true;
    Highlight(level, row, true);
    return true;
  }
  if (event.IsMouseUp()) {
    if (armed_ && level >= 0)
      Choose(level, row);
    return true;
  }
  if (type == EventType::kScrollWheel || level < 0)
    return true;
  if (type != EventType::kMouseMoved && row >= 0)
    armed_ = true;  // a drag into the menu
  Highlight(level, row, true);
  return true;
}

}  // namespace appkit
