#pragma once

#include <cstdint>
#include <vector>

#include "gui/commands/message_handlers.h"
#include "gui/window/window.h"
#include "gui/window/window_manager.h"
#include "platform/graphics/geometry.h"

namespace tarvel::test {

// Gives a window a resize handler (100 x 100 pixels at least) that sends it a sizing message on
// every user resize, and records those messages: the dragged edges in order and the last frame in
// desktop pixels (the window may move the rectangle: `shiftX`). Installs the message handler list;
// clears it and the handler when it goes.
class SizingMessagesForTesting : public LInterWinMessageHandler {
 public:
  static constexpr uint32_t kSizingMessage = 4711;

  explicit SizingMessagesForTesting(LWindow* window)
      : window_(window), resizable_(window, 100, 100) {
    LCommandHandlerList::Install();
    Register(window, 1);
    resizable_.sizingMessageId = kSizingMessage;
    window->SetResizableHandler(&resizable_);
  }
  ~SizingMessagesForTesting() override {
    window_->SetResizableHandler(nullptr);
    LCommandHandlerList::Shared().ClearForTesting();
  }

  void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t data2) override {
    if (eventId != kSizingMessage)
      return;
    edges.push_back(static_cast<int>(data1));
    auto* rect = reinterpret_cast<gfx::Rect*>(data2);
    pixels = *rect;
    rect->origin.x += shiftX;
  }

  std::vector<int> edges;
  gfx::Rect pixels;
  // How far the window moves the rectangle it is given, in pixels.
  double shiftX = 0;

 private:
  LWindow* window_;
  LResizable resizable_;
};

}  // namespace tarvel::test
