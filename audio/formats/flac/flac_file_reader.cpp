#include "audio/formats/flac/flac_file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "audio/formats/format_bytes.h"
#include "core/memory/memory.h"

namespace {

constexpr float kFlacMaxAmplitude = 0.9999695f;
constexpr uint32_t kBlockHeaderBytes = 4;
constexpr uint32_t kLastBlockBit = 0x80000000u;
constexpr uint32_t kTypeStreamInfo = 0;
constexpr uint32_t kTypeSeekTable = 3;
constexpr uint32_t kSeekPointBytes = 18;
constexpr uint32_t kId3HeaderBytes = 10;
constexpr int64_t kMaxDiscardFrames = 8192;
// A target at least this far beyond the last recorded frame is found by the frame headers.
constexpr int64_t kHeaderSeekFrames = 4 * FlacSeekIndex::kSpacingFrames;
// Narrowing stops when the bracket is this small; the frame headers in it lead to the target.
constexpr int64_t kNarrowedBytes = 32768;
// A seek point that marks no frame.
constexpr uint64_t kPlaceholderPoint = UINT64_MAX;

uint32_t BlockType(uint32_t header) {
  return (header >> 24) & 0x7F;
}
uint32_t BlockLength(uint32_t header) {
  return header & 0xFFFFFF;
}

LSoundSource Fail(int fd, SourceStatus status) {
  close(fd);
  return LSoundSource(status);
}

uint64_t LoadBE64(const uint8_t* p) {
  return uint64_t(LoadBE32(p)) << 32 | LoadBE32(p + 4);
}

}  // namespace

FlacFileReader::FlacFileReader(int fd,
                               uint32_t firstHeader,
                               const FlacStreamInfo& info,
                               int64_t nextOffset)
    : LSoundSourceBase(int32_t(info.sampleRate), info.channels, kFlacMaxAmplitude),
      fd_(fd),
      firstHeader_(firstHeader),
      info_(info),
      decoder_(info),
      walker_(fd, info) {
  audioStart = nextOffset;
  if (!(firstHeader_ & kLastBlockBit))
    WalkMetadata(nextOffset);
  if (decoder_.IsFailed() && status_ == kSourceUsable)
    status_ = kSourceNoBuffer;
  index_.Start(audioStart);
  decoder_.Restart(fd_, audioStart);
  FlacFrameHeader first;
  if (walker_.ReadHeader(audioStart, &first))
    fixedBlockSize_ = first.blockSize;
  else if (info_.minBlockSize == info_.maxBlockSize)
    fixedBlockSize_ = info_.maxBlockSize;  // the first header is damaged: STREAMINFO's block
  fileEnd_ = FileSizeOf(fd_);
  if (status_ == kSourceUsable)
    LimitLengthToFrames();
}

void FlacFileReader::LimitLengthToFrames() {
  // The declared length (none in a stream written through a pipe) holds only as far as the
  // frames bear it out: the last intact frame ends the sound, so a file cut short or a header
  // that claims more than the file holds never yields made-up silence.
  const FlacFrameWalker::FramedLength framed =
      walker_.LengthFromLastFrame(audioStart, fixedBlockSize_);
  uint64_t bound = framed.samples;
  if (bound == 0) {
    if (framed.wholeAudio) {
      status_ = kSourceBadFormat;  // not one intact frame
      info_.totalSamples = 0;
      return;
    }
    // No intact frame near the end of a long file: what its bytes could carry at most.
    bound = uint64_t(MaxSamplesIn(fileEnd_ - audioStart));
    if (info_.totalSamples == 0)
      return;
  }
  if (info_.totalSamples == 0 || info_.totalSamples > bound)
    info_.totalSamples = bound;
}

FlacFileReader::~FlacFileReader() {
  if (fd_ >= 0)
    close(fd_);
}

void FlacFileReader::WalkMetadata(int64_t offset) {
  for (;;) {
    uint8_t bytes[kBlockHeaderBytes];
    if (ReadAt(fd_, offset, bytes, sizeof bytes) != sizeof bytes)
      break;
    const uint32_t header = LoadBE32(bytes);
    offset += kBlockHeaderBytes;
    const uint32_t type = BlockType(header);
    if (type == kTypeStreamInfo) {
      status_ = kSourceBadFormat;
      break;
    }
    if (type == kTypeSeekTable && !seekPoints_.data)
      (void)ReadSeekTable(offset, BlockLength(header));  // without one, seeks scan the frames
    offset += BlockLength(header);
    if (header & kLastBlockBit)
      break;
  }
  audioStart = offset;
}

