#pragma once

#include <cstdint>

#include "gui/window/window.h"

// The defaults that the dialog windows share. Main thread only.
class LDialogWindow : public LWindow {
 public:
  // Ends the dialog with 'ok  ' once its native window was made, else with 'not!'.
  void Close() override;
  // A resize to a client size in pixels (GetClientSize: the toolbar strip included): the toolbar
  // and status strips are taken off and the controls are arranged below the toolbar strip.
  void ResizeTo(int width, int height);
  // The minimum size in pixels a resizable dialog keeps.
  void GetMinimumSize(uint32_t* width, uint32_t* height) const {
    *width = minWidth;
    *height = minHeight;
  }

  uint32_t minWidth = 0;
  uint32_t minHeight = 0;
};
