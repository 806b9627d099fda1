/*
 * Turns a list of stored and silent blocks into one continuous run of float samples. Read walks
 * the list with a cursor of entry, pass and sample, has DecodeSamples fill each stretch and then
 * moves the cursor on. Seek sets the same cursor from a frame number. PCM data is fetched by
 * position, while ADPCM pulls its bytes in order through NextByte and carries state that
 * EnterEntry resets for each pass. Both paths share one buffer.
 */
#include "audio/formats/voc_source.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/formats/format_bytes.h"
#include "audio/formats/pcm_format.h"

namespace {

// The Creative codecs' 8-bit values and the 16-bit ADPCM's values become floats on the scales of
// unsigned 8-bit and signed 16-bit PCM.
constexpr float kVocScale8 = 127.0f;
// Byte 128 becomes 0.0, 255 becomes 1.0 and 0 becomes -128/127, just below -1.
constexpr int32_t kOffset8 = 128;
constexpr float kVocScale16 = 32767.0f;
constexpr int64_t kPcmChunkSamples = 2048;

}  // namespace

// The 8-bit ADPCM counts include the reference byte as a sample: 3 bytes of kVocCodecAdpcm4 give 1
// + 2 x 2 = 5. No bytes would give -1, which the return raises to 0.
int64_t VocSamplesForBytes(int32_t codec, int64_t bytes) {
  int64_t samples;
  switch (codec) {
    case kVocCodecAdpcm4:
      samples = 2 * bytes - 1;  // the reference byte, then two codes a byte
      break;
    case kVocCodecAdpcm26:
      samples = 3 * bytes - 2;  // three codes a byte
      break;
    case kVocCodecAdpcm2:
      samples = 4 * bytes - 3;
      break;
    case kVocCodecSigned16:
      samples = bytes / 2;
      break;
    case kVocCodecAdpcm16:
      // Start words count as if they held codes: 4 mono bytes make 8 samples, though only 4 codes
      // follow the start word. DecodeAdpcm fills the rest with zeros.
      samples = 2 * bytes;
      break;
    default:
      samples = bytes;
      break;
  }
  return samples > 0 ? samples : 0;
}

LVocSource::LVocSource(int fd,
                       LVector<VocEntry>&& entries,
                       int32_t codec,
                       int32_t rateHz,
                       uint8_t channels,
                       float maxAmplitude)
    : LSoundSourceBase(rateHz, channels, maxAmplitude),
      fd_(fd),
      entries_(std::move(entries)),
      codec_(codec) {
  // The repeat count is extra plays, so 4 samples with repeat 2 add 12. The sum covers all
  // channels: 18 samples in stereo are 9 frames.
  int64_t samples = 0;
  for (const VocEntry& entry : entries_)
    samples += entry.samples * (entry.repeat + 1);
  length_ = samples / channels_;
  // On failure the status keeps Read from decoding, and it hands out zeros.
  if (!buffer_.Allocate(kBufferBytes)) {
    status_ = kSourceNoBuffer;
    return;
  }
  EnterEntry(0, 0);
}

LVocSource::~LVocSource() {
  if (fd_ >= 0)
    close(fd_);
}

bool LVocSource::IsAdpcm() const {
  return codec_ == kVocCodecAdpcm4 || codec_ == kVocCodecAdpcm26 || codec_ == kVocCodecAdpcm2 ||
         codec_ == kVocCodecAdpcm16;
}

// An `entry` equal to the number of entries means the end, where Read finds nothing to decode.
void LVocSource::EnterEntry(uint64_t entry, int64_t pass) {
  entry_ = entry;
  pass_ = pass;
  place_ = 0;
  nextByte_ = 0;
  started_ = false;
  codesLeft_ = 0;
  // Buffered offsets count from the start of an entry, so bytes kept from another entry would pass
  // for this one's.
  bufferStart_ = -1;
}

void LVocSource::FinishEntry() {
  if (pass_ < entries_[entry_].repeat)
    EnterEntry(entry_, pass_ + 1);
  else
    EnterEntry(entry_ + 1, 0);
}

