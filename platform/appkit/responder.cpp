/*
 * Supplies the default handlers that hand an event, or the search for an undo manager, along the
 * responder chain until an override answers.
 */
#include "platform/appkit/responder.h"

namespace appkit {

// The call on the next responder is virtual, so the first override met stops the event; at the end
// of the chain it is dropped silently.
#define APPKIT_PASS_ON(Handler)                 \
  void Responder::Handler(const Event& event) { \
    if (Responder* next = NextResponder())      \
      next->Handler(event);                     \
  }

APPKIT_PASS_ON(MouseDown)
APPKIT_PASS_ON(MouseUp)
APPKIT_PASS_ON(MouseDragged)
APPKIT_PASS_ON(RightMouseDown)
APPKIT_PASS_ON(RightMouseUp)
APPKIT_PASS_ON(RightMouseDragged)
APPKIT_PASS_ON(OtherMouseDown)
APPKIT_PASS_ON(OtherMouseUp)
APPKIT_PASS_ON(OtherMouseDragged)
APPKIT_PASS_ON(MouseMoved)
APPKIT_PASS_ON(MouseEntered)
APPKIT_PASS_ON(MouseExited)
APPKIT_PASS_ON(CursorUpdate)
APPKIT_PASS_ON(ScrollWheel)
APPKIT_PASS_ON(KeyDown)
APPKIT_PASS_ON(KeyUp)
APPKIT_PASS_ON(FlagsChanged)

#undef APPKIT_PASS_ON

UndoManager* Responder::GetUndoManager() {
  Responder* next = NextResponder();
  return next ? next->GetUndoManager() : nullptr;
}

}  // namespace appkit