bool FlacFileReader::ReadSeekTable(int64_t offset, uint32_t length) {
  const uint64_t count = (length & ~1u) / kSeekPointBytes;
  if (count == 0)
    return false;
  LArray<uint8_t> raw;
  const bool read =
      raw.Allocate(count * kSeekPointBytes) && seekPoints_.Allocate(count) &&
      ReadAt(fd_, offset, raw.data, count * kSeekPointBytes) == count * kSeekPointBytes;
  if (!read) {
    seekPoints_.Reset();
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = raw.data + i * kSeekPointBytes;
    seekPoints_[i] = FlacSeekPoint{LoadBE64(p), LoadBE64(p + 8), LoadBE16(p + 16)};
  }
  seekPointCount_ = count;
  return true;
}

void FlacFileReader::RestartAt(int64_t offset, int64_t firstPosition, bool proven) {
  decoder_.Restart(fd_, offset);
  consumed = 0;
  position = firstPosition;
  provenTimeline_ = proven;
  pendingSilence_ = 0;
  damageOffset_ = -1;
  expectedSample_ = offset == audioStart ? 0 : -1;
}

int64_t FlacFileReader::HeaderSample(const FlacFrameHeader& header) const {
  return header.variableBlocking ? int64_t(header.number)
                                 : int64_t(header.number) * fixedBlockSize_;
}

int64_t FlacFileReader::NextHeaderSample(const FlacFrameHeader& header) const {
  return header.variableBlocking ? int64_t(header.number) + header.blockSize
                                 : int64_t(header.number + 1) * fixedBlockSize_;
}

int64_t FlacFileReader::MaxSamplesIn(int64_t bytes) const {
  // Bits: sync and codes 32, a one-byte number 8, CRC-8 8; per channel an 8-bit subframe header
  // and one sample; CRC-16 16.
  const int64_t smallestFrameBits =
      32 + 8 + 8 + int64_t(channels_) * (8 + info_.bitsPerSample) + 16;
  const int64_t smallestFrameBytes = (smallestFrameBits + 7) / 8;
  const int64_t largestBlock = fixedBlockSize_ > 0 ? fixedBlockSize_ : info_.maxBlockSize;
  return bytes / smallestFrameBytes * largestBlock;
}

void FlacFileReader::AfterDamage() {
  if (damageOffset_ < 0)
    damageOffset_ = decoder_.FrameOffset();
  const uint32_t lost = decoder_.DamagedBlockSize();
  if (lost == 0)
    return;  // the header is lost too: the next intact frame's number tells the gap
  pendingSilence_ += lost;
  expectedSample_ = NextHeaderSample(decoder_.Header());
}

void FlacFileReader::AfterDecode() {
  const FlacFrameHeader& header = decoder_.Header();
  const bool numbered = header.variableBlocking || fixedBlockSize_ > 0;
  if (damageOffset_ >= 0) {
    const int64_t gap =
        numbered && expectedSample_ >= 0 ? HeaderSample(header) - expectedSample_ : -1;
    if (gap >= 0 && gap <= MaxSamplesIn(decoder_.FrameOffset() - damageOffset_))
      pendingSilence_ += gap;
    else if (position + pendingSilence_ < firstSlip_)
      firstSlip_ = position + pendingSilence_;  // from here positions leave the numbering
    damageOffset_ = -1;
  }
  expectedSample_ = numbered ? NextHeaderSample(header) : -1;
  if (provenTimeline_)
    index_.Record(position + pendingSilence_, decoder_.FrameOffset());
}

