#pragma once

#include <cstdint>

#include "core/chunks/tagged_chunk_format.h"

class BufferedFile;
class LTaggedChunkReader;

// Walks the child chunks of one group of a tagged chunk file. While Valid(), Current() is a
// child's header; its data may be read with the Read calls, and Advance() moves to the next child
// wherever the reading stopped (unknown tags need not be read at all). A child that claims more
// bytes than its group holds makes the file unreadable. Lives on the stack of the code reading
// the group; one thread at a time.
class ChunkIterator {
 public:
  // Iterates the children of `group` (a chunk header from the same reader).
  ChunkIterator(LTaggedChunkReader& reader, const ChunkHeader& group);
  // Iterates the children of the reader's root chunk.
  explicit ChunkIterator(LTaggedChunkReader& reader);

  bool Valid() const { return valid_; }
  const ChunkHeader& Current() const { return current_; }
  // 0-based index of the current chunk; -1 before the first.
  int32_t Index() const { return index_; }
  LTaggedChunkReader& Reader() { return reader_; }

  // Reads the next child's header; false at the group's end or when the read fails.
  bool Next();
  // Moves to the next child while valid; Valid() turns false at the end.
  void Advance();
  // Moves the file position past the current chunk's data.
  void SkipData();

  // Copies up to `count` bytes of the current chunk's data, from where the last read stopped;
  // returns the bytes copied (fewer at the chunk's end).
  uint64_t ReadData(void* destination, uint64_t count);
  // The current chunk's data as one value; 0 when the chunk is too short for it.
  uint8_t ReadU8();
  uint32_t ReadU32();
  float ReadFloat();

 private:
  void Start(const ChunkHeader& group);

  LTaggedChunkReader& reader_;
  BufferedFile& file_;
  ChunkHeader current_;
  int32_t index_ = -1;
  int64_t endPosition_ = 0;
  bool valid_ = false;
};
