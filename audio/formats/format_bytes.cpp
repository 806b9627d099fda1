/*
 * POSIX descriptor calls wrapped so that failures come back as plain values, 0 bytes or -1, with
 * opens and reads repeated when a signal interrupts them.
 */
#include "audio/formats/format_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

uint64_t ReadAt(int fd, int64_t offset, void* buffer, uint64_t count) {
  if (fd < 0 || offset < 0)
    return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    ssize_t got = pread(fd, out + done, count - done, off_t(offset + int64_t(done)));
    if (got < 0 && errno == EINTR)
      continue;
    // 0 is the end of the file and a negative value an error; either way the bytes already read
    // are still reported.
    if (got <= 0)
      break;
    done += uint64_t(got);
  }
  return done;
}

int64_t FileSizeOf(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    return -1;
  return int64_t(st.st_size);
}

int64_t CurrentOffset(int fd) {
  if (fd < 0)
    return -1;
  off_t offset = lseek(fd, 0, SEEK_CUR);
  return offset < 0 ? -1 : int64_t(offset);
}

int OpenForReading(const char* path) {
  if (!path)
    return -1;
  int fd;
  while ((fd = open(path, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  return fd;
}
