#pragma once

#include <string>
#include <vector>

#include "platform/graphics/geometry.h"

namespace appkit {

class Menu;
class MenuItem;

// Where each visible item of a menu sits when the menu is shown, in points from the menu's
// top-left corner (y downwards), and the menu's whole size. The drawing, the hit testing of the
// tracking and Menu::Size all use it. Main thread.
class MenuLayout {
 public:
  struct Row {
    MenuItem* item = nullptr;
    gfx::Rect rect;
  };

  explicit MenuLayout(const Menu& menu);

  const std::vector<Row>& Rows() const { return rows_; }
  gfx::Size Size() const { return size_; }
  // The row under the point; -1 outside every row (also on the padding).
  int RowAt(gfx::Point point) const;
  // Left edge of the titles (after the state mark and, when any item has one, the image column).
  double TitleLeft() const { return titleLeft_; }
  // Whether the row can be highlighted and chosen: enabled and no separator.
  bool IsSelectable(int row) const;
  // The next selectable row after `row` going down (`step` 1) or up (-1); `row` itself when
  // there is none; -1 starts before the first (or after the last) row.
  int NextSelectable(int row, int step) const;

 private:
  std::vector<Row> rows_;
  gfx::Size size_;
  double titleLeft_ = 0;
};

// The key equivalent of an item as the menu shows it, the way Linux desktops write shortcuts:
// "Ctrl+", "Alt+", "Shift+", "Super+" (for Command, Option, Shift, Control), then the key (a
// letter upper case, function keys as "F1", named keys by name: "Ctrl+Q", "Ctrl+Shift+Z",
// "F9"). Empty without a key equivalent.
std::string KeyEquivalentGlyphs(const MenuItem& item);

// Metrics shared by the layout and the drawing, in points.
constexpr double kMenuItemHeightPt = 22;
constexpr double kMenuSeparatorHeightPt = 12;
constexpr double kMenuPaddingPt = 5;
constexpr double kMenuStateColumnPt = 22;
constexpr double kMenuImageColumnPt = 22;
constexpr double kMenuImageSizePt = 16;
constexpr double kMenuRightMarginPt = 12;
constexpr double kMenuKeyGapPt = 24;
constexpr double kMenuArrowColumnPt = 16;
constexpr double kMenuMinimumWidthPt = 100;
constexpr double kMenuFontSizePt = 14;

}  // namespace appkit
