/*
 * Places a menu's visible items in one column and writes their shortcuts as text. The constructor
 * measures everything in a single pass; hit testing and keyboard movement afterwards just read the
 * stored rows. Row numbers count visible items, so they drift from the menu's own item indices as
 * soon as an item is hidden. Rows keep plain pointers to the items, so a layout must not be used
 * after its items are gone.
 */
#include "platform/appkit/menu_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/utf8.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace appkit {
namespace {

double TextWidth(const std::string& text, const gfx::Font* font = nullptr) {
  if (text.empty())
    return 0;
  // Rounded up so that a column is never a fraction narrower than its text.
  return std::ceil(
      gfx::TextLayout(text, font ? *font : gfx::Font::SystemFont(kMenuFontSizePt)).Measure().width);
}

// The name of a key equivalent's character, as Linux desktops write it.
std::string KeyName(char32_t c) {
  // The range covers F1 to F20: 0xF70C - 0xF704 + 1 = 9 gives "F9".
  if (c >= 0xF704 && c <= 0xF717)
    return "F" + std::to_string(c - 0xF704 + 1);
  switch (c) {
    case 13:
    case 3:
      return "Enter";
    case 8:
      return "Backspace";
    case 27:
      return "Esc";
    case 127:
      return "Delete";
    case 9:
      return "Tab";
    case ' ':
      return "Space";
    case 0xF700:
      return "Up";
    case 0xF701:
      return "Down";
    case 0xF702:
      return "Left";
    case 0xF703:
      return "Right";
    case 0xF729:
      return "Home";
    case 0xF72B:
      return "End";
    case 0xF72C:
      return "Page Up";
    case 0xF72D:
      return "Page Down";
    case 0xF746:
      return "Insert";  // the key in the Help position of PC keyboards
    case 0xF735:
      return "Menu";
    default:
      break;
  }
  return EncodeUtf8(ToUpperKey(c));
}

}  // namespace

std::string KeyEquivalentGlyphs(const MenuItem& item) {
  const std::string& key = item.KeyEquivalent();
  if (key.empty())
    return std::string();
  const char32_t c = FirstCodePoint(key);
  const uint64_t mask = item.KeyEquivalentModifierMask();
  // A capital letter implies Shift: "Z" with just Command becomes "Ctrl+Shift+Z". One shared test
  // below keeps "Shift+" from appearing twice when the mask has it too.
  const bool upperLetter = c >= 'A' && c <= 'Z';
  // Command is the Ctrl key and Control the Super key under X11 (x11_modifiers.h).
  std::string out;
  if (mask & kCommandModifier)
    out += "Ctrl+";
  if (mask & kOptionModifier)
    out += "Alt+";
  if ((mask & kShiftModifier) || upperLetter)
    out += "Shift+";
  if (mask & kControlModifier)
    out += "Super+";
  return out + KeyName(c);
}

MenuLayout::MenuLayout(const Menu& menu) {
  bool images = false;
  double titleWidth = 0, keyWidth = 0;
  bool submenus = false;
  double y = kMenuPaddingPt;
  for (const auto& item : menu.Items()) {
    if (item->IsHidden())
      continue;
    const double height = item->IsSeparatorItem() ? kMenuSeparatorHeightPt : kMenuItemHeightPt;
    // The width stays 0 here because it depends on the widest item, known after the loop.
    rows_.push_back(Row{item.get(), gfx::Rect(0, y, 0, height)});
    y += height;
    if (item->IsSeparatorItem())
      continue;
    images = images || item->GetImage() != nullptr;
    submenus = submenus || item->HasSubmenu();
    titleWidth = std::max(titleWidth, TextWidth(item->Title(), item->TitleFont()));
    keyWidth = std::max(keyWidth, TextWidth(KeyEquivalentGlyphs(*item)));
  }
  titleLeft_ = kMenuStateColumnPt + (images ? kMenuImageColumnPt : 0);
  double width = titleLeft_ + titleWidth + kMenuRightMarginPt;
  if (keyWidth > 0)
    width += kMenuKeyGapPt + keyWidth;
  if (submenus)
    width += kMenuArrowColumnPt;
  // y already includes the top padding, so the bottom one is added here: two items around a
  // separator give 5 + 22 + 12 + 22 + 5 = 66.
  size_ = gfx::Size{std::max(kMenuMinimumWidthPt, width), y + kMenuPaddingPt};
  for (Row& row : rows_)
    row.rect.size.width = size_.width;
}

int MenuLayout::RowAt(gfx::Point point) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].rect.Contains(point))
      return static_cast<int>(i);
  return -1;
}

bool MenuLayout::IsSelectable(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()))
    return false;
  const MenuItem* item = rows_[row].item;
  return !item->IsSeparatorItem() && item->IsEnabled();
}

int MenuLayout::NextSelectable(int row, int step) const {
  const int count = static_cast<int>(rows_.size());
  // Without a current row the walk starts just outside the list, so the first step lands on row 0
  // going down or on count - 1 going up. It does not wrap round at either end.
  int i = row < 0 ? (step > 0 ? -1 : count) : row;
  for (i += step; i >= 0 && i < count; i += step)
    if (IsSelectable(i))
      return i;
  return row;
}

}  // namespace appkit