bool FlacFileReader::FindByHeaders(int64_t target, FlacSeekAnchor* found) const {
  if (target >= firstSlip_ || fixedBlockSize_ == 0)
    return false;
  // Headers number the frames of the file; reads number what they delivered. They agree up to the
  // last recorded frame unless the file's numbering does not start at 0 or a gap went unfilled.
  const FlacSeekAnchor known = index_.FindAnchor(target);
  FlacFrameHeader header;
  if (!walker_.ReadHeader(known.offset, &header) || HeaderSample(header) != known.position)
    return false;
  // The bracket: the recorded frame, narrowed by the seek points around the target whose frames
  // are where the table says. The points rise by sample number (placeholders last).
  FlacSeekAnchor low = known;
  int64_t high = fileEnd_;
  int64_t highSample = int64_t(info_.totalSamples);
  uint64_t below = 0;
  uint64_t above = seekPointCount_;  // points[below] <= target < points[above]
  while (above - below > 1) {
    const uint64_t middle = below + (above - below) / 2;
    if (seekPoints_[middle].sampleNumber <= uint64_t(target))
      below = middle;
    else
      above = middle;
  }
  for (uint64_t i : {below, above}) {
    if (i >= seekPointCount_)
      continue;
    const FlacSeekPoint& point = seekPoints_[i];
    if (point.sampleNumber == kPlaceholderPoint ||
        point.byteOffset >= uint64_t(fileEnd_ - audioStart))
      continue;
    const int64_t offset = audioStart + int64_t(point.byteOffset);
    if (!walker_.ReadHeader(offset, &header) || HeaderSample(header) != int64_t(point.sampleNumber))
      continue;
    if (int64_t(point.sampleNumber) <= target) {
      if (offset > low.offset && int64_t(point.sampleNumber) >= low.position)
        low = FlacSeekAnchor{int64_t(point.sampleNumber), offset};
    } else if (offset < high && offset > low.offset) {
      high = offset;
      highSample = int64_t(point.sampleNumber);
    }
  }
  // Narrowing: the first frame after a point inside the bracket tells on which side the target's
  // frame starts. The point is guessed from the samples at both ends (the byte rate is about
  // steady), kept at least an eighth of the bracket from either end so that it always shrinks.
  while (high - low.offset > kNarrowedBytes) {
    const int64_t span = high - low.offset;
    int64_t point = low.offset + span / 2;
    if (highSample > target && target >= low.position) {
      point = low.offset + int64_t(double(span) * double(target - low.position) /
                                   double(highSample - low.position));
      point = std::clamp(point, low.offset + span / 8, high - span / 8);
    }
    int64_t offset = 0;
    if (!walker_.FindFrameFrom(point, high, &header, &offset)) {
      high = point;
      continue;
    }
    const int64_t sample = HeaderSample(header);
    if (sample <= target && sample >= low.position) {
      low = FlacSeekAnchor{sample, offset};
    } else {
      high = point;
      highSample = sample;
    }
  }
  // The rest by the headers alone: no frame before the target's is decoded.
  *found = walker_.HopTo(low, target, high);
  return true;
}

void FlacFileReader::Deliver(float* out, int64_t frames) {
  const uint32_t channels = channels_;
  while (frames > 0) {
    // Before the start, damaged frames and gaps: silence, without touching the decoder.
    const bool beforeStart = position < 0;
    const int64_t silence = beforeStart ? -position : pendingSilence_;
    if (silence > 0) {
      const int64_t n = silence < frames ? silence : frames;
      if (out) {
        memset(out, 0, uint64_t(n) * channels * sizeof(float));
        out += n * channels;
      }
      if (!beforeStart)
        pendingSilence_ -= n;
      position += n;
      frames -= n;
      continue;
    }
    const int64_t available = decoder_.HasFrame() ? decoder_.Header().blockSize - consumed : 0;
    if (available <= 0) {
      if (GetLength() <= position)
        break;
      const FlacFrameDecoder::Result result = decoder_.DecodeNextFrame();
      consumed = 0;
      if (result == FlacFrameDecoder::Result::kEnd)
        break;
      if (result == FlacFrameDecoder::Result::kDamaged)
        AfterDamage();
      else
        AfterDecode();
      continue;
    }
    const int64_t n = available < frames ? available : frames;
    if (out) {
      if (channels == 1) {
        memcpy(out, decoder_.Samples(0) + consumed, uint64_t(n) * sizeof(float));
      } else if (channels == 2) {
        const float* left = decoder_.Samples(0) + consumed;
        const float* right = decoder_.Samples(1) + consumed;
        for (int64_t i = 0; i < n; ++i) {
          out[2 * i] = left[i];
          out[2 * i + 1] = right[i];
        }
      } else {
        for (uint32_t c = 0; c < channels; ++c) {
          const float* in = decoder_.Samples(c) + consumed;
          for (int64_t i = 0; i < n; ++i)
            out[i * channels + c] = in[i];
        }
      }
      out += n * channels;
    }
    consumed += n;
    position += n;
    frames -= n;
  }
  if (frames > 0) {
    if (out)
      memset(out, 0, uint64_t(frames) * channels * sizeof(float));
    position += frames;
  }
}

