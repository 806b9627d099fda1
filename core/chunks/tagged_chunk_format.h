#pragma once

#include <cstdint>

// Layout of tagged chunk files: a 12-byte file header, then one root chunk (tag 0, a group) whose
// data is a sequence of chunks. A chunk is a 12-byte header (tag, value type, 64-bit data size)
// followed by its data; a group's data is its child chunks. All numbers are little-endian.

inline constexpr uint32_t kChunkFileMagic = 0x6664736C;  // the bytes "lsdf"
inline constexpr uint16_t kChunkFileVersion = 1;
inline constexpr uint64_t kChunkFileHeaderSize = 12;
inline constexpr uint64_t kChunkHeaderSize = 12;
// Offset of the size field inside a chunk header.
inline constexpr uint64_t kChunkSizeFieldOffset = 4;

// Value types of a chunk.
inline constexpr uint16_t kChunkTypeGroup = 0;  // the data is a sequence of chunks
inline constexpr uint16_t kChunkTypeU8 = 1;     // one byte
inline constexpr uint16_t kChunkTypeU32 = 2;    // 32-bit integer
inline constexpr uint16_t kChunkTypeFloat = 4;  // 32-bit float

inline constexpr uint16_t kRootChunkTag = 0;

// Given to BeginChunk and the typed writes for a chunk that takes no part in interleaving
// prepared chunks.
inline constexpr int32_t kNoChunkOrder = -1;

// A chunk header as read from a file: where its data starts and how long it is.
struct ChunkHeader {
  uint16_t tag = 0;
  uint16_t type = 0;
  int64_t dataPosition = 0;
  uint64_t size = 0;
};
