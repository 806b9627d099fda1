#include "audio/formats/pcm_sample_stream.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include "audio/formats/format_bytes.h"
#include "core/files/file_writers.h"
#include "core/memory/memory.h"

namespace {

constexpr uint32_t kPcmChunkHeaderBytes = 8;
constexpr char kDataChunkId[4] = {'d', 'a', 't', 'a'};
// Chunk lengths at or above this are the placeholder of a file that is still being written.
constexpr uint32_t kGrowingChunkLength = 0xFFFFFF01u;
// Byte offsets in the stream are signed 64-bit; frames beyond them hold no data.
constexpr int64_t kMaxStreamOffset = INT64_MAX;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ZeroFrames(float* out, int64_t frames, uint32_t channels) {
  memset(out, 0, size_t(frames) * channels * sizeof(float));
}

}  // namespace

LPcmSampleStream::LPcmSampleStream(PcmStreamKind kind,
                                   int fd,
                                   PcmFormat format,
                                   int32_t rateHz,
                                   uint8_t channels,
                                   uint64_t dataBytes)
    : LSoundSourceBase(rateHz, channels, PcmMaxAmplitude(format)),
      kind_(kind),
      fd_(fd),
      format_(format),
      frameSize_(uint32_t(channels_) * PcmBytesPerSample(format)) {
  if (fd_ < 0) {
    status_ = kSourceCannotOpen;
    return;
  }
  dataStart_ = CurrentOffset(fd_);
  if (dataStart_ < 0) {
    status_ = kSourceCannotOpen;
    return;
  }
  buffer_.data = NewArrayNoThrow(uint64_t(kBufferFrames) * frameSize_);
  if (!buffer_.data) {
    status_ = kSourceNoBuffer;
    return;
  }
  bool unknown = dataBytes >= kUnknownDataBytes;
  if (!segments_.Add(Segment{dataStart_, unknown ? -1 : dataStart_ + int64_t(dataBytes)})) {
    status_ = kSourceNoBuffer;
    return;
  }
  length_ = unknown ? -1 : int64_t(dataBytes / frameSize_);
  if (kind_ == PcmStreamKind::kWavData && !unknown)
    CollectWavSegments(dataBytes);
}

LPcmSampleStream::~LPcmSampleStream() {
  if (fd_ >= 0)
    close(fd_);
}

void LPcmSampleStream::CollectWavSegments(uint64_t dataBytes) {
  int64_t next = dataStart_ + int64_t(dataBytes);
  uint8_t header[kPcmChunkHeaderBytes];
  while (ReadAt(fd_, next, header, kPcmChunkHeaderBytes) == kPcmChunkHeaderBytes &&
         memcmp(header, kDataChunkId, 4) == 0) {
    uint32_t chunkLength = LoadLE32(header + 4);
    int64_t start = next + kPcmChunkHeaderBytes;
    if (chunkLength == 0) {
      // A chunk whose length is not filled in yet: the file is still being written into it.
      if (!segments_.Add(Segment{start, -1}))
        status_ = kSourceNoBuffer;
      length_ = -1;
      return;
    }
    if (!segments_.Add(Segment{start, start + int64_t(chunkLength)})) {
      status_ = kSourceNoBuffer;
      return;
    }
    length_ += int64_t(chunkLength / frameSize_);
    next = start + int64_t(chunkLength);
  }
}

uint64_t LPcmSampleStream::GatherBytes(int64_t streamOffset, uint64_t count) {
  uint64_t done = 0;
  for (uint64_t i = 0; i < segments_.count && done < count; ++i) {
    const Segment& segment = segments_[i];
    int64_t size = segment.end < 0 ? -1 : segment.end - segment.start;
    if (size >= 0 && streamOffset >= size) {
      streamOffset -= size;
      continue;
    }
    uint64_t want = count - done;
    if (size >= 0 && uint64_t(size - streamOffset) < want)
      want = uint64_t(size - streamOffset);
    uint64_t got = ReadAt(fd_, segment.start + streamOffset, buffer_.data + done, want);
    done += got;
    if (got < want)
      break;  // the end of the file
    streamOffset = 0;
  }
  return done;
}

