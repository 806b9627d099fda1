/*
 * Keeps one log of the calls a test wants to see, in the order they arrive. Button presses, moves
 * and pointer events go through a shared formatter, while focus changes append fixed text. The
 * remaining handlers leave no trace, and nothing here empties the log, so entries pile up until
 * the test clears it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/views/paint_control_events.h"

namespace tarvel::test {

// A paint control of 10 x 10 pixels that records its pointer operations and focus changes as
// "down 3,4", "move 9,9", "pointer 1,2", "focus gained", "focus lost"; it takes no keys.
class FakePaintControl : public LPaintControlEvents {
 public:
  bool OnKeyDown(const LKey&) override { return false; }
  bool OnKeyRepeat(const LKey&) override { return false; }
  bool OnKeyUp(const LKey&) override { return false; }
  bool OnChar(char32_t) override { return false; }
  void OnFocusGained() override { log.push_back("focus gained"); }
  void OnFocusLost() override { log.push_back("focus lost"); }
  void OnMouseEnter() override {}
  void OnMouseLeave() override {}
  void OnLButtonDown(int32_t x, int32_t y) override { log.push_back(At("down", x, y)); }
  // Double clicks, releases, right-button events and scrolling add no entry, so an unchanged log
  // doesn't prove that none of them came.
  void OnLButtonDblClk(int32_t, int32_t) override {}
  void OnLButtonUp(int32_t, int32_t) override {}
  void OnRButtonUp(int32_t, int32_t) override {}
  void OnRButtonDown(int32_t, int32_t) override {}
  void OnMouseMove(int32_t x, int32_t y) override { log.push_back(At("move", x, y)); }
  void OnPointerEvent(int32_t x, int32_t y) override { log.push_back(At("pointer", x, y)); }
  void OnVScroll(int32_t, int32_t, int32_t) override {}
  void OnHScroll(int32_t, int32_t, int32_t) override {}
  int32_t Width() const override { return 10; }
  int32_t Height() const override { return 10; }

  std::vector<std::string> log;

 private:
  // Coordinates aren't checked against the 10 x 10 size: At("move", -1, 12) gives "move -1,12".
  static std::string At(const char* what, int32_t x, int32_t y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
  }
};

}  // namespace tarvel::test
