#pragma once

#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text_layout.h"

namespace gfx {
class Canvas;
}

namespace appkit {

class TableColumn;
class View;

// The cell that draws one column's header: a bezel, the title in its font and alignment, and the
// sort indicator while the table sorts by the column. Subclasses override the title rectangle,
// the interior and the indicator. Owned by its column. Main thread.
class TableHeaderCell {
 public:
  explicit TableHeaderCell(std::string title = std::string());
  virtual ~TableHeaderCell();
  TableHeaderCell(const TableHeaderCell&) = delete;
  TableHeaderCell& operator=(const TableHeaderCell&) = delete;

  const std::string& StringValue() const { return title_; }
  void SetStringValue(std::string title) { title_ = std::move(title); }
  // The title in the cell's font and alignment; null when the title is empty.
  std::optional<gfx::AttributedString> AttributedStringValue() const;
  // Without a font of its own the cell uses the system font at its small size.
  gfx::Font EffectiveFont() const;
  void SetFont(std::optional<gfx::Font> font) { font_ = std::move(font); }
  gfx::TextAlignment Alignment() const { return alignment_; }
  void SetAlignment(gfx::TextAlignment alignment) { alignment_ = alignment; }
  // The column whose header this is; null while the cell belongs to none.
  TableColumn* Column() const { return column_; }

  // Draws the bezel, then the interior.
  virtual void DrawWithFrame(gfx::Canvas& canvas, const gfx::Rect& frame, View& controlView);
  // Draws the title in TitleRectForBounds and, when the column has a sort prototype and the
  // table's first sort descriptor has the column's identifier as key, the sort indicator.
  virtual void DrawInteriorWithFrame(gfx::Canvas& canvas,
                                     const gfx::Rect& frame,
                                     View& controlView);
  // Draws the arrow at the right end of the frame: up when ascending. `priority` 0 is the
  // primary sort.
  virtual void DrawSortIndicatorWithFrame(gfx::Canvas& canvas,
                                          const gfx::Rect& frame,
                                          View& controlView,
                                          bool ascending,
                                          int priority);
  // Where the title is drawn inside the cell's frame: inset a little from the edges.
  virtual gfx::Rect TitleRectForBounds(const gfx::Rect& bounds) const;

 private:
  friend class TableColumn;
  std::string title_;
  std::optional<gfx::Font> font_;
  gfx::TextAlignment alignment_ = gfx::TextAlignment::kLeft;
  TableColumn* column_ = nullptr;
};

}  // namespace appkit
