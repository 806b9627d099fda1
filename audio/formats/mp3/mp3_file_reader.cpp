#include "audio/formats/mp3/mp3_file_reader.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <new>

#include "audio/formats/format_bytes.h"
#include "audio/formats/mp3/mp3_id3_tags.h"
#include "core/memory/memory.h"

namespace {

constexpr float kSampleToFloat = 1.9073486e-6f;  // 2^-19
constexpr int kTagBytes = 4;
constexpr int kCrcBytes = 2;
constexpr int kHeaderBytes = 4;
constexpr int kVbriSkipBytes = 10;
// A "Xing" or "Info" header's flags say which of its optional fields follow them; the "LAME" tag
// comes right after the last one present.
constexpr uint32_t kXingFramesFlag = 1;
constexpr uint32_t kXingBytesFlag = 2;
constexpr uint32_t kXingTocFlag = 4;
constexpr uint32_t kXingQualityFlag = 8;
constexpr int64_t kXingFieldBytes = 4;
constexpr int64_t kXingTocBytes = 100;
// A stream of up to this many bytes without a frame count from its header has its frames counted
// at open (a walk over its headers); a longer one has its length estimated.
constexpr int64_t kCountedStreamBytes = 8 << 20;
// A "Xing" frame count is believed when it implies between 8 and 360 kbit/s over the file.
constexpr int64_t kMaxBytesPerSecond = 45000;
constexpr int64_t kMinBytesPerSecond = 1000;
// The bit rate must stay the same up to this many walked frames to count as constant.
constexpr int kConstantBitRateFrames = 4;
// Length estimates are revised this many times over the stream.
constexpr int64_t kEstimateRevisions = 50;
// Frames walked at open to settle the estimates before the first decode.
constexpr int64_t kOpenProbeFrames = 22;
constexpr int kMaxSideInfoBytes = 32;

}  // namespace

Mp3FileReader::Mp3FileReader(int fd, bool scanAll, bool gapless)
    : LSoundSourceBase(kDefaultSourceRateHz, kDefaultSourceChannels, kDefaultMaxAmplitude),
      gapless_(gapless),
      fd_(fd) {
  Open(scanAll);
}

Mp3FileReader::~Mp3FileReader() {
  if (fd_ >= 0)
    close(fd_);
}

