#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/views/mouse_handler.h"

namespace tarvel::test {

// "what x,y": how the recording mouse handler logs a call at a point.
inline std::string At(const char* what, int32_t x, int32_t y) {
  return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
}

// A mouse handler for tests that logs every call it gets ("down 3,4", "vscroll 8", "enter" ...).
class RecordingMouse : public LMouseHandler {
 public:
  void OnMouseEnter() override { log.push_back("enter"); }
  void OnMouseLeave() override { log.push_back("leave"); }
  void OnLButtonDown(int32_t x, int32_t y) override { log.push_back(At("down", x, y)); }
  void OnLButtonDblClk(int32_t x, int32_t y) override { log.push_back(At("double", x, y)); }
  void OnLButtonUp(int32_t x, int32_t y) override { log.push_back(At("up", x, y)); }
  void OnRButtonUp(int32_t x, int32_t y) override { log.push_back(At("right up", x, y)); }
  void OnRButtonDown(int32_t x, int32_t y) override { log.push_back(At("right down", x, y)); }
  void OnMouseMove(int32_t x, int32_t y) override { log.push_back(At("move", x, y)); }
  void OnPointerEvent(int32_t x, int32_t y) override { log.push_back(At("pointer", x, y)); }
  void OnVScroll(int32_t, int32_t, int32_t delta) override {
    log.push_back("vscroll " + std::to_string(delta));
  }
  void OnHScroll(int32_t, int32_t, int32_t delta) override {
    log.push_back("hscroll " + std::to_string(delta));
  }
  std::vector<std::string> log;
};

}  // namespace tarvel::test
