/*
 * Steps through the children of a group by computing each header's position from the previous
 * chunk's start and size, not from where reading stopped. The file position is shared with the
 * reader and with iterators over nested groups, so it is checked and corrected before each header.
 */
#include "core/chunks/chunk_iterator.h"

#include <cstring>

#include "core/chunks/tagged_chunk_reader.h"
#include "core/files/buffered_file.h"

ChunkIterator::ChunkIterator(LTaggedChunkReader& reader, const ChunkHeader& group)
    : reader_(reader), file_(reader.File()) {
  Start(group);
}

ChunkIterator::ChunkIterator(LTaggedChunkReader& reader) : reader_(reader), file_(reader.File()) {
  Start(reader.Root());
}

void ChunkIterator::Start(const ChunkHeader& group) {
  endPosition_ = group.dataPosition + static_cast<int64_t>(group.size);
  current_ = ChunkHeader();
  // With index_ still at -1, this start position tells Next() where the first header lies.
  current_.dataPosition = group.dataPosition;
  if (!reader_.Ok() || group.type != kChunkTypeGroup) {
    valid_ = false;
    return;
  }
  // The first child begins where the group's data does, wherever an earlier reader left the file.
  int64_t position = file_.Tell();
  if (position != group.dataPosition)
    file_.Seek(group.dataPosition - position);
  valid_ = Next();
}

bool ChunkIterator::Next() {
  // The next header follows the current chunk's data, however much of it was read.
  int64_t next = index_ < 0 ? current_.dataPosition
                            : current_.dataPosition + static_cast<int64_t>(current_.size);
  // An empty group ends here at once, since its start equals its end.
  if (next >= endPosition_)
    return false;
  int64_t position = file_.Tell();
  if (position != next)
    file_.Seek(next - position);
  ChunkHeader header;
  if (!reader_.ReadChunkHeader(&header))
    return false;
  // Say a group's data starts at 36 with size 16, so it ends at 52. A child whose data starts at
  // 48 has 4 bytes left, and a claim of 1000 fails.
  if (header.size > static_cast<uint64_t>(endPosition_ - header.dataPosition)) {
    // A child cannot hold more than its group: the data is corrupt.
    reader_.Fail();
    return false;
  }
  current_ = header;
  ++index_;
  return true;
}

void ChunkIterator::Advance() {
  // A nested iterator may have failed the shared reader in the meantime, which ends the outer walk
  // too.
  if (valid_)
    valid_ = reader_.Ok() && Next();
}

void ChunkIterator::SkipData() {
  int64_t end = current_.dataPosition + static_cast<int64_t>(current_.size);
  file_.Seek(end - file_.Tell());
}

uint64_t ChunkIterator::ReadData(void* destination, uint64_t count) {
  if (!valid_ || !reader_.Ok())
    return 0;
  int64_t position = file_.Tell();
  int64_t end = current_.dataPosition + static_cast<int64_t>(current_.size);
  if (position < current_.dataPosition || position >= end)
    return 0;
  uint64_t left = static_cast<uint64_t>(end - position);
  return file_.Read(destination, count < left ? count : left);
}

uint8_t ChunkIterator::ReadU8() {
  uint8_t value = 0;
  return ReadData(&value, 1) == 1 ? value : 0;
}

uint32_t ChunkIterator::ReadU32() {
  uint8_t bytes[4];
  if (ReadData(bytes, 4) != 4)
    return 0;
  // Assembled byte by byte, so the result does not depend on the host's byte order: DD CC BB AA
  // gives 0xAABBCCDD.
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

float ChunkIterator::ReadFloat() {
  uint32_t bits = ReadU32();
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