void Mp3FileReader::Open(bool scanAll) {
  if (fd_ < 0) {
    status_ = kSourceCannotOpen;
    return;
  }
  dataStart_ = CurrentOffset(fd_);
  fileSize_ = FileSizeOf(fd_);
  if (dataStart_ < 0 || fileSize_ < 0) {
    status_ = kSourceCannotOpen;
    return;
  }
  dataEnd_ = fileSize_;
  uint8_t tail[3];
  if (fileSize_ - dataStart_ >= kId3v1TagBytes &&
      ::ReadAt(fd_, fileSize_ - kId3v1TagBytes, tail, sizeof tail) == sizeof tail &&
      IsId3v1Tag(tail))
    dataEnd_ -= kId3v1TagBytes;

  scanner_.Attach(fd_, dataEnd_, dataStart_);
  int64_t firstOffset = 0;
  if (!scanner_.FindHeader(&first_, &firstOffset) ||
      first_.versionIndex == Mp3FrameHeader::kVersionReserved) {
    status_ = kSourceBadFormat;
    return;
  }
  rate_ = first_.SampleRate();
  channels_ = uint8_t(first_.Channels());
  stereo_ = channels_ == 2;
  spf_ = first_.SamplesPerFrame();
  encoder_.bitRateKbps = first_.bitRate / 1000;

  // The side information of the first frame, then what follows it: a VBR header or audio.
  uint8_t side[kMaxSideInfoBytes];
  const int sideBytes = first_.SideInfoBytes() - (first_.protectedByCrc ? kCrcBytes : 0);
  const int64_t sideRead = scanner_.Read(side, sideBytes);
  bool sideNonZero = false;
  for (int64_t i = 0; i < sideRead; ++i)
    sideNonZero = sideNonZero || side[i] != 0;
  uint8_t tag[kTagBytes];
  const bool haveTag = scanner_.Read(tag, kTagBytes) == kTagBytes;
  const int64_t nextFrame = firstOffset + first_.FrameBytes();
  bool haveCount = false;
  int64_t infoCount = -1;  // the frame count of an "Info" header; -1 for none
  if (haveTag && memcmp(tag, "VBRI", kTagBytes) == 0) {
    uint8_t vbri[kVbriSkipBytes + 4];
    if (scanner_.Read(vbri, sizeof vbri) == sizeof vbri) {
      totalFrames_ = LoadBE32(vbri + kVbriSkipBytes);
      haveCount = true;
    }
  } else if (haveTag &&
             (memcmp(tag, "Xing", kTagBytes) == 0 || memcmp(tag, "Info", kTagBytes) == 0)) {
    // "Info" is the same header written for a constant bit rate; its frame count is not used
    // for the length, only to confirm the one the stream's size gives.
    const bool xing = tag[0] == 'X';
    uint8_t fields[2 * kXingFieldBytes];
    if (scanner_.Read(fields, sizeof fields) == sizeof fields) {
      const uint32_t flags = LoadBE32(fields);
      const int64_t afterFlags = scanner_.Tell() - kXingFieldBytes;
      if (!xing && (flags & kXingFramesFlag))
        infoCount = LoadBE32(fields + kXingFieldBytes);
      if (xing && (flags & kXingFramesFlag)) {
        const int64_t count = LoadBE32(fields + kXingFieldBytes);
        const int64_t remaining = dataEnd_ - (afterFlags + kXingFieldBytes);
        const int64_t lowest = remaining / kMaxBytesPerSecond * rate_ / spf_;
        const int64_t highest = rate_ * (remaining / kMinBytesPerSecond) / spf_;
        if (count >= lowest && count <= highest) {
          totalFrames_ = count;
          haveCount = true;
        }
      }
      const int64_t fieldBytes = ((flags & kXingFramesFlag) ? kXingFieldBytes : 0) +
                                 ((flags & kXingBytesFlag) ? kXingFieldBytes : 0) +
                                 ((flags & kXingTocFlag) ? kXingTocBytes : 0) +
                                 ((flags & kXingQualityFlag) ? kXingFieldBytes : 0);
      ParseLameTagAt(afterFlags + fieldBytes);
    }
  }

  const int slotFactor = first_.SlotFactor();
  if (haveCount) {
    indexed_ = countFromHeader_ = true;
    audioStart_ = nextFrame;
    if (totalFrames_ > 0)
      bytesPerFrame_ = double(dataEnd_ - audioStart_) / double(totalFrames_);
  } else {
    // A first frame whose side information is all zero carries no audio (an empty VBR header).
    audioStart_ = sideNonZero ? firstOffset : nextFrame;
    scanner_.Seek(nextFrame);
    int64_t sum = 0;
    int count = 0;
    int lastBitRate = first_.bitRate;
    for (int i = 0; i < kMeasuredFrames; ++i) {
      Mp3FrameHeader header;
      int64_t offset = 0;
      if (!FindNextFrame(&header, &offset))
        break;
      sum += header.bitRate;
      if (count >= kConstantBitRateFrames && header.bitRate != lastBitRate)
        indexed_ = true;
      if (header.padding)
        paddingSeen_ = true;
      lastBitRate = header.bitRate;
      ++count;
      scanner_.Seek(offset + header.FrameBytes());
    }
    if (count == 0) {
      status_ = kSourceBadFormat;
      return;
    }
    if (indexed_) {
      bytesPerFrame_ = double(slotFactor) * (double(sum) / count) / rate_;
      totalFrames_ = int64_t(double(dataEnd_ - audioStart_) / bytesPerFrame_);
    } else {
      bytesPerFrame_ = double(slotFactor) * lastBitRate / rate_;
      if (!paddingSeen_)
        bytesPerFrame_ = std::floor(bytesPerFrame_);
      totalFrames_ = std::llround(double(dataEnd_ - audioStart_) / bytesPerFrame_);
    }
  }
  if (totalFrames_ < 0)
    totalFrames_ = 0;

  nextEstimate_ = totalFrames_ / kEstimateRevisions;
  // Every stream keeps the seek index, also at a constant bit rate: an estimated byte offset lands
  // in the wrong frame as soon as frame sizes drift from the average (joined files, a change of bit
  // rate after the measured frames), and the seek would land on the wrong samples.
  index_.Allocate(countFromHeader_ ? totalFrames_ : 2 * totalFrames_);
  decoder_.Open({first_.versionIndex, first_.sampleRateIndex, channels_});
  // An estimate from the first frames' bit rates can be far off (a quiet start of a VBR stream);
  // counting the frames of a short stream costs one read of it.
  const bool countFrames = !countFromHeader_ && dataEnd_ - audioStart_ <= kCountedStreamBytes;
  // A constant bit rate whose size gives the frame count its "Info" header states is known.
  const bool sizeConfirmed = !indexed_ && infoCount == totalFrames_;
  lengthEstimated_ = !countFromHeader_ && !sizeConfirmed;
  if ((scanAll && indexed_) || countFrames) {
    scanner_.Seek(audioStart_);
    scanFrame_ = 0;
    while (WalkFrame()) {
    }
    if (lengthEstimated_) {
      totalFrames_ = scanFrame_;
      lengthEstimated_ = false;
    }
  }
  // Walking the first frames settles the estimates (IndexFrame) without decoding them; a stream
  // that ends before them is cut there.
  scanner_.Seek(audioStart_);
  scanFrame_ = 0;
  while (scanFrame_ <= kOpenProbeFrames && scanFrame_ < totalFrames_) {
    if (!WalkFrame()) {
      totalFrames_ = scanFrame_;
      break;
    }
  }
  scanner_.Seek(audioStart_);
  scanFrame_ = 0;
  Seek(0);
}

