#include "platform/x11/x11_menu_bar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The "»" button that stands for the titles the strip has no room for.
constexpr char kOverflowTitle[] = "\u00BB";

struct Cell {
  int index;
  gfx::Rect rect;
  int mnemonic;       // the byte index of the title's mnemonic letter; -1 for none
  bool shown = true;  // false: the title gave way to the "»" button
};

// The strip's titles left to right, and the "»" button when some of them gave way to it.
struct Strip {
  std::vector<Cell> cells;
  std::optional<gfx::Rect> overflow;
};

bool IsShownTitle(const MenuItem& item) {
  return !item.IsHidden() && item.HasSubmenu() && !item.Title().empty();
}

double CellWidth(const std::string& title) {
  return std::ceil(gfx::TextLayout(title, gfx::Font::SystemFont(kFontSizePt)).Measure().width) +
         2 * kItemPaddingPt;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The mnemonic of each title shown: the letter its title marks, or else the first letter of the
// title that no other title has taken, so that every menu of the strip opens with Alt and a
// letter, as on the desktops whose toolkits give unmarked titles letters of their own.
void AssignMnemonics(const Menu& menu, std::vector<Cell>* cells) {
  std::string taken;
  for (Cell& cell : *cells) {
    const MenuItem& item = *menu.ItemAtIndex(cell.index);
    cell.mnemonic = item.MnemonicIndex();
    if (cell.mnemonic >= 0)
      taken += LowerAscii(item.Title()[cell.mnemonic]);
  }
  for (Cell& cell : *cells) {
    const std::string& title = menu.ItemAtIndex(cell.index)->Title();
    for (size_t i = 0; cell.mnemonic < 0 && i < title.size(); ++i) {
      if (IsAsciiLetterOrDigit(title[i]) && taken.find(LowerAscii(title[i])) == std::string::npos) {
        cell.mnemonic = static_cast<int>(i);
        taken += LowerAscii(title[i]);
      }
    }
  }
}

// Every title's cell, left to right. When the window is too narrow for them all, the titles that
// would reach past the "»" button at the strip's right end give way to it.
Strip LayOut(const Window& window) {
  Strip strip;
  const Menu* menu = Application::Shared().MainMenu();
  if (!menu || X11MenuBar::HeightPt(window) <= 0)
    return strip;
  double x = kFirstItemLeftPt;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    const MenuItem* item = menu->ItemAtIndex(i);
    if (!IsShownTitle(*item))
      continue;
    const double width = CellWidth(item->Title());
    strip.cells.push_back(Cell{i, gfx::Rect(x, 0, width, X11MenuBar::kHeightPt), -1});
    x += width;
  }
  AssignMnemonics(*menu, &strip.cells);
  const double stripWidth = window.Frame().Width();
  if (!strip.cells.empty() && strip.cells.back().rect.MaxX() > stripWidth) {
    const double width = CellWidth(kOverflowTitle);
    strip.overflow = gfx::Rect(std::max(0.0, stripWidth - width), 0, width, X11MenuBar::kHeightPt);
    for (Cell& cell : strip.cells)
      cell.shown = cell.rect.MaxX() <= strip.overflow->X();
  }
  return strip;
}

// The menu that the "»" button opens: the titles that gave way to it, each showing its own menu
// (which stays in the main menu, so that its items act as from their title). Kept while it shows.
std::shared_ptr<Menu>& OverflowMenu() {
  static std::shared_ptr<Menu> menu;
  return menu;
}

// The line under a title's mnemonic letter, from the title's origin.
gfx::Rect MnemonicUnderline(const gfx::TextLayout& title, int mnemonic) {
  const std::string& text = title.Text();
  size_t end = static_cast<size_t>(mnemonic) + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;  // the whole character
  const double left = title.CaretRect(static_cast<size_t>(mnemonic)).X();
  const double right = title.CaretRect(end).X();
  return gfx::Rect(left, title.Baseline() + 1, std::max(1.0, right - left), 1);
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
  const Strip strip = LayOut(window);
  if (strip.overflow) {
    gfx::TextLayout button(kOverflowTitle, gfx::Font::SystemFont(kFontSizePt));
    canvas.DrawText(
        button,
        gfx::Point{strip.overflow->X() + kItemPaddingPt, (kHeightPt - button.Measure().height) / 2},
        GetSystemColor(SystemColor::kControlText));
  }
  for (const Cell& cell : strip.cells) {
    if (!cell.shown)
      continue;
    const MenuItem* item = menu->ItemAtIndex(cell.index);
    gfx::TextLayout title(item->Title(), gfx::Font::SystemFont(kFontSizePt));
    const gfx::Size size = title.Measure();
    const gfx::Point origin{cell.rect.X() + kItemPaddingPt, (kHeightPt - size.height) / 2};
    const gfx::Color color = GetSystemColor(item->IsEnabled() ? SystemColor::kControlText
                                                              : SystemColor::kDisabledControlText);
    canvas.DrawText(title, origin, color);
    // The mnemonic shows at all times, as the strip is the only way to the menus by letter.
    if (cell.mnemonic >= 0) {
      canvas.SetFillColor(color);
      gfx::Rect line = MnemonicUnderline(title, cell.mnemonic).Offset(origin.x, origin.y);
      line.origin.y = std::round(line.Y() * scale) / scale;  // on whole pixels: a crisp line
      canvas.FillRect(line);
    }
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
    if (!IsShownTitle(*item))
      continue;
    appearance += item->IsEnabled() ? '\n' : '\r';
    appearance += item->Title();
    appearance += '\t' + std::to_string(item->MnemonicIndex());
  }
  return appearance;
}

