#include "core/process/pipe_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/process/local_socket.h"

namespace {

constexpr mode_t kSocketMode = 0600;

// True when the peer at the other end of `connection` runs as our user.
bool IsPeerOurUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         size == sizeof peer && peer.uid == getuid();
}

// Removes a socket left behind at `path` by a listener that did not end cleanly. Anything else
// there is left alone (the listener then does not start).
void RemoveStaleSocket(const char* path) {
  struct stat info {};
  if (lstat(path, &info) == 0 && S_ISSOCK(info.st_mode))
    unlink(path);
}

// Makes a socket that listens at `path`, or -1. The file appears only once the socket listens, so
// that a client that finds it is never refused: the socket is bound under a temporary name beside
// it and linked into place, which also fails when anything is at `path`. A path too long to have
// a temporary name beside it is bound in place.
int ListenAt(const char* path) {
  char temporary[kPathSize];
  sockaddr_un address;
  const int length =
      snprintf(temporary, sizeof temporary, "%s.%d", path, static_cast<int>(gettid()));
  const bool viaTemporary = length > 0 && static_cast<size_t>(length) < sizeof temporary &&
                            MakeLocalSocketAddress(temporary, &address);
  const char* bound = viaTemporary ? temporary : path;
  if (!viaTemporary && !MakeLocalSocketAddress(path, &address))
    return -1;
  RemoveStaleSocket(path);
  if (viaTemporary)
    RemoveStaleSocket(temporary);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0)
    return -1;
  // The socket file takes the socket's mode when it is bound, so it is never open to others, not
  // even for the moment a chmod after the bind would leave.
  if (fchmod(listener, kSocketMode) != 0 ||
      bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(listener);
    return -1;
  }
  const bool listening = listen(listener, LPipeListener::kBacklog) == 0 &&
                         (!viaTemporary || link(temporary, path) == 0);
  if (viaTemporary || !listening)
    unlink(bound);
  if (!listening) {
    close(listener);
    return -1;
  }
  return listener;
}

}  // namespace

LPipeListener::~LPipeListener() {
  StopAndWait();
}

void LPipeListener::OnConnection(int*) {}

void LPipeListener::Run() {
  const int listener = ListenAt(socketPath);
  if (listener < 0)
    return;
  // From now on the socket file is ours to remove.
  for (;;) {
    if (WaitFd(LPipePair{listener, -1}, kWaitForever) != kWaitReady)
      break;
    int connection = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      // The queued connection may have gone again before we took it.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
        continue;
      break;
    }
    if (IsPeerOurUser(connection))
      OnConnection(&connection);
    if (connection >= 0)
      close(connection);
  }
  close(listener);
  unlink(socketPath);
}
