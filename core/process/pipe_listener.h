#pragma once

#include "core/files/path.h"
#include "core/threads/thread.h"

// A thread that listens on a local socket (see local_socket.h) and hands each accepted connection
// to OnConnection. Run removes a stale socket file, makes the socket at `socketPath` with mode
// 0600 (the file appears only once the socket listens, so a client that finds it is never
// refused), and accepts until stop is requested; connections from another user are closed unseen
// (the folder and the file mode already keep other users out; this is the last check). When it ends
// it closes the socket and removes the socket file it made. The owner fills `socketPath`
// (BuildLocalSocketPath) before Start and stops the thread (StopAndWait) before destroying it.
class LPipeListener : public LThread {
 public:
  static constexpr int kBacklog = 5;

  LPipeListener() = default;
  ~LPipeListener() override;

  void Run() override;

  // On the listener's thread, for each accepted connection of our own user: `*fd` is the
  // connection (non-blocking, close-on-exec). A handler that keeps it sets `*fd` to -1; whatever
  // is left there is closed afterwards. The default keeps nothing.
  virtual void OnConnection(int* fd);

  char socketPath[kPathSize] = {};
};
