/*
 * Writes nested chunks straight to a descriptor, little-endian, without buffering a group to learn
 * its size. Each Begin call writes a header and pushes the data's start position on a stack; the
 * matching EndChunk pops it, measures how far the descriptor has moved, and seeks back to fill in
 * the size. The descriptor must therefore be seekable. Prepared chunks hang off their group's
 * stack entry and reach the file through the same Begin and End calls as new ones.
 */
#include "core/chunks/tagged_chunk_writer.h"

#include <unistd.h>

#include <cstring>

#include "core/files/fd_io.h"

namespace {

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void FreeChunks(LPreparedChunk* chunk) {
  while (chunk) {
    LPreparedChunk* next = chunk->next;
    delete chunk;
    chunk = next;
  }
}

// Takes the nodes of `list` (which is left empty).
LPreparedChunk* TakeList(LPreparedList* list) {
  if (!list)
    return nullptr;
  LPreparedChunk* head = list->head;
  list->head = nullptr;
  return head;
}

}  // namespace

LTaggedChunkWriter::~LTaggedChunkWriter() {
  FreeStack();
}

void LTaggedChunkWriter::FreeStack() {
  for (OpenChunk& chunk : stack_)
    FreeChunks(chunk.prepared);
  stack_.Clear();
}

// The prepared list is consumed on failure too, so the caller never has to free what was in it.
// The 12 header bytes are magic at 0, version at 4, type at 6 and flags at 10; storing them byte
// by byte avoids struct padding before the type.
bool LTaggedChunkWriter::Open(int fd,
                              uint32_t fileType,
                              uint16_t fileFlags,
                              LPreparedList* prepared) {
  FreeStack();
  fd_ = fd;
  ok_ = fd >= 0;
  fileFlags_ = fileFlags;
  if (!ok_) {
    FreeChunks(TakeList(prepared));
    return false;
  }
  uint8_t header[kChunkFileHeaderSize];
  PutU32(header, kChunkFileMagic);
  PutU16(header + 4, kChunkFileVersion);
  PutU32(header + 6, fileType);
  PutU16(header + 10, fileFlags);
  if (!Write(header, sizeof header)) {
    FreeChunks(TakeList(prepared));
    return false;
  }
  return BeginGroup(kRootChunkTag, prepared);
}

bool LTaggedChunkWriter::Write(const void* bytes, uint64_t count) {
  if (!ok_)
    return false;
  if (!WriteFully(fd_, bytes, count))
    ok_ = false;
  return ok_;
}

// `take` may see the same chunk more than once, since the scan restarts at the list's head after
// each write. That restart is required: WritePrepared can flush and free other nodes of this list,
// including the one `link` pointed into. It also puts lower orders first: with 3 then 1 queued and
// a new chunk of order 5, 3 is unlinked, but its own BeginChunk(3) writes 1 before it.
template <typename Take>
bool LTaggedChunkWriter::FlushPrepared(Take take) {
  if (stack_.IsEmpty())
    return ok_;
  // Each chunk is unlinked before it is written, so a nested BeginChunk does not see it again.
  LPreparedChunk** link = &stack_[stack_.count - 1].prepared;
  while (ok_ && *link) {
    LPreparedChunk* chunk = *link;
    if (!take(*chunk)) {
      link = &chunk->next;
      continue;
    }
    *link = chunk->next;
    chunk->next = nullptr;
    WritePrepared(*chunk);
    delete chunk;
    // WritePrepared pushed and popped its own chunk: the group is the innermost one again, but
    // the vector may have moved.
    link = &stack_[stack_.count - 1].prepared;
  }
  return ok_;
}

bool LTaggedChunkWriter::BeginChunk(uint16_t tag, uint16_t type, int32_t order) {
  if (!ok_)
    return false;
  if (order != kNoChunkOrder &&
      !FlushPrepared([order](const LPreparedChunk& c) { return c.order < order; }))
    return false;
  uint8_t header[kChunkHeaderSize];
  PutU16(header, tag);
  PutU16(header + 2, type);
  PutU64(header + kChunkSizeFieldOffset, 0);
  if (!Write(header, sizeof header))
    return false;
  off_t position = lseek(fd_, 0, SEEK_CUR);
  if (position < 0) {
    ok_ = false;
    return false;
  }
  OpenChunk chunk;
  chunk.tag = tag;
  chunk.type = type;
  chunk.dataPosition = position;
  if (!stack_.Add(chunk)) {
    ok_ = false;
    return false;
  }
  return true;
}

