#pragma once

#include <cstdint>
#include <string>

#include "gui/images/gui_image.h"

class LCocoaComboBoxExtendedItemModel;

// One row of a combo box's list: its text and the caller's 64-bit value. Owned by the combo box's
// manager. Main thread only.
class LCocoaComboBoxItemModel {
 public:
  virtual ~LCocoaComboBoxItemModel() = default;
  // The row as the extended model (with images), or null.
  virtual LCocoaComboBoxExtendedItemModel* AsExtended() { return nullptr; }

  std::string text;
  uint64_t data = 0;
};

// A row of an extended combo box: the row's image and the image shown while it is highlighted
// (each empty when its index named no image of the manager's image list).
class LCocoaComboBoxExtendedItemModel : public LCocoaComboBoxItemModel {
 public:
  LCocoaComboBoxExtendedItemModel* AsExtended() override { return this; }

  LGuiImage image;
  LGuiImage imageSelected;
};
