#include "platform/x11/x11_stacking.h"

#include <X11/Xatom.h>

#include "platform/x11/x11_connection.h"

namespace appkit {
namespace {

bool AsksToStayAbove(X11Connection& connection, ::Window window) {
  Display* display = connection.XDisplay();
  const Atom above = connection.GetAtom("_NET_WM_STATE_ABOVE");
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  bool asks = false;
  if (XGetWindowProperty(display, window, connection.GetAtom("_NET_WM_STATE"), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count && !asks; ++i)
      asks = atoms[i] == above;
  }
  if (data)
    XFree(data);
  return asks;
}

// The lowest viewable top-level window in the root's stacking order that is not one of ours and
// asks to stay above the others; 0 when there is none.
::Window LowestOtherWindowKeptAbove(X11Connection& connection,
                                    const std::function<bool(::Window)>& isOurs) {
  Display* display = connection.XDisplay();
  // Another client's window may go at any moment between two requests.
  X11ErrorTrap trap(display);
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, connection.Root(), &root, &parent, &children, &count))
    return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {  // bottom to top
    if (isOurs(children[i]))
      continue;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && !attributes.override_redirect &&
        AsksToStayAbove(connection, children[i]))
      found = children[i];
  }
  if (children)
    XFree(children);
  return found;
}

}  // namespace

::Window OtherClientsWindowKeptAbove(X11Connection& connection,
                                     const std::function<bool(::Window)>& isOurs) {
  return connection.HasWindowManager() ? 0 : LowestOtherWindowKeptAbove(connection, isOurs);
}

}  // namespace appkit
