#pragma once

#include <string_view>

#include "platform/appkit/associated_objects.h"
#include "platform/appkit/event.h"

namespace appkit {

class UndoManager;

// The standard editing actions, by name, as menus and key equivalents send them.
constexpr std::string_view kActionCut = "cut:";
constexpr std::string_view kActionCopy = "copy:";
constexpr std::string_view kActionPaste = "paste:";
constexpr std::string_view kActionSelectAll = "selectAll:";
constexpr std::string_view kActionUndo = "undo:";
constexpr std::string_view kActionRedo = "redo:";

// An object in the responder chain: views, windows and the application. Each event handler's
// default passes the event to the next responder (a view's superview, a content view's window);
// a subclass that handles an event overrides the handler and does not call the base. Main thread.
class Responder : public AssociatedObjects {
 public:
  Responder() = default;
  virtual ~Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  virtual Responder* NextResponder() const { return nextResponder_; }
  void SetNextResponder(Responder* next) { nextResponder_ = next; }

  // First-responder protocol: a window asks AcceptsFirstResponder, then BecomeFirstResponder;
  // the current first responder may refuse to resign.
  virtual bool AcceptsFirstResponder() { return false; }
  virtual bool BecomeFirstResponder() { return true; }
  virtual bool ResignFirstResponder() { return true; }

  virtual void MouseDown(const Event& event);
  virtual void MouseUp(const Event& event);
  virtual void MouseDragged(const Event& event);
  virtual void RightMouseDown(const Event& event);
  virtual void RightMouseUp(const Event& event);
  virtual void RightMouseDragged(const Event& event);
  virtual void OtherMouseDown(const Event& event);
  virtual void OtherMouseUp(const Event& event);
  virtual void OtherMouseDragged(const Event& event);
  virtual void MouseMoved(const Event& event);
  virtual void MouseEntered(const Event& event);
  virtual void MouseExited(const Event& event);
  virtual void CursorUpdate(const Event& event);
  virtual void ScrollWheel(const Event& event);
  virtual void KeyDown(const Event& event);
  virtual void KeyUp(const Event& event);
  virtual void FlagsChanged(const Event& event);
  // A key-down offered before normal dispatch; true when this responder acted on it.
  virtual bool PerformKeyEquivalent(const Event& /*event*/) { return false; }
  // Ends an edit in progress so that its text is committed, keeping the focus; false when the
  // edit may not end now. A default button asks the first responder before it acts on Return.
  virtual bool CommitEditing() { return true; }

  // Actions by name (kActionCut ...): whether this responder answers the action, and doing it.
  // Application::SendAction goes through these.
  virtual bool RespondsToAction(std::string_view /*action*/) const { return false; }
  virtual void PerformAction(std::string_view /*action*/, Responder* /*sender*/) {}

  // The undo manager that edits in this responder register with: the next responder's unless
  // this one has its own (a window always has one).
  virtual UndoManager* GetUndoManager();

 private:
  Responder* nextResponder_ = nullptr;
};

}  // namespace appkit
