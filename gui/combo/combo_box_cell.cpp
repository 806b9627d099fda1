/*
 * Places the combo box's text and carries out a choice made in its list.
 */
#include "gui/combo/combo_box_cell.h"

#include <algorithm>
#include <cstdint>

#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "platform/system/os_version.h"

gfx::Rect LCocoaComboBoxImplCell::drawingRectForBounds(const gfx::Rect& bounds) const {
  // Bounds at (10, 20) sized 100 by 18 become x 15, width 95; before system 14 also y 17, height
  // 24, which keeps the vertical centre at 29.
  gfx::Rect rect(bounds.X() + 5, bounds.Y(), std::max(0.0, bounds.Width() - 5), bounds.Height());
  uint8_t major = 0, minor = 0, patch = 0;
  sys::GetOsVersion(&major, &minor, &patch);
  if (major < 14) {
    rect.origin.y -= 3;
    rect.size.height += 6;
  }
  return rect;
}

void LCocoaComboBoxImplCell::tableViewSelectionDidChange(appkit::ComboBox& controlView,
                                                         int row) const {
  LCocoaComboBoxImpl* combo = AsComboBoxImpl(&controlView);
  if (row < 0 || !combo)
    return;
  if (LCocoaComboBoxManager* manager = combo->manager())
    manager->setCurrentText(combo->ItemObjectValueAtIndex(row).c_str());
  // Text and row are set before the announcement, so listeners read the new choice.
  combo->SetSelectedIndex(row);
  combo->NoteSelectionDidChange();
}
