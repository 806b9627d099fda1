#pragma once

#include "platform/graphics/geometry.h"

namespace appkit {
class ComboBox;
}

// The combo box's cell: where its text goes and what a choice in its drop-down list does. Main
// thread only.
class LCocoaComboBoxImplCell {
 public:
  // The combo box's text rectangle (`bounds` as the field computes it) moved 5 points right and
  // made 5 points narrower; before system 14 also 3 points higher up and 6 points taller.
  gfx::Rect drawingRectForBounds(const gfx::Rect& bounds) const;
  // A row chosen in the list of a toolkit combo box: its text becomes the manager's current text,
  // it becomes the selected row, and the change is announced.
  void tableViewSelectionDidChange(appkit::ComboBox& controlView, int row) const;
};
