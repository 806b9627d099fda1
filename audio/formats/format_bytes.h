#pragma once

#include <cstdint>

// Byte-level helpers shared by the file readers and writers: positioned reads that never move the
// descriptor, file sizes, and little- and big-endian field loads and stores. Stateless; any thread.

// Reads up to `count` bytes at `offset` (pread, resumed after signals and short reads). Returns the
// bytes read: fewer than asked at the end of the file, 0 on an error or a negative offset.
uint64_t ReadAt(int fd, int64_t offset, void* buffer, uint64_t count);

// Size of the file behind `fd` in bytes, -1 when it cannot be measured.
int64_t FileSizeOf(int fd);

// The descriptor's current offset, -1 when it has none.
int64_t CurrentOffset(int fd);

// Opens `path` read-only and close-on-exec; -1 on failure.
[[nodiscard]] int OpenForReading(const char* path);

inline uint16_t LoadLE16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t LoadBE16(const uint8_t* p) {
  return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void StoreLE16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  StoreLE16(p, v);
  StoreLE16(p + 2, v >> 16);
}