bool LTaggedChunkWriter::BeginGroup(uint16_t tag, LPreparedList* prepared, int32_t order) {
  LPreparedChunk* list = TakeList(prepared);
  if (!BeginChunk(tag, kChunkTypeGroup, order)) {
    FreeChunks(list);
    return false;
  }
  // Attached only after BeginChunk, whose flush must work on the parent's list and not on this
  // one. With orders 0, 1, 3 the loop below writes 0 and 1; 3 waits for a new chunk of higher
  // order or for EndGroup.
  stack_[stack_.count - 1].prepared = list;
  // The leading chunks whose orders run 0, 1, 2, ... go first; the first gap stops.
  int32_t expected = 0;
  while (ok_) {
    LPreparedChunk* front = stack_[stack_.count - 1].prepared;
    if (!front || front->order != expected)
      break;
    stack_[stack_.count - 1].prepared = front->next;
    front->next = nullptr;
    WritePrepared(*front);
    delete front;
    ++expected;
  }
  return ok_;
}

bool LTaggedChunkWriter::EndChunk() {
  if (!ok_ || stack_.IsEmpty())
    return false;
  OpenChunk chunk = stack_[stack_.count - 1];
  stack_.RemoveAt(stack_.count - 1);
  // Chunks still queued here are dropped unwritten, which is why a group is closed through
  // EndGroup.
  FreeChunks(chunk.prepared);
  off_t end = lseek(fd_, 0, SEEK_CUR);
  // Also catches a failed lseek, as -1 is below any stored position.
  if (end < chunk.dataPosition) {
    ok_ = false;
    return false;
  }
  uint8_t size[8];
  PutU64(size, static_cast<uint64_t>(end - chunk.dataPosition));
  // The size is the header's last 8 bytes. With a header at 12, data starts at 24 and the size
  // goes to 16. The final seek returns to the end, or the next chunk would overwrite this one's
  // data.
  if (lseek(fd_, chunk.dataPosition - 8, SEEK_SET) < 0 || !Write(size, sizeof size) ||
      lseek(fd_, end, SEEK_SET) < 0) {
    ok_ = false;
  }
  return ok_;
}

bool LTaggedChunkWriter::EndGroup(uint16_t) {
  if (!FlushPrepared([](const LPreparedChunk&) { return true; }))
    return false;
  return EndChunk();
}

bool LTaggedChunkWriter::WritePrepared(const LPreparedChunk& chunk) {
  if (!chunk.data || chunk.length == 0)
    return ok_;
  if (!BeginChunk(chunk.tag, chunk.type, chunk.order))
    return false;
  Write(chunk.data, chunk.length);
  return EndChunk();
}

bool LTaggedChunkWriter::WriteTyped(uint16_t tag,
                                    uint16_t type,
                                    const void* bytes,
                                    uint64_t count,
                                    int32_t order) {
  if (!BeginChunk(tag, type, order))
    return false;
  // The result can be ignored: a failed write clears ok_, and EndChunk then returns false.
  Write(bytes, count);
  return EndChunk();
}

bool LTaggedChunkWriter::WriteU8(uint16_t tag, uint8_t value, int32_t order) {
  return WriteTyped(tag, kChunkTypeU8, &value, 1, order);
}

bool LTaggedChunkWriter::WriteU32(uint16_t tag, uint32_t value, int32_t order) {
  uint8_t bytes[4];
  PutU32(bytes, value);
  return WriteTyped(tag, kChunkTypeU32, bytes, sizeof bytes, order);
}

bool LTaggedChunkWriter::WriteFloat(uint16_t tag, float value, int32_t order) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[4];
  PutU32(bytes, bits);
  return WriteTyped(tag, kChunkTypeFloat, bytes, sizeof bytes, order);
}
