/*
 * Loads a domain file into entries and replaces it as a whole. Reading goes through one
 * descriptor, decodes the bytes with DecodeEntries and reports the identity of that same open
 * file, for comparison with a later StatIdentity. Writing takes text that is already encoded. The
 * only shared state is the atomic test hook.
 */
#include "platform/prefs/prefs_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/system/hidden_temp_file.h"
#include "platform/testing/scoped_restore.h"

namespace prefs {
namespace {

constexpr mode_t kPrivateFileMode = 0600;
constexpr size_t kReadChunkBytes = 16384;

std::atomic<void (*)()> gMidWriteHook{nullptr};

// write may take fewer bytes than asked or be interrupted, so the loop goes on from the first
// unwritten byte.
bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, data, count);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modifiedSeconds = info.st_mtim.tv_sec;
  identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
  return identity;
}

FileIdentity StatIdentity(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return FileIdentity();
  return IdentityOf(info);
}

bool ReadDomainFile(const std::string& path, Entries* entries, FileIdentity* identity) {
  entries->clear();
  *identity = FileIdentity();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1)
    return errno == ENOENT;
  struct stat info;
  // Asking the descriptor, not the path, keeps identity and content together if a rename happens
  // meanwhile. Asking before the read lets a write in place during it show up as a changed
  // identity later.
  if (fstat(fd, &info) != 0) {
    close(fd);
    return false;
  }
  std::string text;
  char chunk[kReadChunkBytes];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0)
      break;
    text.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  *entries = DecodeEntries(text);
  *identity = IdentityOf(info);
  return true;
}

bool ReplaceDomainFile(const std::string& path, const std::string& text) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Same folder, because rename cannot cross file systems: "a/b" gives "a/.b.XXXXXX".
  std::string temp = folder + "." + name + ".XXXXXX";
  int fd = sys::CreateHiddenTempFile(temp.data());
  if (fd == -1)
    return false;
  size_t half = text.size() / 2;
  bool ok = fchmod(fd, kPrivateFileMode) == 0 && WriteAll(fd, text.data(), half);
  if (ok) {
    if (void (*hook)() = gMidWriteHook.load())
      hook();
    ok = WriteAll(fd, text.data() + half, text.size() - half) && fsync(fd) == 0;
  }
  // close stands first so that the descriptor is released even when ok is already false.
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) == 0)
    return true;
  unlink(temp.c_str());
  return false;
}

ScopedRestore SetMidWriteHookForTesting(void (*hook)()) {
  gMidWriteHook.store(hook);
  // Clears the hook; one set earlier does not come back.
  return ScopedRestore([] { gMidWriteHook.store(nullptr); });
}

}  // namespace prefs