void LVocSource::Read(float* out, int64_t frames) {
  if (frames <= 0)
    return;
  // After a seek to a negative frame the cursor stands at sample 0, so the frames before 0 are
  // filled here. At position -3, a request for 10 frames gets 3 of zeros and 7 from the blocks.
  int64_t zeros = 0;
  if (position_ < 0)
    zeros = std::min(frames, -position_);
  memset(out, 0, size_t(zeros * channels_) * sizeof(float));
  int64_t need = (frames - zeros) * channels_;
  float* at = out + zeros * channels_;
  while (need > 0 && status_ == kSourceUsable && entry_ < entries_.count) {
    const VocEntry& entry = entries_[entry_];
    // An entry without samples gives n = 0 and goes straight to FinishEntry. The decoders read
    // from place_, so it moves only after they return.
    const int64_t n = std::min(need, entry.samples - place_);
    if (n > 0) {
      DecodeSamples(at, n);
      at += n;
      need -= n;
      place_ += n;
    }
    if (place_ >= entry.samples)
      FinishEntry();
  }
  if (need > 0)
    memset(at, 0, size_t(need) * sizeof(float));
  position_ += frames;
}

void LVocSource::Seek(int64_t frame) {
  position_ = frame;
  int64_t target = std::max<int64_t>(frame, 0) * channels_;
  for (uint64_t i = 0; i < entries_.count; ++i) {
    const VocEntry& entry = entries_[i];
    const int64_t span = entry.samples * (entry.repeat + 1);
    // An entry without samples has span 0 and is never chosen, which keeps the divisions below
    // from dividing by zero. With 4 samples and repeat 2, target 6 lands in pass 1 at place 2.
    if (target < span) {
      EnterEntry(i, target / entry.samples);
      const int64_t place = target % entry.samples;
      if (IsAdpcm() && !entry.silence) {
        // The decoder state at the place comes from the block's start.
        for (int64_t done = 0; done < place;) {
          const int64_t n = std::min<int64_t>(place - done, kPcmChunkSamples);
          DecodeSamples(nullptr, n);
          // DecodeAdpcm picks the channel from place_, so it has to advance with each chunk.
          place_ += n;
          done += n;
        }
      }
      place_ = place;
      return;
    }
    target -= span;
  }
  EnterEntry(entries_.count, 0);
}

void LVocSource::DecodeSamples(float* out, int64_t count) {
  const VocEntry& entry = entries_[entry_];
  const bool pcm = codec_ == kVocCodecUnsigned8 || codec_ == kVocCodecSigned16 ||
                   codec_ == kVocCodecALaw || codec_ == kVocCodecMuLaw;
  if (!entry.silence && pcm)
    DecodePcm(out, count);
  else if (!entry.silence && IsAdpcm())
    DecodeAdpcm(out, count);
  else if (out)
    memset(out, 0, size_t(count) * sizeof(float));
}

void LVocSource::DecodePcm(float* out, int64_t count) {
  if (!out)
    return;
  PcmFormat format = PcmFormat::kUnsigned8;
  if (codec_ == kVocCodecSigned16)
    format = PcmFormat::kSigned16LE;
  else if (codec_ == kVocCodecALaw)
    format = PcmFormat::kALaw;
  else if (codec_ == kVocCodecMuLaw)
    format = PcmFormat::kMuLaw;
  const int64_t bytesPerSample = PcmBytesPerSample(format);
  const VocEntry& entry = entries_[entry_];
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(count - done, kBufferBytes / bytesPerSample);
    const int64_t at = (place_ + done) * bytesPerSample;
    // An entry may count more samples than its bytes hold; beyond them `want` is 0, not negative.
    // Whatever was not read, and an incomplete last sample, becomes zeros below.
    const int64_t want = std::min(n * bytesPerSample, std::max<int64_t>(entry.bytes - at, 0));
    const uint64_t got = ReadAt(fd_, entry.offset + at, buffer_.data, uint64_t(want));
    const int64_t whole = int64_t(got) / bytesPerSample;
    ConvertPcmToFloat(format, buffer_.data, out + done, uint64_t(whole));
    memset(out + done + whole, 0, size_t(n - whole) * sizeof(float));
    done += n;
  }
  // The reads above overwrote the buffer, so NextByte must not take its content for bytes it
  // fetched.
  bufferStart_ = -1;
}

