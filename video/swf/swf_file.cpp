#include "video/swf/swf_file.h"

#include <sys/stat.h>

#include <cstring>

#include "core/files/fd_io.h"

namespace {

// Reads up to `count` bytes; what the file lacks stays zero.
void ReadOrZero(int fd, uint8_t* out, uint64_t count) {
  memset(out, 0, count);
  uint64_t partial = 0;
  if (ReadFully(fd, out, count, &partial) < 0)
    memset(out + partial, 0, count - partial);
}

}  // namespace

bool SwfFile::Read(int fd) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0)
    return false;
  uint8_t bytes[8];
  if (ReadFully(fd, bytes, 3) != 3)
    return false;
  isCompressed = memcmp(bytes, "FWS", 3) != 0;
  if (isCompressed)
    return false;
  ReadOrZero(fd, bytes, 5);
  version = bytes[0];
  fileLength = uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]) << 16 |
               uint32_t(bytes[4]) << 24;
  // The frame RECT: 5 bits of field size, then four fields of that many bits.
  uint8_t rect[17];
  ReadOrZero(fd, rect, 1);
  const int fieldBits = rect[0] >> 3;
  const int moreBytes = fieldBits > 0 ? (4 * fieldBits - 3 + 7) / 8 : 0;
  ReadOrZero(fd, rect + 1, uint64_t(moreBytes));
  if (!frameSize.CopyFrom(rect, uint64_t(1 + moreBytes)))
    return false;
  ReadOrZero(fd, bytes, 4);
  frameRate = uint16_t(bytes[0] | bytes[1] << 8);
  frameCount = uint16_t(bytes[2] | bytes[3] << 8);

  SwfReadState state;
  state.fd = fd;
  state.fileSize = uint64_t(info.st_size);
  return ReadSwfRecordList(state, false, &records);
}
