#pragma once

#include <string>

#include "platform/appkit/table_header_cell.h"

class LCocoaOutlineViewImpl;

// The header cell of an outline view's columns: the label font two points below the system size,
// the title shifted 10 points right when left-aligned and 20 points left when right-aligned, and
// a sort arrow only when the view's header sorts (whenever the table sorts by this column). The
// column and the view are not owned. Main thread.
class LCocoaOutlineViewHeaderCell : public appkit::TableHeaderCell {
 public:
  explicit LCocoaOutlineViewHeaderCell(std::string title = std::string());

  appkit::TableColumn* tableColumn() const { return _tableColumn; }
  void setTableColumn(appkit::TableColumn* column) { _tableColumn = column; }
  LCocoaOutlineViewImpl* outlineView() const { return _outlineView; }
  void setOutlineView(LCocoaOutlineViewImpl* outlineView) { _outlineView = outlineView; }

  void DrawInteriorWithFrame(gfx::Canvas& canvas,
                             const gfx::Rect& frame,
                             appkit::View& controlView) override;
  void DrawSortIndicatorWithFrame(gfx::Canvas& canvas,
                                  const gfx::Rect& frame,
                                  appkit::View& controlView,
                                  bool ascending,
                                  int priority) override;
  gfx::Rect TitleRectForBounds(const gfx::Rect& bounds) const override;

 private:
  appkit::TableColumn* _tableColumn = nullptr;
  LCocoaOutlineViewImpl* _outlineView = nullptr;
};
