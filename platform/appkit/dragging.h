#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace appkit {

class DraggingSession;
class Pasteboard;
class PasteboardItem;
class View;
class Window;

// Drag operations, combined as bit masks.
using DragOperation = uint64_t;
constexpr DragOperation kDragOperationNone = 0;
constexpr DragOperation kDragOperationCopy = 1;
constexpr DragOperation kDragOperationLink = 2;
constexpr DragOperation kDragOperationGeneric = 4;
constexpr DragOperation kDragOperationPrivate = 8;
constexpr DragOperation kDragOperationMove = 16;
constexpr DragOperation kDragOperationDelete = 32;

// Where a drag is going: to one of our windows or to another application's.
enum class DraggingContext { kOutsideApplication = 0, kWithinApplication = 1 };

// One dragged thing: its pasteboard item, and the picture shown for it in the drag with the
// place of that picture in the source view's coordinates.
struct DraggingItem {
  std::shared_ptr<PasteboardItem> item;
  gfx::Rect draggingFrame;
  std::shared_ptr<const gfx::Image> image;
};

// The view (or other object) that begins a dragging session: it says which operations it allows
// and learns where the drag ended and with which operation. Main thread.
class DraggingSource {
 public:
  virtual ~DraggingSource() = default;
  virtual DragOperation SourceOperationMaskForDraggingContext(DraggingSession& session,
                                                              DraggingContext context) = 0;
  virtual void DraggingSessionWillBeginAtPoint(DraggingSession& /*session*/,
                                               gfx::Point /*screenPoint*/) {}
  virtual void DraggingSessionMovedToPoint(DraggingSession& /*session*/,
                                           gfx::Point /*screenPoint*/) {}
  virtual void DraggingSessionEndedAtPoint(DraggingSession& /*session*/,
                                           gfx::Point /*screenPoint*/,
                                           DragOperation /*operation*/) {}
};

// What a destination learns of the drag passing over it. The source is null for a drag from
// another application. Valid for the duration of the call that hands it over. Main thread.
class DraggingInfo {
 public:
  DraggingInfo(Window* destinationWindow,
               gfx::Point location,
               Pasteboard* pasteboard,
               DraggingSource* source,
               DragOperation sourceOperationMask,
               int64_t sequenceNumber)
      : destinationWindow_(destinationWindow),
        location_(location),
        pasteboard_(pasteboard),
        source_(source),
        sourceOperationMask_(sourceOperationMask),
        sequenceNumber_(sequenceNumber) {}

  Window* DraggingDestinationWindow() const { return destinationWindow_; }
  // The pointer in the destination window's base coordinates.
  gfx::Point DraggingLocation() const { return location_; }
  Pasteboard& DraggingPasteboard() const { return *pasteboard_; }
  DraggingSource* GetDraggingSource() const { return source_; }
  DragOperation DraggingSourceOperationMask() const { return sourceOperationMask_; }
  // The identity of the drag: the same for every call of one drag, different for the next.
  int64_t DraggingSequenceNumber() const { return sequenceNumber_; }
  // The dragged items (the pasteboard's items), in order.
  std::vector<std::shared_ptr<PasteboardItem>> DraggingItems() const;

 private:
  Window* destinationWindow_;
  gfx::Point location_;
  Pasteboard* pasteboard_;
  DraggingSource* source_;
  DragOperation sourceOperationMask_;
  int64_t sequenceNumber_;
};

// A view that takes drops (View::AsDraggingDestination): it is offered drags whose items carry
// one of the types it registered for (View::RegisterForDraggedTypes). Entered and updated answer
// the operation the drop would perform (none refuses); prepare and perform run on the drop, and
// ended closes every drag that entered. Main thread.
class DraggingDestination {
 public:
  virtual ~DraggingDestination() = default;
  virtual DragOperation DraggingEntered(DraggingInfo& /*info*/) { return kDragOperationNone; }
  virtual DragOperation DraggingUpdated(DraggingInfo& info) { return DraggingEntered(info); }
  virtual void DraggingExited(DraggingInfo& /*info*/) {}
  virtual bool PrepareForDragOperation(DraggingInfo& /*info*/) { return true; }
  virtual bool PerformDragOperation(DraggingInfo& /*info*/) { return false; }
  virtual void DraggingEnded(DraggingInfo& /*info*/) {}
};

}  // namespace appkit
