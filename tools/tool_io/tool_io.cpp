/*
 * Moves whole blocks over file descriptors and builds length-prefixed messages from them. Both
 * framing functions pass the four length bytes and then the body through the exact loops, so the
 * two ends stay in step only if every message is read to its end. FloatToInt16 stands apart and
 * converts one sample.
 */
#include "tools/tool_io/tool_io.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>

bool ReadExactly(int fd, void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    // A pipe may deliver fewer bytes than asked for, so each pass continues at `done` with what is
    // left.
    ssize_t n = read(fd, static_cast<char*>(out) + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteExactly(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

MessageRead ReadFramedMessage(int fd, std::vector<uint8_t>* out, uint32_t maxBytes) {
  uint8_t prefix[4];
  if (!ReadExactly(fd, prefix, 4))
    return MessageRead::kEnd;
  // The most significant byte comes first: 00 00 01 02 gives 258.
  uint32_t size =
      uint32_t(prefix[0]) << 24 | uint32_t(prefix[1]) << 16 | uint32_t(prefix[2]) << 8 | prefix[3];
  // Checked before the resize, so a wrong length cannot cause a huge allocation. The body stays
  // unread, so the stream is no longer at a message boundary after this.
  if (size > maxBytes)
    return MessageRead::kError;
  out->resize(size);
  return ReadExactly(fd, out->data(), size) ? MessageRead::kMessage : MessageRead::kError;
}

bool WriteFramedMessage(int fd, const void* data, uint32_t size) {
  uint8_t prefix[4] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  return WriteExactly(fd, prefix, 4) && WriteExactly(fd, data, size);
}

int16_t FloatToInt16(float sample) {
  // Full scale 1.0 gives 32768 and is clamped to 32767, while -1.0 fits exactly as -32768. The
  // clamp comes before the cast because converting an out-of-range float to an integer is
  // undefined.
  float scaled = std::nearbyint(sample * 32768.0f);
  return static_cast<int16_t>(scaled > 32767.0f    ? 32767.0f
                              : scaled < -32768.0f ? -32768.0f
                                                   : scaled);
}
