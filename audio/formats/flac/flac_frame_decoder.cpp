/*
 * Turns one FLAC frame per DecodeNextFrame call into float samples. Restart has to come first,
 * since it supplies the descriptor. A call parses the header, decodes each subframe into its
 * channel record and reads the footer; Finish then restores left and right on the integers before
 * scaling them. Failures go through Damaged, which leaves resync_ and resyncFrom_ for the next
 * call: that call searches the file with FindSync and restarts the bit stream at the match.
 */
#include "audio/formats/flac/flac_frame_decoder.h"

#include <cstring>

#include "audio/formats/flac/flac_crc.h"
#include "audio/formats/flac/flac_subframe.h"
#include "audio/formats/format_bytes.h"

namespace {

constexpr uint8_t kSyncByte = 0xFF;
constexpr uint8_t kSyncSecondMask = 0xFE;
constexpr uint8_t kSyncSecond = 0xF8;  // 0xF8 or 0xF9
constexpr uint64_t kScanChunkBytes = 4096;

// Output scales of the common sample sizes; every other size is scaled by 2^(bits-1) - 1 too.
constexpr float kScale8 = 127.0f;
constexpr float kScale16 = 32767.0f;
constexpr double kScale24 = 2147483647.0;
constexpr int32_t kShift24To32 = 8;

void ConvertToFloat(const int32_t* in, float* out, uint32_t count, uint32_t bits) {
  switch (bits) {
    case 8:
      for (uint32_t i = 0; i < count; ++i)
        out[i] = float(in[i]) / kScale8;
      break;
    case 16:
      for (uint32_t i = 0; i < count; ++i)
        out[i] = float(in[i]) / kScale16;
      break;
    case 24:
      // The division is done in double because float cannot hold 2147483647 exactly. Widening to
      // 64 bits first keeps the shift from overflowing. Full scale 8388607 becomes 2147483392,
      // which gives just under 1.
      for (uint32_t i = 0; i < count; ++i)
        out[i] = float(double(int64_t(in[i]) << kShift24To32) / kScale24);
      break;
    default: {
      // 12 bits give 2047. For 1 bit the formula would give 0 and the division below would fail,
      // so 1 is used.
      const int64_t full = bits > 1 ? (int64_t(1) << (bits - 1)) - 1 : 1;
      const double scale = 1.0 / double(full);
      for (uint32_t i = 0; i < count; ++i)
        out[i] = float(double(in[i]) * scale);
      break;
    }
  }
}

}  // namespace

FlacFrameDecoder::FlacFrameDecoder(const FlacStreamInfo& info)
    : info_(info), channels_(info.channels) {
  // failed_ is never cleared, not even by Restart, so every later decode returns kEnd.
  if (!stream_.Allocate() || !records_.Allocate(channels_, info.maxBlockSize))
    failed_ = true;
}

void FlacFrameDecoder::Restart(int fd, int64_t offset) {
  fd_ = fd;
  header_.valid = false;
  // A pending search belongs to the old position; left set, it would move the next decode away
  // from `offset`.
  resync_ = false;
  ended_ = false;
  for (uint32_t c = 0; c < records_.Count(); ++c)
    records_[c].FreeSamples();
  (void)stream_.Restart(fd, offset);  // a failed seek marks the stream ended: decoding stops
}

FlacFrameDecoder::Result FlacFrameDecoder::Damaged(bool intactHeader) {
  // A frame found by searching reports 0 even with an intact header, because an unknown amount of
  // audio was skipped before it.
  damagedBlockSize_ = intactHeader && !resynced_ ? header_.blockSize : 0;
  header_.valid = false;
  resync_ = true;
  // Starting one byte further on guarantees progress: the same sync code cannot be found again.
  resyncFrom_ = frameOffset_ + 1;
  return Result::kDamaged;
}

