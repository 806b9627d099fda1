#pragma once

#include <cstddef>
#include <cstdint>

// Memory shared with child processes and components through a mapped file in the caches folder.
// The owner creates the file at a size, hands its path to the other side, and destroys it when
// done; the object belongs to one owner and is used from one thread at a time.
class SharedMemoryFile {
 public:
  static constexpr size_t kPathBytes = 256;

  int fd = -1;
  void* address = nullptr;  // the shared read-write mapping, null when none
  uint64_t size = 0;
  char path[kPathBytes] = {};
  // Set by the owner when the file is to be deleted with the object.
  bool removeOnDestroy = false;

  SharedMemoryFile() = default;
  SharedMemoryFile(const SharedMemoryFile&) = delete;
  SharedMemoryFile& operator=(const SharedMemoryFile&) = delete;
  ~SharedMemoryFile() { Destroy(); }

  // Makes a fresh file of `size` bytes under a new name (MakeSharedMemoryPath) and maps it shared
  // for reading and writing. A file the object already holds is destroyed first. True when the
  // mapping exists; `address` stays null when it could not be made.
  [[nodiscard]] bool Create(uint64_t size);

  // Unmaps and closes; deletes the file when removeOnDestroy is set; resets the fields.
  void Destroy();
};

// Writes a path for a new shared-memory file into `out` (`size` bytes): the caches folder, then
// "shmf<process id>-<thread id>-<n>.bin.tmp" with a process-wide counter n that grows on every try
// until the path names no existing file. False, and `out` empty, when there is no caches folder or
// the path does not fit.
[[nodiscard]] bool MakeSharedMemoryPath(char* out, size_t size);

// Creates (or truncates) the file `path` with mode 0600 and makes it `size` bytes long by writing
// one zero byte at its end. Returns the open read-write descriptor, or -1 (the file closed) on any
// failure.
[[nodiscard]] int CreateSizedFile(const char* path, uint64_t size);
