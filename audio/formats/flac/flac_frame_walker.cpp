#include "audio/formats/flac/flac_frame_walker.h"

#include <algorithm>
#include <cstring>

#include "audio/formats/flac/flac_crc.h"
#include "audio/formats/flac/flac_frame_header.h"
#include "audio/formats/format_bytes.h"
#include "core/memory/memory.h"

namespace {

constexpr uint8_t kWalkerSyncByte = 0xFF;
constexpr uint8_t kWalkerSyncSecondMask = 0xFE;
constexpr uint8_t kWalkerSyncSecond = 0xF8;
// Bytes of a subframe besides its samples, at most: header, wasted-bits code, warm-up,
// coefficients and partition parameters.
constexpr uint64_t kSubframeOverheadBytes = 600;
constexpr uint64_t kFrameOverheadBytes = 32;
constexpr uint64_t kMaxSampleBits = 33;

// No frame of `header` can be longer than this: every sample stored verbatim at 33 bits.
uint64_t MaxFrameBytes(const FlacFrameHeader& header, uint32_t channels) {
  return kFrameOverheadBytes +
         channels * (uint64_t(header.blockSize) * kMaxSampleBits / 8 + kSubframeOverheadBytes);
}

// Parses and checks the header at `bytes` (`available` bytes readable).
bool HeaderAt(const uint8_t* bytes,
              uint64_t available,
              const FlacStreamInfo& info,
              FlacFrameHeader* header) {
  if (available < FlacFrameHeader::kLeadBytes || bytes[0] != kWalkerSyncByte ||
      (bytes[1] & kWalkerSyncSecondMask) != kWalkerSyncSecond)
    return false;
  const uint32_t length = FlacFrameHeaderLength(bytes);
  return length != 0 && length <= available && ParseFlacFrameHeader(bytes, length, info, header) &&
         FlacFrameHeaderChecksumMatches(bytes, length);
}

}  // namespace

bool FlacFrameWalker::FindFrameFrom(int64_t from,
                                    int64_t end,
                                    FlacFrameHeader* header,
                                    int64_t* offset) const {
  if (from >= end)
    return false;
  // Two frames of the stream's largest size usually hold a frame start and its successor's
  // header; kFindBytes are read only when that first read cannot settle the answer.
  const uint64_t first =
      info_.maxFrameSize == 0
          ? kFindBytes
          : std::clamp<uint64_t>(2 * (uint64_t(info_.maxFrameSize) + FlacFrameHeader::kMaxBytes),
                                 kFindFirstMinBytes, kFindBytes);
  for (const uint64_t window : {first, kFindBytes}) {
    const bool last = window == kFindBytes;
    uint8_t* chunk = NewArrayNoThrow(window);
    if (!chunk)
      return false;
    const uint64_t got = ReadAt(fd_, from, chunk, window);
    const Found found = FindIn(chunk, got, got < window, last, from, end, header, offset);
    delete[] chunk;
    if (found != Found::kUnsettled || last)
      return found == Found::kYes;
  }
  return false;
}

FlacFrameWalker::Found FlacFrameWalker::FindIn(const uint8_t* chunk,
                                               uint64_t got,
                                               bool atFileEnd,
                                               bool last,
                                               int64_t from,
                                               int64_t end,
                                               FlacFrameHeader* header,
                                               int64_t* offset) const {
  // A read that is not the last may not cut off a header or a successor search: what more bytes
  // could change is left unsettled.
  const uint64_t settled = last || atFileEnd ? got : got - std::min<uint64_t>(got, kMaxHeaderBytes);
  for (uint64_t i = 0; i < got && from + int64_t(i) < end; ++i) {
    if (i >= settled)
      return Found::kUnsettled;
    FlacFrameHeader candidate;
    if (!HeaderAt(chunk + i, got - i, info_, &candidate))
      continue;
    // Its successor: the next header carrying the next number within the longest possible frame.
    const uint64_t reach = i + MaxFrameBytes(candidate, info_.channels);
    const uint64_t limit = std::min<uint64_t>(got, reach);
    bool followed = false;
    for (uint64_t j = i + 1; !followed && j < limit; ++j) {
      FlacFrameHeader next;
      followed = chunk[j] == kWalkerSyncByte && HeaderAt(chunk + j, got - j, info_, &next) &&
                 next.number == candidate.NextNumber();
    }
    if (followed || (atFileEnd && limit == got)) {
      *header = candidate;
      *offset = from + int64_t(i);
      return Found::kYes;
    }
    if (reach > settled)
      return Found::kUnsettled;
  }
  return Found::kNo;
}

