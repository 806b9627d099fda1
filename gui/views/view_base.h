#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/dragging.h"
#include "platform/appkit/event.h"
#include "platform/appkit/view.h"

namespace appkit {
class TrackingArea;
}
class LDragDropHandler;
class LDragSource;
class LDropTarget;
class LMacWindow;
class LMouseHandler;
class LKeyHandler;
class LPaintControlEvents;

// The base of every view the toolkit makes: window contents and controls. It knows the window
// object it was made for (`llibWindow`, not owned) and turns the platform's events into calls on
// its mouse and key handlers (not owned), in device pixels with y from the top and in the
// toolkit's key codes; it is flipped. Its virtual operations are the view-side operations that
// control views override; ViewBaseOf reaches them from a plain appkit::View. Main thread only.
//
// Drags: with a drag source set the view offers copy and move and, when a drag it began ends,
// clears the source's session and finishes the press the drag took; with a drop target it hands
// drags from this application, and files from others when the target's format is the file
// flavour, to the target; a drag-drop handler (set on a window's view) receives other
// applications' file drops.
class LCocoaViewBase : public appkit::View,
                       public appkit::DraggingSource,
                       public appkit::DraggingDestination {
 public:
  LCocoaViewBase(const gfx::Rect& frame, LMacWindow* llibWindow);
  ~LCocoaViewBase() override;

  const char* ClassName() const override { return "LCocoaViewBase"; }
  bool IsOpaque() const override { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool CanBecomeKeyView() override { return false; }
  // Takes the focus with a mouse or key handler (or for a pop-up whose owner's view in the main
  // window takes keys); otherwise as any view.
  bool AcceptsFirstResponder() override;

  LMacWindow* llibWindow() const { return llibWindow_; }
  void setLlibWindow(LMacWindow* window) { llibWindow_ = window; }
  LMouseHandler* mouseHandler() const { return mouseHandler_; }
  // A new handler replaces the tracking area; one attached while the pointer is over the view
  // gets OnMouseEnter at once.
  void setMouseHandler(LMouseHandler* handler);
  LKeyHandler* keyHandler() const { return keyHandler_; }
  // Refused (the first handler stays) while another handler is set; null clears.
  void setKeyHandler(LKeyHandler* handler);
  // The view that owns the current mouse drag, or null.
  static LCocoaViewBase* draggedView();
  LDragSource* dragSource() const { return dragSource_; }
  void setDragSource(LDragSource* source) { dragSource_ = source; }
  LDropTarget* dropTarget() const { return dropTarget_; }
  void setDropTarget(LDropTarget* target) { dropTarget_ = target; }
  LDragDropHandler* dragDropHandler() const { return dragDropHandler_; }
  // Registers the view for file URLs and promised files; null unregisters every type.
  void setDragDropHandler(LDragDropHandler* handler);

  // Key handling of the view: true when the key was taken. Key equivalents of text controls and
  // the native window come here before the platform's own handling.
  bool HandleKeyDown(const appkit::Event& event);
  bool HandleKeyUp(const appkit::Event& event);
  // A drag of either button; true when the event is consumed (a view holds the mouse capture).
  bool MouseDraggedCommon(const appkit::Event& event);

  void MouseDown(const appkit::Event& event) override;
  void MouseUp(const appkit::Event& event) override;
  void RightMouseDown(const appkit::Event& event) override;
  void RightMouseUp(const appkit::Event& event) override;
  void MouseMoved(const appkit::Event& event) override;
  void MouseDragged(const appkit::Event& event) override;
  void RightMouseDragged(const appkit::Event& event) override;
  void MouseEntered(const appkit::Event& event) override;
  void MouseExited(const appkit::Event& event) override;
  void CursorUpdate(const appkit::Event& /*event*/) override {}
  void ScrollWheel(const appkit::Event& event) override;
  void KeyDown(const appkit::Event& event) override;
  void KeyUp(const appkit::Event& event) override;
  void FlagsChanged(const appkit::Event& event) override;
  void UpdateTrackingAreas() override;

  // Dragging source and destination (the drag from this view, drags over it).
  appkit::DragOperation SourceOperationMaskForDraggingContext(
      appkit::DraggingSession& session,
      appkit::DraggingContext context) override;
  void DraggingSessionEndedAtPoint(appkit::DraggingSession& session,
                                   gfx::Point screenPoint,
                                   appkit::DragOperation operation) override;
  appkit::DraggingDestination* AsDraggingDestination() override { return this; }
  appkit::DragOperation DraggingEntered(appkit::DraggingInfo& info) override;
  appkit::DragOperation DraggingUpdated(appkit::DraggingInfo& info) override;
  void DraggingExited(appkit::DraggingInfo& info) override;
  void DraggingEnded(appkit::DraggingInfo& info) override;
  bool PrepareForDragOperation(appkit::DraggingInfo& info) override;
  bool PerformDragOperation(appkit::DraggingInfo& info) override;

  // Whether this is a paint control's view, and its paint control (null before it is bound): its
  // keys go to the paint control instead of a key handler.
  virtual bool IsPaintControlView() const { return false; }
  virtual LPaintControlEvents* PaintControl() const { return nullptr; }

  // Control texts and sizes: plain views keep no text; control views override these.
  virtual void SetLWindowText(const char* /*utf8*/) {}
  // Writes the text (an empty one here) into `buffer` of `size` bytes; nothing when size is 0.
  virtual void GetLWindowText(char* buffer, size_t size) const;
  virtual std::string GetLWindowText() const { return std::string(); }
  virtual void AdjustLWindowSize() {}
  virtual appkit::View* GetLWindowControlHandle() { return nullptr; }
  // Whether this view routes the commands of its subviews (FindCommandTarget stops here).
  virtual bool CanRouteCommands() const { return false; }

 private:
  // A handler is active when set and the view is enabled.
  LMouseHandler* ActiveMouseHandler() const;
  LKeyHandler* ActiveKeyHandler() const;
  // Gives the button-up to the handler (the right button's with Control held).
  static void ButtonUp(LMouseHandler* handler, const appkit::Event& event);
  void CreateTrackingArea();
  void RemoveTrackingArea();
  // Entering and leaving the tracking area; `event` is null for the entry that setMouseHandler
  // reports.
  void EnteredOrExited(bool entered, const appkit::Event* event);
  bool ModalWindowElsewhere() const;
  static void ClearDraggedView();
  // Whether the drop target takes the drag: one from this application, or files.
  bool TargetTakes(const appkit::DraggingInfo& info) const;

  LMacWindow* llibWindow_;
  LMouseHandler* mouseHandler_ = nullptr;
  LKeyHandler* keyHandler_ = nullptr;
  std::shared_ptr<appkit::TrackingArea> trackingArea_;
  bool mouseDown_ = false;
  bool mouseIn_ = false;
  bool mouseDragging_ = false;
  bool opaque_ = false;
  LDragSource* dragSource_ = nullptr;
  LDropTarget* dropTarget_ = nullptr;
  LDragDropHandler* dragDropHandler_ = nullptr;
};

// The view as a toolkit view base, or null for a plain appkit view.
LCocoaViewBase* ViewBaseOf(const appkit::View* view);
