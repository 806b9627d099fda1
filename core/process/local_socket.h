#pragma once

#include <sys/un.h>

#include <cstddef>

#include "core/files/path.h"

// Unix-domain stream sockets between instances of the program (single-instance hand-over, the
// background service "tarveld"). A socket file is named ".spipe.<name>" and lives in the user's
// runtime folder ($XDG_RUNTIME_DIR, used only when it is a folder of ours closed to everybody
// else); without one, in the program's private "Shared" application-data folder for "tarveld" and
// in the user's caches folder otherwise. Stateless; any thread.

// The name of the background service's channel.
inline constexpr char kBackgroundServiceName[] = "tarveld";
// The socket address holds at most this many bytes of path, and a NUL.
inline constexpr size_t kMaxSocketPathLength = 107;

// Writes the socket path for the channel `name` into `out`. False, and `out` empty, when there is
// no folder for it or the path does not fit.
[[nodiscard]] bool BuildLocalSocketPath(char (&out)[kPathSize], const char* name);

// Fills a socket address with `path`; false when the path is empty or too long for it (a cut path
// would name another file).
[[nodiscard]] bool MakeLocalSocketAddress(const char* path, sockaddr_un* address);

struct LocalSocket {
  // Connects to the channel `name`: only when its socket file exists, an AF_UNIX stream socket is
  // made and connected, then set non-blocking and close-on-exec. `*fd` is the connection, or -1
  // (with nothing left open) when there is none.
  static void Connect(int* fd, const char* name);
};