bool LVocSource::NextByte(uint8_t* byte) {
  const VocEntry& entry = entries_[entry_];
  if (nextByte_ >= entry.bytes)
    return false;
  if (bufferStart_ < 0 || nextByte_ < bufferStart_ || nextByte_ >= bufferStart_ + bufferBytes_) {
    const int64_t want = std::min(kBufferBytes, entry.bytes - nextByte_);
    bufferStart_ = nextByte_;
    bufferBytes_ = int64_t(ReadAt(fd_, entry.offset + nextByte_, buffer_.data, uint64_t(want)));
    if (bufferBytes_ == 0)
      return false;
  }
  *byte = buffer_.data[nextByte_ - bufferStart_];
  ++nextByte_;
  return true;
}

void LVocSource::DecodeAdpcm(float* out, int64_t count) {
  const uint32_t channels = channels_;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t channel = uint32_t((place_ + i) % channels);
    float sample = 0.0f;
    uint8_t byte = 0;
    if (codec_ == kVocCodecAdpcm16) {
      if (!started_) {
        // The first word of each channel is its starting value.
        for (uint32_t c = 0; c < channels; ++c) {
          uint8_t low = 0;
          uint8_t high = 0;
          const bool got = NextByte(&low) && NextByte(&high);
          adpcm16_[c] = Voc16AdpcmState{got ? int16_t(low | high << 8) : 0, 0};
        }
        started_ = true;
      }
      if (codesLeft_ == 0) {
        uint8_t high = 0;
        if (NextByte(&byte) && NextByte(&high)) {
          codeByte_ = uint32_t(byte | high << 8);
          codesLeft_ = 4;
        }
      }
      if (codesLeft_ > 0) {
        --codesLeft_;
        // The word is stored low byte first but its codes run from the top: bytes 0x70 0x19 make
        // 0x1970, read as 1, 9, 7, 0.
        const uint32_t code = (codeByte_ >> (4 * codesLeft_)) & 0x0F;
        sample = float(Voc16AdpcmDecode(&adpcm16_[channel], code)) / kVocScale16;
      }
    } else if (!started_) {
      // The first byte is the reference value, and the first sample.
      if (NextByte(&byte)) {
        // One reference byte starts every channel. In stereo, sample 0 is that byte and sample 1
        // is already the first code, decoded for channel 1.
        for (uint32_t c = 0; c < channels; ++c)
          creative_[c] = VocCreativeAdpcmState{byte, 0};
        sample = float(int32_t(byte) - kOffset8) / kVocScale8;
      }
      started_ = true;
    } else {
      if (codesLeft_ == 0 && NextByte(&byte)) {
        codeByte_ = byte;
        codesLeft_ = codec_ == kVocCodecAdpcm4 ? 2 : codec_ == kVocCodecAdpcm26 ? 3 : 4;
      }
      if (codesLeft_ > 0) {
        --codesLeft_;
        uint32_t code;
        uint32_t signBit;
        if (codec_ == kVocCodecAdpcm4) {
          code = (codeByte_ >> (4 * codesLeft_)) & 0x0F;  // high nibble first
          signBit = 8;
        } else if (codec_ == kVocCodecAdpcm26) {
          // Two 3-bit codes from the top, then a 2-bit code.
          code = codesLeft_ == 2   ? codeByte_ >> 5
                 : codesLeft_ == 1 ? (codeByte_ >> 2) & 7
                                   : codeByte_ & 3;
          // Byte 0xB6 splits into 5, 5 and 2. The sign is the top bit of a code, so it moves with
          // the code's width.
          signBit = codesLeft_ == 0 ? 2 : 4;
        } else {
          code = (codeByte_ >> (2 * codesLeft_)) & 3;
          signBit = 2;
        }
        const int32_t value = VocCreativeAdpcmDecode(&creative_[channel], code, signBit);
        sample = float(value - kOffset8) / kVocScale8;
      }
    }
    if (out)
      out[i] = sample;
  }
}