FlacSeekAnchor FlacFrameWalker::HopTo(FlacSeekAnchor start, int64_t target, int64_t end) const {
  FlacFrameHeader header;
  if (end <= start.offset || !ReadHeader(start.offset, &header))
    return start;
  const uint64_t want =
      std::min<uint64_t>(uint64_t(end - start.offset) + FlacFrameHeader::kMaxBytes, kHopBytes);
  uint8_t* chunk = NewArrayNoThrow(want);
  if (!chunk)
    return start;
  const uint64_t got = ReadAt(fd_, start.offset, chunk, want);
  FlacSeekAnchor current = start;
  for (uint64_t i = 1; i < got && target >= current.position + header.blockSize;) {
    const uint8_t* next = static_cast<const uint8_t*>(memchr(chunk + i, kWalkerSyncByte, got - i));
    if (!next)
      break;
    i = uint64_t(next - chunk);
    if (start.offset + int64_t(i) >= end)
      break;
    FlacFrameHeader candidate;
    if (HeaderAt(chunk + i, got - i, info_, &candidate) &&
        candidate.number == header.NextNumber()) {
      current = FlacSeekAnchor{current.position + header.blockSize, start.offset + int64_t(i)};
      header = candidate;
    }
    ++i;
  }
  delete[] chunk;
  return current;
}

bool FlacFrameWalker::ReadHeader(int64_t offset, FlacFrameHeader* header) const {
  uint8_t bytes[FlacFrameHeader::kMaxBytes];
  const uint64_t got = ReadAt(fd_, offset, bytes, sizeof bytes);
  if (got < FlacFrameHeader::kLeadBytes)
    return false;
  const uint32_t length = FlacFrameHeaderLength(bytes);
  return length != 0 && length <= got && ParseFlacFrameHeader(bytes, length, info_, header) &&
         FlacFrameHeaderChecksumMatches(bytes, length);
}

FlacSeekAnchor FlacFrameWalker::WalkTo(FlacSeekAnchor start, int64_t target, FlacSeekIndex* index) {
  FlacFrameHeader header;
  if (!ReadHeader(start.offset, &header))
    return start;
  FlacSeekAnchor current = start;
  if (target < current.position + header.blockSize)
    return current;
  uint8_t* chunk = NewArrayNoThrow(kChunkBytes);
  if (!chunk)
    return current;

  uint16_t crc = 0;
  uint64_t limit = MaxFrameBytes(header, info_.channels);
  int64_t chunkOffset = current.offset;
  bool done = false;
  while (!done) {
    const uint64_t got = ReadAt(fd_, chunkOffset, chunk, kChunkBytes);
    if (got == 0)
      break;  // the end of the file: the last frame is never passed
    uint64_t i = 0;
    while (i < got) {
      // The bytes up to the next possible sync code belong to the current frame.
      const uint8_t* next =
          static_cast<const uint8_t*>(memchr(chunk + i, kWalkerSyncByte, got - i));
      const uint64_t until = next ? uint64_t(next - chunk) : got;
      crc = FlacCrc16(chunk + i, until - i, crc);
      i = until;
      if (i >= got)
        break;
      const int64_t candidate = chunkOffset + int64_t(i);
      if (candidate - current.offset > int64_t(limit)) {
        done = true;  // no intact frame ends here: leave the rest to the decoder
        break;
      }
      // A frame ends where the CRC of all its bytes (footer included) comes to 0 and the next
      // header follows.
      uint8_t second;
      FlacFrameHeader nextHeader;
      if (crc == 0 && candidate > current.offset && ReadAt(fd_, candidate + 1, &second, 1) == 1 &&
          (second & kWalkerSyncSecondMask) == kWalkerSyncSecond &&
          ReadHeader(candidate, &nextHeader) && nextHeader.number == header.NextNumber()) {
        current = FlacSeekAnchor{current.position + header.blockSize, candidate};
        index->Record(current.position, current.offset);
        header = nextHeader;
        limit = MaxFrameBytes(header, info_.channels);
        crc = 0;
        if (target < current.position + header.blockSize) {
          done = true;
          break;
        }
      }
      crc = FlacCrc16(chunk + i, 1, crc);
      ++i;
    }
    chunkOffset += int64_t(got);
    if (chunkOffset - current.offset > int64_t(limit))
      done = true;
  }
  delete[] chunk;
  return current;
}