FlacFrameDecoder::Result FlacFrameDecoder::DecodeNextFrame() {
  header_.valid = false;
  damagedBlockSize_ = 0;
  resynced_ = false;
  if (failed_ || ended_)
    return Result::kEnd;
  if (resync_) {
    int64_t found;
    // The search reads the file directly, not the bit stream, so the stream has to be restarted at
    // the match afterwards.
    if (!FindSync(resyncFrom_, &found)) {
      ended_ = true;
      return Result::kEnd;
    }
    resync_ = false;
    resynced_ = true;
    (void)stream_.Restart(fd_, found);  // a failed seek marks the stream ended: decoding stops
  }
  frameOffset_ = stream_.Offset();
  if (stream_.AtEnd()) {
    ended_ = true;
    return Result::kEnd;
  }

  uint8_t headerBytes[FlacFrameHeader::kMaxBytes];
  uint32_t headerLength;
  // The checksum test runs only after a successful read, since headerLength may be unset
  // otherwise.
  if (!ReadFlacFrameHeader(stream_, info_, &header_, headerBytes, &headerLength) ||
      (resynced_ && !FlacFrameHeaderChecksumMatches(headerBytes, headerLength))) {
    header_.valid = false;
    return Damaged();
  }
  // Checked only when the body fails: the header CRC-8 then tells whether the block size holds.
  auto bodyDamaged = [&] {
    return Damaged(FlacFrameHeaderChecksumMatches(headerBytes, headerLength));
  };
  const uint32_t blockSize = header_.blockSize;
  for (uint32_t c = 0; c < channels_; ++c) {
    FlacChannelRecord& channel = records_[c];
    uint32_t bits = header_.bitsPerSample;
    // The side channel carries one bit more.
    if ((c == 1 && (header_.assignment == FlacChannelAssignment::kLeftSide ||
                    header_.assignment == FlacChannelAssignment::kMidSide)) ||
        (c == 0 && header_.assignment == FlacChannelAssignment::kRightSide))
      ++bits;
    if (!channel.Reserve(blockSize) || !DecodeFlacSubframe(stream_, blockSize, bits, &channel))
      return bodyDamaged();
  }
  uint32_t footer;
  // Subframes may end in the middle of a byte, while the 16-bit footer starts on a byte boundary.
  if (!stream_.SkipToByte() || !stream_.ReadBits(16, &footer))
    return bodyDamaged();
  crc16_ = uint16_t(footer);
  // The CRC covers the frame from its first header byte up to, not including, the two footer bytes
  // just read, hence the - 2. It is computed by reading the file again.
  if (resynced_ && !FrameChecksumMatches(frameOffset_, stream_.Offset() - 2, crc16_))
    return Damaged();
  Finish();
  header_.valid = true;
  return Result::kDecoded;
}

void FlacFrameDecoder::Finish() {
  const uint32_t n = header_.blockSize;
  // The second record exists only with two or more channels.
  if (channels_ >= 2 && header_.assignment != FlacChannelAssignment::kIndependent) {
    int32_t* a = records_[0].samples.get();
    int32_t* b = records_[1].samples.get();
    switch (header_.assignment) {
      case FlacChannelAssignment::kLeftSide:  // a = left, b = side
        // The subtraction is unsigned so that damaged data wraps around instead of causing signed
        // overflow.
        for (uint32_t i = 0; i < n; ++i)
          b[i] = int32_t(uint32_t(a[i]) - uint32_t(b[i]));
        break;
      case FlacChannelAssignment::kRightSide:  // a = side, b = right
        for (uint32_t i = 0; i < n; ++i)
          a[i] = int32_t(uint32_t(a[i]) + uint32_t(b[i]));
        break;
      case FlacChannelAssignment::kMidSide:  // a = mid, b = side
        for (uint32_t i = 0; i < n; ++i) {
          const int64_t side = b[i];
          // Halving left + right dropped its lowest bit, which equals the lowest bit of the
          // difference. Left 5 and right 2 are stored as mid 3 and side 3: mid becomes 3 * 2 + 1 =
          // 7, then (7 + 3) >> 1 = 5 and (7 - 3) >> 1 = 2.
          const int64_t mid = int64_t(a[i]) * 2 + (side & 1);
          a[i] = int32_t(uint32_t(uint64_t((mid + side) >> 1)));
          b[i] = int32_t(uint32_t(uint64_t((mid - side) >> 1)));
        }
        break;
      case FlacChannelAssignment::kIndependent:
        break;
    }
  }
  for (uint32_t c = 0; c < channels_; ++c)
    ConvertToFloat(records_[c].samples.get(), records_[c].floats.get(), n, header_.bitsPerSample);
}

bool FlacFrameDecoder::FindSync(int64_t from, int64_t* found) const {
  uint8_t chunk[kScanChunkBytes];
  for (int64_t offset = from;;) {
    const uint64_t got = ReadAt(fd_, offset, chunk, sizeof chunk);
    if (got < 2)
      return false;
    // Every byte is a candidate start, also one that follows an unmatched 0xFF.
    for (uint64_t i = 0; i + 1 < got; ++i) {
      if (chunk[i] == kSyncByte && (chunk[i + 1] & kSyncSecondMask) == kSyncSecond) {
        *found = offset + int64_t(i);
        return true;
      }
    }
    // Steps back one byte so that a pair split across two chunks is still seen. At the end of the
    // file this leaves a single byte, and the next read ends the search.
    offset += int64_t(got) - 1;
  }
}

bool FlacFrameDecoder::FrameChecksumMatches(int64_t start, int64_t end, uint16_t stored) const {
  uint8_t chunk[kScanChunkBytes];
  uint16_t crc = 0;
  for (int64_t offset = start; offset < end;) {
    uint64_t want = uint64_t(end - offset) < sizeof chunk ? uint64_t(end - offset) : sizeof chunk;
    if (ReadAt(fd_, offset, chunk, want) != want)
      return false;
    // The running CRC is passed back in, so the chunk boundaries do not affect the result.
    crc = FlacCrc16(chunk, want, crc);
    offset += int64_t(want);
  }
  return crc == stored;
}
