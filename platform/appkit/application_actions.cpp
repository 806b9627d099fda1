/*
 * Walks from the key window's first responder to find one that answers the action when no target
 * is given; a target passed in is asked too, and false means nothing was performed.
 */
#include "platform/appkit/application.h"

#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace appkit {

bool Application::SendAction(std::string_view action, Responder* target, Responder* sender) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!target) {
    Window* key = KeyWindow();
    for (Responder* r = key ? key->FirstResponder() : nullptr; r; r = r->NextResponder()) {
      if (r->RespondsToAction(action)) {
        target = r;
        break;
      }
    }
  }
  if (!target || !target->RespondsToAction(action))
    return false;
  target->PerformAction(action, sender);
  return true;
}

}  // namespace appkit
