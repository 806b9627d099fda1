/*
 * Creates files of a fixed size and maps them shared, so that whoever maps the same path works on
 * the same bytes. Create drops what the object held, picks an unused path, sizes the file and only
 * then maps it, because touching mapped pages beyond a file's end raises SIGBUS. Destroy tests
 * each resource separately, so it also clears up after a Create that stopped halfway.
 */
#include "core/files/shared_memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/files/caches_folder.h"
#include "core/files/file_system.h"
#include "core/files/path.h"

namespace {

constexpr mode_t kSharedFileMode = 0600;

// Numbers the names of this process's shared-memory files.
std::atomic<int> g_pathCounter{0};

}  // namespace

bool MakeSharedMemoryPath(char* out, size_t size) {
  if (!out || size == 0)
    return false;
  out[0] = 0;
  char folder[kPathSize];
  if (!GetCachesFolder(folder))
    return false;
  const size_t folderLength = strlen(folder);
  const char* separator = folderLength > 0 && folder[folderLength - 1] == '/' ? "" : "/";
  const long long processId = getpid();
  const long long threadId = gettid();
  // The folder is printed as an argument, never as part of a format, so "%" in it stays text.
  do {
    int length = snprintf(out, size, "%s%sshmf%lld-%lld-%d.bin.tmp", folder, separator, processId,
                          threadId, g_pathCounter++);
    // snprintf returns the untruncated length without the NUL: with a 256-byte buffer, 255 fits
    // and 256 is cut.
    if (length < 0 || size_t(length) >= size) {
      out[0] = 0;
      return false;  // a cut name would be some other file
    }
  } while (FileExists(out));
  return true;
}

int CreateSizedFile(const char* path, uint64_t size) {
  // Zero would make size - 1 wrap around.
  if (!path || size == 0 || size > static_cast<uint64_t>(INT64_MAX))
    return -1;
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kSharedFileMode);
  if (fd < 0)
    return -1;
  const char zero = 0;
  // For size 10000 the byte lands at offset 9999; the gap before it reads as zeros.
  if (lseek(fd, static_cast<off_t>(size - 1), SEEK_SET) < 0 || write(fd, &zero, 1) != 1) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SharedMemoryFile::Create(uint64_t newSize) {
  Destroy();
  // The flag has to be set after Create, which clears it.
  removeOnDestroy = false;
  if (!MakeSharedMemoryPath(path, sizeof path))
    return false;
  fd = CreateSizedFile(path, newSize);
  if (fd < 0)
    return false;
  size = newSize;
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  address = mapped == MAP_FAILED ? nullptr : mapped;
  return address != nullptr;
}

void SharedMemoryFile::Destroy() {
  if (address)
    munmap(address, size);
  if (fd >= 0)
    close(fd);
  if (removeOnDestroy && path[0] && FileExists(path))
    unlink(path);
  fd = -1;
  address = nullptr;
  size = 0;
  path[0] = 0;
  removeOnDestroy = false;
}
