/*
 * Serves lines and small fields from one buffer and refills it only when position reaches end.
 * Every path keeps the descriptor's offset at the end of the buffered bytes, which is what lets
 * Tell and Seek derive the logical position by subtraction.
 */
#include "core/files/buffered_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/fd_io.h"

namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

}  // namespace

bool BufferedFile::Refill() {
  position = end = 0;
  if (fd == -1)
    return false;
  ssize_t got;
  while ((got = read(fd, buffer, kBufferSize)) < 0 && errno == EINTR) {
  }
  if (got <= 0)
    return false;
  end = uint64_t(got);
  return true;
}

bool BufferedFile::ReadLine(char* line, size_t size) {
  size_t stored = 0;
  bool readAnything = false;
  for (;;) {
    if (position >= end && !Refill())
      break;
    uint8_t c = buffer[position++];
    readAnything = true;
    if (c == kLineFeed)
      break;
    if (c == kCarriageReturn) {
      // When the CR was the last buffered byte, the next one must be fetched to see whether an LF
      // belongs to it. Nothing unread is lost, and at the end of the file the CR alone ends the
      // line.
      if (position >= end)
        (void)Refill();
      if (position < end && buffer[position] == kLineFeed)
        ++position;
      break;
    }
    if (stored + 1 < size)
      line[stored++] = char(c);
  }
  if (size > 0)
    line[stored] = 0;
  return readAnything;
}

uint64_t BufferedFile::Read(void* destination, uint64_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  uint64_t done = 0;
  while (done < count) {
    if (position < end) {
      uint64_t take = end - position < count - done ? end - position : count - done;
      memcpy(out + done, buffer + position, take);
      position += take;
      done += take;
      continue;
    }
    if (count - done >= kBypassBytes) {
      if (fd == -1)
        break;
      uint64_t partial = 0;
      // The buffer is used up here, so position equals end and Tell stays right although the
      // descriptor moves on.
      ReadFully(fd, out + done, count - done, &partial);
      return done + partial;
    }
    if (!Refill())
      break;
  }
  return done;
}

int64_t BufferedFile::Tell() const {
  off_t offset = fd == -1 ? -1 : lseek(fd, 0, SEEK_CUR);
  if (offset < 0)
    offset = 0;
  return int64_t(offset) - int64_t(end - position);
}

void BufferedFile::Seek(int64_t offset) {
  if (fd != -1)
    lseek(fd, off_t(offset - int64_t(end - position)), SEEK_CUR);
  EmptyBuffer();
}