void LPcmSampleStream::Read(float* out, int64_t frames) {
  const uint32_t channels = channels_;
  if (status_ != kSourceUsable) {
    if (frames > 0)
      ZeroFrames(out, frames, channels);
    return;
  }
  while (frames > 0) {
    if (position_ < 0) {
      int64_t n = -position_ < frames ? -position_ : frames;
      ZeroFrames(out, n, channels);
      position_ += n;
      out += n * channels;
      frames -= n;
      continue;
    }
    bool known = length_ >= 0;
    if ((known && position_ >= length_) || position_ > kMaxStreamOffset / frameSize_)
      break;
    int64_t n = frames < kBufferFrames ? frames : kBufferFrames;
    if (known && length_ - position_ < n)
      n = length_ - position_;
    uint64_t bytes = GatherBytes(position_ * frameSize_, uint64_t(n) * frameSize_);
    int64_t got = int64_t(bytes / frameSize_);
    ConvertPcmToFloat(format_, buffer_.data, out, uint64_t(got) * channels);
    position_ += got;
    out += got * channels;
    frames -= got;
    if (got < n)
      break;  // no more data in the file: the rest is silence
  }
  if (frames > 0) {
    ZeroFrames(out, frames, channels);
    position_ += frames;
  }
}

int64_t LPcmSampleStream::FramesInFile() {
  const int64_t fileSize = FileSizeOf(fd_);
  int64_t bytes = 0;
  for (uint64_t i = 0; i < segments_.count; ++i) {
    const Segment& segment = segments_[i];
    const int64_t end = segment.end < 0 || segment.end > fileSize ? fileSize : segment.end;
    if (end > segment.start)
      bytes += end - segment.start;
  }
  return bytes / frameSize_;
}

int64_t LPcmSampleStream::GetLength() {
  if (status_ != kSourceUsable)
    return 0;
  if (complete_)
    return length_;
  if (length_ < 0 && kind_ == PcmStreamKind::kWavData && segments_.count == 1) {
    // The writer fills in the chunk length when it finishes; from then on the length is fixed.
    uint8_t field[4];
    if (dataStart_ >= 4 && ReadAt(fd_, dataStart_ - 4, field, 4) == 4) {
      uint32_t chunkLength = LoadLE32(field);
      if (chunkLength < kGrowingChunkLength) {
        length_ = int64_t(chunkLength / frameSize_);
        segments_[0].end = dataStart_ + int64_t(chunkLength);
      }
    }
  }
  // A header may claim more than the file holds (a cut-off copy, a wrong length field): the length
  // is what is there, and it grows with the file up to the claim.
  const int64_t present = FramesInFile();
  // Once the file held all the frames of a fixed length, the length stays without looking at the
  // file again (the player asks many times a second); a file cut short afterwards reads as zeros
  // past its end.
  complete_ = length_ >= 0 && length_ <= present;
  return complete_ ? length_ : present;
}

bool LPcmSampleStream::StillWritten() {
  const int64_t now = SteadyMs();
  const int64_t size = FileSizeOf(fd_);
  if (size != seenSize_) {
    seenSize_ = size;
    writtenMs_ = now;
  }
  if (askedMs_ < 0 || now - askedMs_ >= kAskWritersEveryMs) {
    askedMs_ = now;
    // The lease only: a scan of /proc could stall the playing thread (its answer, where the
    // lease cannot be had, is unknown, and the size alone tells).
    if (WritersOf(fd_, WritersScan::kLeaseOnly) == FileWriters::kSome)
      writtenMs_ = now;
  }
  return now - writtenMs_ < kQuietMs;
}

bool LPcmSampleStream::IsGrowing() {
  if (kind_ != PcmStreamKind::kWavData || status_ != kSourceUsable || length_ >= 0 || ended_)
    return false;
  ended_ = !StillWritten();
  return !ended_;
}

LSoundSource CreatePcmSampleStream(int fd,
                                   PcmFormat format,
                                   int32_t rateHz,
                                   uint8_t channels,
                                   uint64_t dataBytes) {
  return LSoundSource::Adopt(
      new LPcmSampleStream(PcmStreamKind::kFixedLength, fd, format, rateHz, channels, dataBytes));
}

LSoundSource CreateWavDataStream(int fd,
                                 PcmFormat format,
                                 int32_t rateHz,
                                 uint8_t channels,
                                 uint64_t dataBytes) {
  return LSoundSource::Adopt(
      new LPcmSampleStream(PcmStreamKind::kWavData, fd, format, rateHz, channels, dataBytes));
}
