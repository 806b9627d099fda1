#pragma once

#include <cstdint>

#include "core/chunks/prepared_chunk.h"
#include "core/chunks/tagged_chunk_format.h"
#include "core/text/containers.h"

// Writes a tagged chunk file to a descriptor that the caller opened for writing and closes
// afterwards. Chunks are opened and closed like brackets; each size field is written as 0 and
// patched when its chunk closes. Prepared chunks attached to a group are written among the new
// chunks by their `order`. The first failed write clears `ok`, after which every call does
// nothing: callers check Ok() once at the end. One thread at a time.
class LTaggedChunkWriter {
 public:
  LTaggedChunkWriter() = default;
  LTaggedChunkWriter(const LTaggedChunkWriter&) = delete;
  LTaggedChunkWriter& operator=(const LTaggedChunkWriter&) = delete;
  // Frees prepared chunks that were never written.
  ~LTaggedChunkWriter();

  // Writes the file header (`fileType`, `fileFlags`) at the descriptor's position and opens the
  // root group, which takes over the chunks of `prepared` (the list is left empty). False when the
  // descriptor is invalid or a write fails.
  bool Open(int fd, uint32_t fileType, uint16_t fileFlags, LPreparedList* prepared = nullptr);

  // Opens a chunk: first writes the current group's prepared chunks whose order is below `order`
  // (none when `order` is kNoChunkOrder), then a header with size 0.
  bool BeginChunk(uint16_t tag, uint16_t type, int32_t order = kNoChunkOrder);
  // Opens a group that takes over the chunks of `prepared` (the list is left empty) and at once
  // writes those of them whose orders run 0, 1, 2, ... without a gap.
  bool BeginGroup(uint16_t tag, LPreparedList* prepared = nullptr, int32_t order = kNoChunkOrder);
  // Closes the innermost chunk and patches its size.
  bool EndChunk();
  // Writes the prepared chunks still left in the innermost group, then closes it. `tag` names the
  // group being closed, for the reader of the calling code.
  bool EndGroup(uint16_t tag);
  // Writes one prepared chunk (nothing when it has no data).
  bool WritePrepared(const LPreparedChunk& chunk);

  bool WriteU8(uint16_t tag, uint8_t value, int32_t order = kNoChunkOrder);
  bool WriteU32(uint16_t tag, uint32_t value, int32_t order = kNoChunkOrder);
  bool WriteFloat(uint16_t tag, float value, int32_t order = kNoChunkOrder);

  // False once anything failed.
  bool Ok() const { return ok_; }
  // Chunks still open (the root group counts).
  uint64_t OpenChunkCount() const { return stack_.count; }

 private:
  struct OpenChunk {
    uint16_t tag = 0;
    uint16_t type = 0;
    int64_t dataPosition = 0;
    LPreparedChunk* prepared = nullptr;  // owned list, front first
  };

  bool Write(const void* bytes, uint64_t count);
  bool WriteTyped(uint16_t tag, uint16_t type, const void* bytes, uint64_t count, int32_t order);
  // Writes and frees the prepared chunks of the innermost group that `take` selects, in list
  // order.
  template <typename Take>
  bool FlushPrepared(Take take);
  void FreeStack();

  int fd_ = -1;
  bool ok_ = false;
  uint16_t fileFlags_ = 0;
  LVector<OpenChunk> stack_;
};
