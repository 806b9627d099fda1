#pragma once

#include "platform/appkit/menu_layout.h"
#include "platform/appkit/view.h"

namespace appkit {

class Menu;

// The content of an open menu's window: every visible item of the menu drawn through the canvas
// (separators, state marks or state images, item images, titles, key-equivalent glyphs, submenu
// arrows, disabled items dimmed) and the highlighted row. The layout is taken when the view is
// made; the menu must outlive the view. Main thread.
class MenuView : public View {
 public:
  explicit MenuView(Menu& menu);
  const char* ClassName() const override { return "MenuView"; }
  std::string InspectionText() const override;

  Menu& GetMenu() const { return menu_; }
  const MenuLayout& Layout() const { return layout_; }
  int Highlighted() const { return highlighted_; }
  // -1 for none.
  void SetHighlighted(int row);

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirty) override;

 private:
  Menu& menu_;
  MenuLayout layout_;
  int highlighted_ = -1;
};

}  // namespace appkit
