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
  return std::ceil(
      gfx::TextLayout(text, font ? *font : gfx::Font::SystemFont(kMenuFontSizePt)).Measure().width);
}

// The glyph or name of a key equivalent's character.
std::string KeyName(char32_t c) {
  if (c >= 0xF704 && c <= 0xF717)
    return "F" + std::to_string(c - 0xF704 + 1);
  switch (c) {
    case 13:
      return "\u21A9";  // Return
    case 8:
      return "\u232B";  // Delete
    case 27:
      return "\u238B";  // Escape
    case 127:
      return "\u2326";  // Forward Delete
    case 9:
      return "\u21E5";  // Tab
    case ' ':
      return "Space";
    case 0xF700:
      return "\u2191";  // arrows
    case 0xF701:
      return "\u2193";
    case 0xF702:
      return "\u2190";
    case 0xF703:
      return "\u2192";
    case 0xF729:
      return "\u2196";  // Home
    case 0xF72B:
      return "\u2198";  // End
    case 0xF72C:
      return "\u21DE";  // Page Up
    case 0xF72D:
      return "\u21DF";  // Page Down
    case 0xF746:
      return "Help";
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
  const bool upperLetter = c >= 'A' && c <= 'Z';
  std::string out;
  if (mask & kControlModifier)
    out += "\u2303";
  if (mask & kOptionModifier)
    out += "\u2325";
  if ((mask & kShiftModifier) || upperLetter)
    out += "\u21E7";
  if (mask & kCommandModifier)
    out += "\u2318";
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
  int i = row < 0 ? (step > 0 ? -1 : count) : row;
  for (i += step; i >= 0 && i < count; i += step)
    if (IsSelectable(i))
      return i;
  return row;
}

}  // namespace appkit