int X11MenuBar::HitTest(const Window& window, gfx::Point point) {
  const Strip strip = LayOut(window);
  if (strip.overflow && strip.overflow->Contains(point))
    return kOverflowItem;
  for (const Cell& cell : strip.cells)
    if (cell.shown && cell.rect.Contains(point))
      return cell.index;
  return -1;
}

double X11MenuBar::ItemLeft(const Window& window, int index) {
  const Strip strip = LayOut(window);
  if (index == kOverflowItem)
    return strip.overflow ? strip.overflow->X() : 0;
  for (const Cell& cell : strip.cells)
    if (cell.index == index)
      return cell.shown ? cell.rect.X() : strip.overflow->X();
  return 0;
}

int X11MenuBar::FirstItem(const Window& window) {
  const std::vector<Cell> cells = LayOut(window).cells;
  return cells.empty() ? -1 : cells.front().index;
}

int X11MenuBar::ItemOfMnemonic(const Window& window, char32_t letter) {
  if (letter > 0x7F)
    return -1;
  const Menu* menu = Application::Shared().MainMenu();
  for (const Cell& cell : LayOut(window).cells) {
    const std::string& title = menu->ItemAtIndex(cell.index)->Title();
    if (cell.mnemonic >= 0 &&
        LowerAscii(title[cell.mnemonic]) == LowerAscii(static_cast<char>(letter)))
      return cell.index;
  }
  return -1;
}

void X11MenuBar::OpenItem(Window& window, int index) {
  Menu* main = Application::Shared().MainMenu();
  std::shared_ptr<Menu> submenu;
  if (index == kOverflowItem && main) {
    submenu = Menu::Create();
    for (const Cell& cell : LayOut(window).cells) {
      if (cell.shown)
        continue;
      const MenuItem& title = *main->ItemAtIndex(cell.index);
      std::shared_ptr<MenuItem> item = MenuItem::Create(title.Title());
      item->SetEnabled(title.IsEnabled());
      item->ShowSubmenuOf(title);
      submenu->AddItem(item);
    }
    OverflowMenu() = submenu;
  } else if (MenuItem* item = main ? main->ItemAtIndex(index) : nullptr;
             item && item->IsEnabled()) {
    submenu = item->SubmenuPtr();
  }
  if (!submenu || submenu->NumberOfItems() == 0)
    return;
  // Below the title: the strip ends where the content begins.
  const gfx::Point topLeft{window.Frame().X() + ItemLeft(window, index),
                           window.ContentRect().MaxY()};
  const int windowNumber = window.WindowNumber();
  runloop::Main().Post([submenu, topLeft, windowNumber, index] {
    const bool chosen = submenu->PopUpMenuPositioningItem(nullptr, topLeft, nullptr);
    if (OverflowMenu() == submenu)
      OverflowMenu() = nullptr;
    if (chosen)
      return;
    const int step = MenuTracker::LastSideStep();
    Window* shown = Application::Shared().WindowWithNumber(windowNumber);
    if (step != 0 && shown)
      OpenItem(*shown, NeighbourItem(*shown, index, step));
  });
}

int X11MenuBar::NeighbourItem(const Window& window, int index, int step) {
  const std::vector<Cell> cells = LayOut(window).cells;
  const Menu* menu = Application::Shared().MainMenu();
  const int count = static_cast<int>(cells.size());
  if (count == 0)
    return index;
  int at = 0;
  while (at < count && cells[at].index != index)
    ++at;
  // Round the strip, past disabled titles, back to the start at worst.
  for (int n = 1; n <= count; ++n) {
    const Cell& cell = cells[((at + step * n) % count + count) % count];
    if (menu->ItemAtIndex(cell.index)->IsEnabled())
      return cell.index;
  }
  return index;
}

bool X11MenuBar::IsMenuOf(const MenuTracker& tracker, int index) {
  if (index == kOverflowItem)
    return OverflowMenu() && tracker.ShowsAtTop(*OverflowMenu());
  Menu* main = Application::Shared().MainMenu();
  MenuItem* item = main ? main->ItemAtIndex(index) : nullptr;
  Menu* submenu = item ? item->GetSubmenu() : nullptr;
  return submenu && tracker.ShowsAtTop(*submenu);
}

}  // namespace appkit