FlacFrameWalker::FramedLength FlacFrameWalker::LengthFromLastFrame(int64_t audioStart,
                                                                   int64_t fixedBlockSize) const {
  FramedLength result;
  const int64_t end = FileSizeOf(fd_);
  if (end <= audioStart) {
    result.wholeAudio = true;
    return result;
  }
  const int64_t tailStart = end - audioStart > int64_t(kTailBytes) ? end - kTailBytes : audioStart;
  result.wholeAudio = tailStart == audioStart;
  const uint64_t tailBytes = uint64_t(end - tailStart);
  uint8_t* tail = NewArrayNoThrow(tailBytes);
  if (!tail) {
    result.wholeAudio = false;
    return result;
  }
  const int64_t blockSize = fixedBlockSize > 0 ? fixedBlockSize : info_.maxBlockSize;
  if (ReadAt(fd_, tailStart, tail, tailBytes) == tailBytes) {
    // From the end backwards, the first header whose frame is intact is the last frame: a frame
    // cut short by the end of the file, or damaged, is passed over.
    for (uint64_t i = tailBytes - 1; i-- > 0;) {
      FlacFrameHeader header;
      if (tail[i] != kWalkerSyncByte ||
          (tail[i + 1] & kWalkerSyncSecondMask) != kWalkerSyncSecond ||
          !HeaderAt(tail + i, tailBytes - i, info_, &header) ||
          !FrameEndsIntact(tail, tailBytes, i, header))
        continue;
      result.samples = header.variableBlocking
                           ? header.number + header.blockSize
                           : header.number * uint64_t(blockSize) + header.blockSize;
      break;
    }
  }
  delete[] tail;
  return result;
}

bool FlacFrameWalker::FrameEndsIntact(const uint8_t* bytes,
                                      uint64_t count,
                                      uint64_t start,
                                      const FlacFrameHeader& header) const {
  const uint64_t limit = std::min<uint64_t>(count, start + MaxFrameBytes(header, info_.channels));
  uint16_t crc = 0;
  uint64_t i = start;
  while (i < limit) {
    // The bytes up to the next possible sync code belong to the frame.
    const uint8_t* next =
        static_cast<const uint8_t*>(memchr(bytes + i + 1, kWalkerSyncByte, limit - i - 1));
    const uint64_t until = next ? uint64_t(next - bytes) : limit;
    crc = FlacCrc16(bytes + i, until - i, crc);
    i = until;
    if (i == count)
      return crc == 0;  // the frame runs to the end of the file
    FlacFrameHeader nextHeader;
    if (i < limit && crc == 0 && HeaderAt(bytes + i, count - i, info_, &nextHeader) &&
        nextHeader.number == header.NextNumber())
      return true;
  }
  return false;
}
