/*
 * Opens a tagged chunk file by checking its header and root chunk, then decodes chunk headers for
 * the iterators. Numbers are put together from single bytes, which suits any host byte order and
 * unaligned fields. A failed read or an impossible size clears ok_, and later header reads then
 * fail until the next Open.
 */
#include "core/chunks/tagged_chunk_reader.h"

namespace {

uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

uint64_t GetU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

}  // namespace

bool LTaggedChunkReader::Open(int fd, uint32_t expectedType) {
  file_.Attach(fd);
  ok_ = false;
  fileFlags_ = 0;
  root_ = ChunkHeader();
  if (fd < 0)
    return false;
  uint8_t header[kChunkFileHeaderSize];
  if (file_.Read(header, sizeof header) != sizeof header)
    return false;
  if (GetU32(header) != kChunkFileMagic || GetU16(header + 4) != kChunkFileVersion ||
      GetU32(header + 6) != expectedType) {
    return false;
  }
  fileFlags_ = GetU16(header + 10);
  // Must be set before the root is read, because ReadChunkHeader refuses to work while ok_ is
  // false.
  ok_ = true;
  if (!ReadChunkHeader(&root_) || root_.tag != kRootChunkTag || root_.type != kChunkTypeGroup) {
    ok_ = false;
    return false;
  }
  return true;
}

bool LTaggedChunkReader::ReadChunkHeader(ChunkHeader* header) {
  if (!ok_)
    return false;
  uint8_t bytes[kChunkHeaderSize];
  if (file_.Read(bytes, sizeof bytes) != sizeof bytes) {
    ok_ = false;
    return false;
  }
  header->tag = GetU16(bytes);
  header->type = GetU16(bytes + 2);
  header->size = GetU64(bytes + kChunkSizeFieldOffset);
  // The 12 header bytes are consumed by now, so the current position is where the data starts.
  header->dataPosition = file_.Tell();
  // A size that cannot be a file offset is corrupt data, not a chunk.
  if (header->size > static_cast<uint64_t>(INT64_MAX - header->dataPosition)) {
    ok_ = false;
    return false;
  }
  return true;
}
