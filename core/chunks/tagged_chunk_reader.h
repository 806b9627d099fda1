#pragma once

#include <cstdint>

#include "core/chunks/tagged_chunk_format.h"
#include "core/files/buffered_file.h"

// Reads a tagged chunk file from a descriptor that the caller opened read-only and closes
// afterwards. Open checks the file header and reads the root chunk's header; ChunkIterator then
// walks the chunks of a group. The first failed read clears `ok`, after which every read fails.
// One thread at a time.
class LTaggedChunkReader {
 public:
  // Checks the magic, version 1 and `expectedType`, keeps the file flags, and reads the root
  // chunk's header, which must be a group with tag 0. False (and not ok) on any failure.
  [[nodiscard]] bool Open(int fd, uint32_t expectedType);

  // Reads the 12-byte header at the current position; its data begins right after it. False at
  // once when not ok; a short read clears ok.
  [[nodiscard]] bool ReadChunkHeader(ChunkHeader* header);

  bool Ok() const { return ok_; }
  uint16_t FileFlags() const { return fileFlags_; }
  const ChunkHeader& Root() const { return root_; }
  BufferedFile& File() { return file_; }
  // Marks the file as unreadable, as when a size runs past its group.
  void Fail() { ok_ = false; }

 private:
  BufferedFile file_;
  bool ok_ = false;
  uint16_t fileFlags_ = 0;
  ChunkHeader root_;
};
