/*
 * Turns a channel name into a path, the path into an address and the address into a connected
 * descriptor. Connect runs these steps in order and gives up at the first failure, so no socket is
 * made for an unusable path. The folder is chosen afresh from the environment on each call, so
 * both ends meet only when they see the same one.
 */
#include "core/process/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/app_data_folders.h"
#include "core/files/caches_folder.h"
#include "core/files/path.h"
#include "core/text/short_string.h"

namespace {

constexpr char kSocketPrefix[] = ".spipe.";
constexpr mode_t kOthersAccess = 0077;

// True when `path` is a folder that belongs to us and nobody else may enter.
bool IsPrivateFolderOfOurs(const char* path) {
  struct stat info {};
  // A relative path is refused because it would depend on the working directory. Mode 0755 leaves
  // 0055 under the mask and fails; 0700 leaves 0.
  return path && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == getuid() && (info.st_mode & kOthersAccess) == 0;
}

}  // namespace

bool BuildLocalSocketPath(char (&out)[kPathSize], const char* name) {
  out[0] = 0;
  if (!name)
    name = "";
  char folder[kPathSize];
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  bool found;
  if (IsPrivateFolderOfOurs(runtime))
    found = PathJoin(folder, runtime, "", "");
  else if (strcmp(name, kBackgroundServiceName) == 0)
    found = MakeAppDataSubfolder("Shared", folder);
  else
    found = GetCachesFolder(folder);
  if (!found)
    return false;
  if (!PathJoin(out, folder, kSocketPrefix, name)) {
    out[0] = 0;
    return false;
  }
  return true;
}

bool MakeLocalSocketAddress(const char* path, sockaddr_un* address) {
  memset(address, 0, sizeof *address);
  const size_t length = path ? strlen(path) : 0;
  if (length == 0 || length > kMaxSocketPathLength || length >= sizeof address->sun_path)
    return false;
  address->sun_family = AF_UNIX;
  // The memset left zeros behind the path, so a 107-byte path fills indexes 0 to 106 and index 107
  // ends it.
  memcpy(address->sun_path, path, length);
  return true;
}

void LocalSocket::Connect(int* fd, const char* name) {
  *fd = -1;
  char path[kPathSize];
  sockaddr_un address;
  if (!BuildLocalSocketPath(path, name) || !MakeLocalSocketAddress(path, &address) ||
      access(path, F_OK) != 0)
    return;
  const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0)
    return;
  // Connecting while the socket still blocks gives a final result here; non-blocking mode comes
  // after it.
  if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      fcntl(connection, F_SETFL, fcntl(connection, F_GETFL) | O_NONBLOCK) != 0) {
    close(connection);
    return;
  }
  *fd = connection;
}