void Mp3FileReader::ParseLameTagAt(int64_t offset) {
  uint8_t bytes[kMp3LameTagBytes];
  if (scanner_.ReadAt(offset - 1, bytes, kMp3LameTagBytes) != kMp3LameTagBytes)
    return;
  if (ParseMp3LameTag(bytes, &encoder_))
    lameTagOffset_ = offset;
}

bool Mp3FileReader::FindNextFrame(Mp3FrameHeader* header, int64_t* headerOffset) {
  for (int tries = 0; tries < kMaxHeaderTries; ++tries) {
    if (!scanner_.FindHeader(header, headerOffset))
      return false;
    if (header->SameKind(first_))
      return true;
    // A header of another kind is taken for stray data: search on just after it.
    scanner_.Seek(*headerOffset + 1);
  }
  return false;
}

bool Mp3FileReader::WalkFrame() {
  Mp3FrameHeader header;
  int64_t offset = 0;
  if (!FindNextFrame(&header, &offset))
    return false;
  const int64_t next = offset + header.FrameBytes();
  IndexFrame(scanFrame_, offset, next);
  ++scanFrame_;
  scanner_.Seek(next);
  return true;
}

void Mp3FileReader::IndexFrame(int64_t fileFrame, int64_t offset, int64_t nextOffset) {
  if (!index_.Add(fileFrame, offset))
    return;
  // Only a variable-bit-rate estimate is refined.
  if (!indexed_ || !lengthEstimated_ || fileFrame < nextEstimate_)
    return;
  const double bytesPerFrame = double(nextOffset - audioStart_) / double(fileFrame + 1);
  if (!(bytesPerFrame > 0))
    return;
  int64_t remaining = int64_t(double(dataEnd_ - nextOffset) / bytesPerFrame);
  if (remaining < 1 && dataEnd_ > nextOffset)
    remaining = 1;
  if (remaining < 0)
    remaining = 0;
  bytesPerFrame_ = bytesPerFrame;
  totalFrames_ = fileFrame + remaining + 1;
  nextEstimate_ = fileFrame + remaining / kEstimateRevisions;
}

bool Mp3FileReader::ReadFrameData() {
  passedFrames_ = 0;
  uint8_t side[kMaxSideInfoBytes + MpegLayer3BitStream::kPaddingBytes];
  uint8_t main[MpegLayer3Decoder::kMaxMainDataBytes];
  for (;;) {
    Mp3FrameHeader header;
    int64_t offset = 0;
    if (!FindNextFrame(&header, &offset))
      return false;
    const int64_t next = offset + header.FrameBytes();
    IndexFrame(scanFrame_, offset, next);
    ++scanFrame_;
    const int sideBytes = header.SideInfoBytes();
    memset(side, 0, sizeof side);
    scanner_.Read(side, sideBytes);
    const int mainBytes =
        header.FrameBytes() - kHeaderBytes - sideBytes - (header.protectedByCrc ? kCrcBytes : 0);
    bool loaded = false;
    if (mainBytes >= 0 && mainBytes <= MpegLayer3Decoder::kMaxMainDataBytes) {
      // A frame cut off by the end of the file is completed with zeros.
      const int64_t got = scanner_.Read(main, mainBytes);
      memset(main + got, 0, size_t(mainBytes - got));
      loaded = decoder_.LoadFrame(side, main, mainBytes, header.mode, header.modeExtension);
    }
    scanner_.Seek(next);
    if (loaded)
      return true;
    ++passedFrames_;
  }
}

