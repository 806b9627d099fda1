#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace appkit {

class X11Connection;

// The lowest viewable top-level window of another client that asks to stay above the others
// (_NET_WM_STATE_ABOVE: the question of a crash handler), when no window manager runs; 0 under a
// window manager or when there is none. Without a window manager no one keeps such a window above
// the normal windows that other clients map or raise later, so each client keeps that layer
// itself: its windows of the normal level go below this one. `isOurs` tells our own windows apart.
::Window OtherClientsWindowKeptAbove(X11Connection& connection,
                                     const std::function<bool(::Window)>& isOurs);

}  // namespace appkit
