#pragma once

#include <cstddef>
#include <cstdint>

class LWindow;

// A dialog template: the content size in points (scaled by the screen's backing scale), the
// title, whether the window has a close box, and the function that adds the controls once the
// native window exists (called with the window and 0, 0, 1).
struct LDialogGenData {
  using InitFunction = void (*)(LWindow* window, intptr_t, intptr_t, intptr_t);
  static constexpr size_t kTitleSize = 260;

  uint32_t width = 0;
  uint32_t height = 0;
  char title[kTitleSize] = {};
  int closable = 0;
  InitFunction init = nullptr;

  // Fills all five fields; the title is cut to 259 bytes at a whole UTF-8 character.
  void Set(const char* title, uint32_t width, uint32_t height, InitFunction init, int closable);
};