void FlacFileReader::Read(float* out, int64_t frames) {
  if (frames <= 0)
    return;
  if (status_ != kSourceUsable) {
    memset(out, 0, uint64_t(frames) * channels_ * sizeof(float));
    position += frames;
    return;
  }
  Deliver(out, frames);
}

void FlacFileReader::Discard(int64_t frames) {
  while (frames > 0) {
    if (decoder_.HasEnded()) {
      position += frames;  // nothing more decodes: the rest is silence anyway
      return;
    }
    const int64_t n = frames < kMaxDiscardFrames ? frames : kMaxDiscardFrames;
    Deliver(nullptr, n);
    frames -= n;
  }
}

void FlacFileReader::Seek(int64_t frame) {
  if (status_ != kSourceUsable || frame <= 0 || frame >= GetLength()) {
    // Nothing to decode before the target: reads start at the first frame, or give silence.
    RestartAt(audioStart, frame, true);
    return;
  }
  FlacSeekAnchor anchor = index_.FindAnchor(frame);
  if (frame - anchor.position >= kHeaderSeekFrames && FindByHeaders(frame, &anchor)) {
    RestartAt(anchor.offset, anchor.position, false);
  } else {
    anchor = walker_.WalkTo(anchor, frame, &index_);
    RestartAt(anchor.offset, anchor.position, true);
  }
  Discard(frame - anchor.position);
}

namespace {

// The offset of the "fLaC" marker in `fd`, after any number of ID3v2 tags (a 10-byte header whose
// last four bytes give the body size in 7-bit digits, taken as stored); -1 when there is none.
int64_t FindFlacMarker(int fd) {
  int64_t offset = 0;
  uint8_t magic[4];
  if (ReadAt(fd, offset, magic, sizeof magic) != sizeof magic)
    return -1;
  while (memcmp(magic, "ID3", 3) == 0) {
    uint8_t h[kId3HeaderBytes];
    if (ReadAt(fd, offset, h, sizeof h) != sizeof h)
      return -1;
    offset += kId3HeaderBytes + int64_t(h[9]) + (int64_t(h[8]) << 7) + (int64_t(h[7]) << 14) +
              (int64_t(h[6]) << 21);
    if (ReadAt(fd, offset, magic, sizeof magic) != sizeof magic)
      return -1;
  }
  return memcmp(magic, "fLaC", 4) == 0 ? offset : -1;
}

}  // namespace

bool IsMarkedAsFlac(const char* path) {
  const int fd = OpenForReading(path);
  if (fd < 0)
    return false;
  const bool marked = FindFlacMarker(fd) >= 0;
  close(fd);
  return marked;
}

LSoundSource OpenFlacFile(const char* path) {
  const int fd = OpenForReading(path);
  if (fd < 0)
    return LSoundSource(kSourceCannotOpen);
  int64_t offset = FindFlacMarker(fd);
  if (offset < 0)
    return Fail(fd, kSourceBadFormat);
  offset += 4;

  uint8_t headerBytes[kBlockHeaderBytes];
  uint8_t body[FlacStreamInfo::kBytes];
  if (ReadAt(fd, offset, headerBytes, sizeof headerBytes) != sizeof headerBytes)
    return Fail(fd, kSourceBadFormat);
  const uint32_t firstHeader = LoadBE32(headerBytes);
  if (BlockType(firstHeader) != kTypeStreamInfo || BlockLength(firstHeader) < sizeof body ||
      ReadAt(fd, offset + kBlockHeaderBytes, body, sizeof body) != sizeof body)
    return Fail(fd, kSourceBadFormat);
  FlacStreamInfo info;
  info.Parse(body);
  if (info.sampleRate == 0)
    return Fail(fd, kSourceBadFormat);
  const int64_t next = offset + kBlockHeaderBytes + BlockLength(firstHeader);
  return MakeSource<FlacFileReader>(fd, firstHeader, info, next);
}
