#pragma once

#include <cstdint>
#include <vector>

#include "gui/dragdrop/drag_source.h"
#include "gui/views/mouse_handler.h"

namespace tarvel::test {

// A drag source that records the operations its drags ended with.
class RecordingDragSource : public LDragSource {
 public:
  using LDragSource::LDragSource;
  void OnDragEnd(appkit::DragOperation operation) override { ended.push_back(operation); }
  std::vector<appkit::DragOperation> ended;
};

// A mouse handler that begins a drag of its items on the first move after a press of the left
// button (a first or a second click), and counts the releases it gets.
class DragStarter : public LMouseHandler {
 public:
  DragStarter(LDragSource& source, std::vector<LDragSource::Item> items)
      : source_(source), items_(std::move(items)) {}
  void OnLButtonDown(int32_t, int32_t) override { down = true; }
  // A press soon after the last one at the same place counts as a second click.
  void OnLButtonDblClk(int32_t, int32_t) override { down = true; }
  void OnMouseMove(int32_t, int32_t) override {
    if (down && !started)
      started = source_.StartDrag(items_);
  }
  void OnLButtonUp(int32_t, int32_t) override { ++ups; }

  LDragSource& source_;
  std::vector<LDragSource::Item> items_;
  bool down = false;
  bool started = false;
  int ups = 0;
};

}  // namespace tarvel::test
