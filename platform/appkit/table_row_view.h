#pragma once

#include <optional>

#include "platform/appkit/view.h"
#include "platform/graphics/color.h"

namespace appkit {

// The view behind one row of a table: it holds the row's cell views and draws the row's
// background colour and, while the row is selected, the selection. Subclasses override the two
// drawings. Made by the table's delegate or by the table; reused by identifier. Main thread.
class TableRowView : public View {
 public:
  explicit TableRowView(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "TableRowView"; }
  std::optional<int> InspectionState() const override { return selected_ ? 1 : 0; }

  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected);
  // The colour under the row; none: the table's background shows.
  const std::optional<gfx::Color>& BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(std::optional<gfx::Color> color);

  // The background colour, when the row has one.
  virtual void DrawBackgroundInRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect);
  // The selection highlight (the selected-content colour over the row).
  virtual void DrawSelectionInRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect);

  bool IsFlipped() const override { return true; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  bool selected_ = false;
  std::optional<gfx::Color> backgroundColor_;
};

}  // namespace appkit
