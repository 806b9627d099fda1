#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace appkit {

class X11Connection;

// Raises our window `xid` above the other clients' windows. Without a window manager no one keeps
// a window that asks to stay above the others (_NET_WM_STATE_ABOVE) above the normal windows that
// other clients map or raise later, so each client keeps that layer itself: a window of ours of
// the normal level (`normalLevel`) goes just below the lowest window of another client that asks
// to stay above (the question of a crash handler). `isOurs` tells our own windows apart.
void RaiseOverOtherClients(X11Connection& connection,
                           ::Window xid,
                           bool normalLevel,
                           const std::function<bool(::Window)>& isOurs);

}  // namespace appkit