void Mp3FileReader::DecodeFrameBody(int32_t* out) {
  decoder_.DecodeFrameBody(out);
}

bool Mp3FileReader::DecodeNextFrame(int32_t* out, int64_t* frame) {
  if (!ReadFrameData())
    return false;
  DecodeFrameBody(out);
  if (nextDecodedFrame_ == 0) {
    // Frames that cannot be decoded at the very start are not part of the stream.
    droppedFrames_ = passedFrames_;
    *frame = 0;
  } else {
    // Later ones keep their place on the timeline and read as silence.
    *frame = nextDecodedFrame_ + passedFrames_;
  }
  nextDecodedFrame_ = *frame + 1;
  return true;
}

void Mp3FileReader::SetSamplePosition(int64_t t) {
  frameIndex_ = t / spf_;
  frameOffset_ = t % spf_;
}

int64_t Mp3FileReader::GetPosition() {
  return frameIndex_ * spf_ + frameOffset_ - kDecoderDelay - (gapless_ ? encoder_.encoderDelay : 0);
}

int64_t Mp3FileReader::GetLength() {
  const int64_t length =
      EndFrame() * spf_ - (gapless_ ? encoder_.encoderDelay + encoder_.encoderPadding : 0);
  return length > 0 ? length : 0;
}

int32_t Mp3FileReader::Query(int32_t code, void* io) {
  if (code != kQueryLengthEstimated || !io)
    return 0;
  *static_cast<bool*>(io) = lengthEstimated_;
  return 1;
}

void Mp3FileReader::Read(float* out, int64_t frames) {
  if (frames <= 0)
    return;
  if (!scratch_ && status_ == kSourceUsable) {
    const uint64_t count = uint64_t(channels_) * kScratchFrames;
    if (IsAllocationAllowed(count * sizeof(int32_t)))
      scratch_.reset(new (std::nothrow) int32_t[count]);
    if (!scratch_)
      status_ = kSourceNoBuffer;
  }
  if (status_ != kSourceUsable) {
    memset(out, 0, size_t(frames) * channels_ * sizeof(float));
    SetSamplePosition(frameIndex_ * spf_ + frameOffset_ + frames);
    return;
  }
  while (frames > 0) {
    const int64_t n = frames < kScratchFrames ? frames : kScratchFrames;
    ReadScratch(out, n);
    out += n * channels_;
    frames -= n;
  }
}

