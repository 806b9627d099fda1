/*
 * Decodes a small WAV file into one array of interleaved 32-bit samples and hands it out frame by
 * frame. Open loads the file, walks its chunks and converts the samples; Read then only copies
 * from memory and moves the frame position on. Open starts by clearing the old state, so after a
 * failed Open, Read gives silence.
 */
#include "platform/coreaudio/wav_playback.h"

#include <cstdio>
#include <cstring>

namespace coreaudio {

namespace {

constexpr uint16_t kWavPlaybackFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// Test inputs are small: anything larger is refused rather than read into memory.
constexpr long kMaxFileBytes = 256L << 20;

uint32_t U32(const uint8_t* p) {
  // The top byte is widened before its shift: 0x80 << 24 does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path.c_str(), "rbe");
  if (!file)
    return false;
  bool ok = fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? ftell(file) : -1;
  ok = ok && size >= 0 && size <= kMaxFileBytes && fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  fclose(file);
  return ok;
}

}  // namespace

bool WavPlayback::Open(const std::string& path) {
  Close();
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes) || bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 ||
      memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  uint16_t channels = 0;
  uint16_t bits = 0;
  const uint8_t* data = nullptr;
  uint64_t dataBytes = 0;
  for (uint64_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    const uint64_t size = U32(chunk + 4);
    const uint64_t available = bytes.size() - at - 8;
    // A chunk that claims more than the file holds is cut to what is there, so a recording that
    // ended early still plays.
    const uint64_t body = size < available ? size : available;
    if (memcmp(chunk, "fmt ", 4) == 0 && body >= 16) {
      const uint16_t tag = U16(chunk + 8);
      if (tag != kWavPlaybackFormatPcm && tag != kWaveFormatExtensible)
        return false;
      channels = U16(chunk + 10);
      bits = U16(chunk + 22);
    } else if (memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataBytes = body;
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!data || channels == 0 || (bits != 16 && bits != 32))
    return false;
  const uint32_t bytesPerSample = bits / 8;
  // Drops a partial last frame: 10 bytes of 16-bit stereo are 5 samples, of which 4 are kept.
  const uint64_t count = dataBytes / bytesPerSample / channels * channels;
  samples_.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = data + i * bytesPerSample;
    // 16-bit samples move to the upper half, so 0x8000 becomes 0x80000000, the lowest value of
    // either width.
    samples_[i] = bits == 16 ? static_cast<int32_t>(static_cast<uint32_t>(U16(p)) << 16)
                             : static_cast<int32_t>(U32(p));
  }
  channels_ = channels;
  return true;
}

void WavPlayback::Close() {
  samples_.clear();
  channels_ = 0;
  frame_ = 0;
}

void WavPlayback::Read(int32_t* out, uint32_t frames, uint32_t channels) {
  const uint64_t total = channels_ ? samples_.size() / channels_ : 0;
  for (uint32_t f = 0; f < frames; ++f, ++frame_) {
    for (uint32_t c = 0; c < channels; ++c) {
      *out++ = frame_ < total && c < channels_ ? samples_[frame_ * channels_ + c] : 0;
    }
  }
}

}  // namespace coreaudio
