/*
 * Moves bytes from a descriptor through a scratch buffer into a ring, then into a small window
 * from which bits are taken. WriteFromFd advances only the write position and Refill only the read
 * position; both wrap at the ring's end. ReadBits refills the window when it runs short but never
 * reads the descriptor, so the caller must supply bytes first.
 */
#include "core/memory/bit_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/memory/memory.h"

BitReader::~BitReader() {
  delete[] scratch_;
  delete[] ring_;
}

bool BitReader::Allocate(uint64_t ringBytes, uint64_t scratchBytes) {
  delete[] scratch_;
  delete[] ring_;
  scratch_ = ring_ = nullptr;
  scratchSize_ = ringSize_ = 0;
  readPosition_ = writePosition_ = 0;
  Reset();
  // Both results stay in locals until both are known, so a failure frees whichever succeeded and
  // leaves the reader with sizes of 0, which WriteFromFd answers with -1.
  uint8_t* ring = NewArrayNoThrow(ringBytes);
  uint8_t* scratch = NewArrayNoThrow(scratchBytes);
  if (!ring || !scratch) {
    delete[] ring;
    delete[] scratch;
    return false;
  }
  ring_ = ring;
  ringSize_ = ringBytes;
  scratch_ = scratch;
  scratchSize_ = scratchBytes;
  return true;
}

uint64_t BitReader::StoredBytes() const {
  if (ringSize_ == 0)
    return 0;
  return writePosition_ >= readPosition_ ? writePosition_ - readPosition_
                                         : ringSize_ - readPosition_ + writePosition_;
}

int64_t BitReader::WriteFromFd(int fd, uint64_t count) {
  if (fd < 0 || ringSize_ == 0)
    return -1;
  // One byte of the ring stays free: equal positions mean empty.
  const uint64_t room = ringSize_ - 1 - StoredBytes();
  if (count > room)
    count = room;
  if (count > scratchSize_)
    count = scratchSize_;
  if (count == 0)
    return 0;

  ssize_t got;
  do {
    got = read(fd, scratch_, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0)
    return -1;

  // Only what arrived goes into the ring: a short read must not append stale scratch bytes.
  const uint64_t gotBytes = static_cast<uint64_t>(got);
  // The copy splits at the ring's end: with a ring of 10, write position 8 and 5 bytes read, 2 go
  // to the end and 3 to the start, leaving the position at 3.
  const uint64_t first =
      gotBytes < ringSize_ - writePosition_ ? gotBytes : ringSize_ - writePosition_;
  memcpy(ring_ + writePosition_, scratch_, first);
  memcpy(ring_, scratch_ + first, gotBytes - first);
  writePosition_ = (writePosition_ + gotBytes) % ringSize_;
  return static_cast<int64_t>(gotBytes);
}

bool BitReader::Refill() {
  // Rounded up to keep a partly read byte: 13 unread bits occupy 2 bytes, leaving room for 30 new
  // ones.
  const uint32_t keptBytes = (bitsLeft_ + 7) / 8;
  uint64_t taken = StoredBytes();
  if (taken > kWindowBytes - keptBytes)
    taken = kWindowBytes - keptBytes;
  if (taken == 0)
    return false;

  // Slide the unread bytes forward and put the new ones behind them at the window's end.
  uint8_t* newBytes = window_ + kWindowBytes - taken;
  // The kept bytes must move before the new ones overwrite their place, and memmove is needed
  // because the two ranges can overlap.
  memmove(newBytes - keptBytes, window_ + kWindowBytes - keptBytes, keptBytes);
  const uint64_t first = taken < ringSize_ - readPosition_ ? taken : ringSize_ - readPosition_;
  memcpy(newBytes, ring_ + readPosition_, first);
  memcpy(newBytes + first, ring_, taken - first);
  readPosition_ = (readPosition_ + taken) % ringSize_;
  bitsLeft_ += static_cast<uint32_t>(taken) * 8;
  return true;
}

bool BitReader::ReadBits(uint32_t* value, uint32_t bitCount) {
  *value = 0;
  if (bitCount > kMaxBitsPerRead)
    return false;
  // An empty window is refilled even for a count of 0, so reading 0 bits fails when nothing is
  // stored.
  if (bitsLeft_ < bitCount || bitsLeft_ == 0) {
    if (!Refill())
      return false;
    // Bytes just drawn stay in the window, so a later call can succeed once more have arrived.
    if (bitsLeft_ < bitCount)
      return false;
  }

  uint32_t result = 0;
  while (bitCount > 0) {
    const uint32_t bitPosition = kWindowBits - bitsLeft_;
    const uint32_t bitInByte = bitPosition % 8;
    const uint32_t available = 8 - bitInByte;
    const uint32_t taken = bitCount < available ? bitCount : available;
    // The unread bits of the byte moved to the top of a byte, then the top `taken` of them.
    const uint32_t top = static_cast<uint8_t>(window_[bitPosition / 8] << bitInByte);
    // For 4 bits from position 3 of the byte 10110100, top is 10100000 and the shift by 4 appends
    // 1010.
    result = (result << taken) | (top >> (8 - taken));
    bitsLeft_ -= taken;
    bitCount -= taken;
  }
  *value = result;
  return true;
}

void BitReader::Reset() {
  // Equal positions mean an empty ring, so the stored bytes need no clearing.
  readPosition_ = writePosition_;
  memset(window_, 0, sizeof window_);
  bitsLeft_ = 0;
}