void Mp3FileReader::ReadScratch(float* out, int64_t frames) {
  const int64_t channels = channels_;
  const size_t frameInts = size_t(spf_ * channels);
  int64_t done = 0;
  while (done < frames) {
    const int64_t t = frameIndex_ * spf_ + frameOffset_;
    if (t < 0) {
      // Before the first sample of a seek to a negative position: silence.
      const int64_t n = -t < frames - done ? -t : frames - done;
      memset(scratch_.get() + done * channels, 0, size_t(n * channels) * sizeof(int32_t));
      done += n;
      SetSamplePosition(t + n);
      continue;
    }
    if (frameIndex_ >= EndFrame())
      break;
    if (bufferedFrame_ != frameIndex_ && nextDecodedFrame_ <= frameIndex_) {
      // Decode straight into the output when a whole frame is wanted.
      const bool direct =
          frameOffset_ == 0 && frames - done >= spf_ && nextDecodedFrame_ == frameIndex_;
      int32_t* target = direct ? scratch_.get() + done * channels : frameBuffer_;
      int64_t frame = 0;
      if (!DecodeNextFrame(target, &frame)) {
        // The stream ends here, whatever its length seemed to be.
        totalFrames_ = droppedFrames_ + nextDecodedFrame_;
        break;
      }
      if (direct && frame == frameIndex_) {
        done += spf_;
        ++frameIndex_;
        continue;
      }
      if (direct)
        memcpy(frameBuffer_, target, frameInts * sizeof(int32_t));
      bufferedFrame_ = frame;
      continue;
    }
    const int64_t n = spf_ - frameOffset_ < frames - done ? spf_ - frameOffset_ : frames - done;
    int32_t* to = scratch_.get() + done * channels;
    if (bufferedFrame_ == frameIndex_)
      memcpy(to, frameBuffer_ + frameOffset_ * channels, size_t(n * channels) * sizeof(int32_t));
    else
      memset(to, 0, size_t(n * channels) * sizeof(int32_t));  // a frame that was passed over
    done += n;
    frameOffset_ += n;
    if (frameOffset_ == spf_) {
      ++frameIndex_;
      frameOffset_ = 0;
    }
  }
  if (done < frames) {
    memset(scratch_.get() + done * channels, 0,
           size_t((frames - done) * channels) * sizeof(int32_t));
    SetSamplePosition(frameIndex_ * spf_ + frameOffset_ + (frames - done));
  }
  const int64_t count = frames * channels;
  for (int64_t i = 0; i < count; ++i)
    out[i] = float(scratch_[i]) * kSampleToFloat;
}

void Mp3FileReader::Seek(int64_t frame) {
  if (GetPosition() == frame)
    return;
  const int64_t t = frame + kDecoderDelay + (gapless_ ? encoder_.encoderDelay : 0);
  if (status_ != kSourceUsable || totalFrames_ < 1) {
    // Nothing to decode: only the position moves, so that it reports the target like any seek.
    SetSamplePosition(t);
    return;
  }
  // A failed walk or decode cuts the length; the second try then lands past the end.
  if (!SeekTo(t) && !SeekTo(t)) {
    SetSamplePosition(t);
    nextDecodedFrame_ = frameIndex_ + 1;
  }
}

bool Mp3FileReader::SeekTo(int64_t t) {
  decoder_.Reset();
  bufferedFrame_ = -1;
  if (t >= EndFrame() * spf_) {
    SetSamplePosition(t);
    nextDecodedFrame_ = frameIndex_;
    return true;
  }
  if (t < 1) {
    SetSamplePosition(t);
    scanner_.Seek(audioStart_);
    scanFrame_ = 0;
    nextDecodedFrame_ = 0;
    return true;
  }
  const int64_t targetFrame = t / spf_;
  const int64_t start = targetFrame > kPrerollFrames ? targetFrame - kPrerollFrames : 0;
  if (start == 0) {
    scanner_.Seek(audioStart_);
    scanFrame_ = 0;
    nextDecodedFrame_ = 0;
  } else {
    const int64_t fileStart = start + droppedFrames_;
    Mp3SeekIndex::Entry entry;
    if (index_.Find(fileStart, &entry)) {
      scanner_.Seek(int64_t(entry.offset));
      scanFrame_ = int64_t(entry.frame);
    } else {
      scanner_.Seek(audioStart_);
      scanFrame_ = 0;
    }
    while (scanFrame_ < fileStart) {
      if (!WalkFrame()) {
        totalFrames_ = scanFrame_;
        return false;
      }
    }
    nextDecodedFrame_ = start;
  }
  while (nextDecodedFrame_ <= targetFrame) {
    int64_t frame = 0;
    if (!DecodeNextFrame(frameBuffer_, &frame)) {
      totalFrames_ = droppedFrames_ + nextDecodedFrame_;
      return false;
    }
    bufferedFrame_ = frame;
  }
  SetSamplePosition(t);
  return true;
}

LSoundSource CreateMp3Source(int fd, bool scanAll, bool gapless) {
  LSoundSource source = MakeSource<Mp3FileReader>(fd, scanAll, gapless);
  if (source.GetStatus() != kSourceUsable)
    return LSoundSource(source.GetStatus());
  return source;
}

LSoundSource OpenMp3File(const char* path, bool scanAll) {
  const int fd = OpenForReading(path);
  if (fd < 0)
    return LSoundSource(kSourceCannotOpen);
  return CreateMp3Source(fd, scanAll, true);
}
