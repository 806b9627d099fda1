#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/dragging.h"
#include "platform/appkit/pasteboard_item.h"

namespace appkit {
class DraggingSession;
}
class LWindow;

// Gives a dragged item's bytes to the pasteboard when a destination asks for them: a copy of the
// data it was made with, for whichever type it is asked. Any thread.
class LDragSourceDataProvider : public appkit::PasteboardItemDataProvider {
 public:
  LDragSourceDataProvider(const void* data, size_t size)
      : data_(static_cast<const char*>(data), size) {}
  void ProvideDataForType(appkit::Pasteboard* pasteboard,
                          appkit::PasteboardItem& item,
                          const std::string& type) override;

 private:
  const std::string data_;
};

// A window's source of drags, set on a view with LCocoaViewBase::setDragSource: that view then
// offers copy and move to destinations. StartDrag, called while the button drags (from a mouse
// handler's OnMouseMove), begins a drag of its items from the view that owns the mouse drag; the
// session is kept until the drag ends, when the view clears it and OnDragEnd says with which
// operation. Main thread.
class LDragSource {
 public:
  struct Item {
    uint32_t flavor;   // flavor_registry.h; kFlavorFiles items carry file URLs
    std::string data;  // the bytes a destination gets
  };

  explicit LDragSource(LWindow* window) : window_(window) {}
  virtual ~LDragSource();
  LDragSource(const LDragSource&) = delete;
  LDragSource& operator=(const LDragSource&) = delete;

  // Begins a drag of the items (one pasteboard item each) from LCocoaViewBase::draggedView (or
  // the window's view) at the event being dispatched. False without items, outside an event, or
  // while another drag runs.
  bool StartDrag(const std::vector<Item>& items);
  // The drag this source began and that has not ended; null when none.
  appkit::DraggingSession* Session() const { return session_; }
  void ClearSession() { session_ = nullptr; }
  LWindow* Window() const { return window_; }

  // The drag ended with the operation the destination performed (none when refused).
  virtual void OnDragEnd(appkit::DragOperation /*operation*/) {}

 private:
  LWindow* window_;
  appkit::DraggingSession* session_ = nullptr;
};

// Receives drops of files from other applications on a window's view
// (LMacWindow::SetDragDropHandler). Main thread.
class LDragDropHandler {
 public:
  virtual ~LDragDropHandler() = default;
  virtual void OnDragDrop(appkit::DraggingInfo& info, appkit::View* view) = 0;
};
