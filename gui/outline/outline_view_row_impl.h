#pragma once

#include "platform/appkit/table_row_view.h"

class LCocoaOutlineViewImpl;

// The row view of every outline view row ("RowView"); it draws the selection and background as
// the table does. The outline view is not owned. Main thread.
class LCocoaOutlineViewRowImpl : public appkit::TableRowView {
 public:
  static constexpr char kIdentifier[] = "RowView";

  explicit LCocoaOutlineViewRowImpl(LCocoaOutlineViewImpl* outlineView)
      : _outlineView(outlineView) {
    SetIdentifier(kIdentifier);
  }
  const char* ClassName() const override { return "LCocoaOutlineViewRowImpl"; }

  LCocoaOutlineViewImpl* outlineView() const { return _outlineView; }
  void setOutlineView(LCocoaOutlineViewImpl* outlineView) { _outlineView = outlineView; }

 private:
  LCocoaOutlineViewImpl* _outlineView;
};
