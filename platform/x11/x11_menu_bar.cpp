#include "platform/x11/x11_menu_bar.h"

#include <cmath>
#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

constexpr double kFirstItemLeftPt = 8;
constexpr double kItemPaddingPt = 9;
constexpr double kFontSizePt = 13;

struct Cell {
  int index;
  gfx::Rect rect;
};

// The cells of the titles shown, left to right.
std::vector<Cell> Cells(const Window& window) {
  std::vector<Cell> cells;
  const Menu* menu = Application::Shared().MainMenu();
  if (!menu || X11MenuBar::HeightPt(window) <= 0)
    return cells;
  double x = kFirstItemLeftPt;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    const MenuItem* item = menu->ItemAtIndex(i);
    if (item->IsHidden() || !item->HasSubmenu() || item->Title().empty())
      continue;
    const double width =
        std::ceil(
            gfx::TextLayout(item->Title(), gfx::Font::SystemFont(kFontSizePt)).Measure().width) +
        2 * kItemPaddingPt;
    cells.push_back(Cell{i, gfx::Rect(x, 0, width, X11MenuBar::kHeightPt)});
    x += width;
  }
  return cells;
}

}  // namespace

double X11MenuBar::HeightPt(const Window& window) {
  Application& app = Application::Shared();
  const bool titled = window.Frame().Height() - window.ContentRect().Height() > 0;
  return app.MainMenu() && app.MenuBarWindow() == &window && titled && !window.IsInFullScreen()
             ? kHeightPt
             : 0;
}

gfx::Image X11MenuBar::Draw(const Window& window, double scale) {
  const double widthPt = window.Frame().Width();
  gfx::Image image = gfx::Image::Create(static_cast<int>(std::lround(widthPt * scale)),
                                        static_cast<int>(std::lround(kHeightPt * scale)));
  if (image.IsEmpty())
    return image;
  gfx::Canvas canvas(image);
  canvas.Scale(scale, scale);
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlBackground));
  canvas.FillRect(gfx::Rect(0, 0, widthPt, kHeightPt));
  canvas.SetFillColor(GetSystemColor(SystemColor::kSeparator));
  canvas.FillRect(gfx::Rect(0, kHeightPt - 1, widthPt, 1));
  const Menu* menu = Application::Shared().MainMenu();
  for (const Cell& cell : Cells(window)) {
    const MenuItem* item = menu->ItemAtIndex(cell.index);
    gfx::TextLayout title(item->Title(), gfx::Font::SystemFont(kFontSizePt));
    const gfx::Size size = title.Measure();
    canvas.DrawText(title,
                    gfx::Point{cell.rect.X() + kItemPaddingPt, (kHeightPt - size.height) / 2},
                    GetSystemColor(item->IsEnabled() ? SystemColor::kControlText
                                                     : SystemColor::kDisabledControlText));
  }
  return image;
}

std::string X11MenuBar::Appearance(const Window& window) {
  std::string appearance = std::to_string(window.Frame().Width());
  const Menu* menu = Application::Shared().MainMenu();
  if (!menu || HeightPt(window) <= 0)
    return appearance;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    const MenuItem* item = menu->ItemAtIndex(i);
    if (item->IsHidden() || !item->HasSubmenu() || item->Title().empty())
      continue;
    appearance += item->IsEnabled() ? '\n' : '\r';
    appearance += item->Title();
  }
  return appearance;
}

int X11MenuBar::HitTest(const Window& window, gfx::Point point) {
  for (const Cell& cell : Cells(window))
    if (cell.rect.Contains(point))
      return cell.index;
  return -1;
}

double X11MenuBar::ItemLeft(const Window& window, int index) {
  for (const Cell& cell : Cells(window))
    if (cell.index == index)
      return cell.rect.X();
  return 0;
}

void X11MenuBar::OpenItem(Window& window, int index) {
  Menu* main = Application::Shared().MainMenu();
  MenuItem* item = main ? main->ItemAtIndex(index) : nullptr;
  if (!item || !item->IsEnabled() || !item->HasSubmenu())
    return;
  std::shared_ptr<Menu> submenu = item->SubmenuPtr();
  // Below the title: the strip ends where the content begins.
  const gfx::Point topLeft{window.Frame().X() + ItemLeft(window, index),
                           window.ContentRect().MaxY()};
  runloop::Main().Post(
      [submenu, topLeft] { submenu->PopUpMenuPositioningItem(nullptr, topLeft, nullptr); });
}

bool X11MenuBar::IsMenuOf(const MenuTracker& tracker, int index) {
  Menu* main = Application::Shared().MainMenu();
  MenuItem* item = main ? main->ItemAtIndex(index) : nullptr;
  Menu* submenu = item ? item->GetSubmenu() : nullptr;
  return submenu && tracker.ShowsAtTop(*submenu);
}

}  // namespace appkit
