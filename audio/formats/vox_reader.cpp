/*
 * Plays headerless 4-bit codes as mono floats. VoxDecodeNibble updates one predictor and step
 * index per stream, so a sample depends on the codes decoded before it. Read takes bytes from the
 * descriptor's own file position and holds an unused low half over to the next call.
 */
#include "audio/formats/vox_reader.h"

#include <unistd.h>

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "core/files/fd_io.h"

namespace {

constexpr int32_t kVoxStepTable[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
// Bit 3 is the sign and the low three bits m give 16 + 32 x m: code 7 is 240, code 15 is -240.
constexpr int32_t kNibbleFactor[16] = {16,  48,  80,  112,  144,  176,  208,  240,
                                       -16, -48, -80, -112, -144, -176, -208, -240};
constexpr int32_t kVoxIndexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int32_t kVoxMaxIndex = 48;
// The predictor leaks this fraction of itself on every sample.
constexpr int32_t kLeakDivisor = 64;
// Output scale: 2^-17.
constexpr float kVoxOutputScale = 1.0f / 131072.0f;
constexpr uint32_t kVoxReadChunkBytes = 4096;

}  // namespace

int32_t VoxDecodeNibble(VoxAdpcmState* state, uint8_t nibble) {
  nibble &= 0x0F;
  // The index is clamped before use, not after the update, so between calls it may stand at -1 or
  // as high as 56.
  if (state->index < 0)
    state->index = 0;
  if (state->index > kVoxMaxIndex)
    state->index = kVoxMaxIndex;
  // From value 0 and index 0, code 7 gives 240 x 16 = 3840 and index 8. Code 15 then gives 3840 -
  // 60 - 240 x 34 = -4380.
  state->value = state->value - state->value / kLeakDivisor +
                 kNibbleFactor[nibble] * kVoxStepTable[state->index];
  state->index += kVoxIndexChange[nibble];
  return state->value;
}

LVoxStream::LVoxStream(int fd, int32_t rateHz)
    : LSoundSourceBase(rateHz, 1, kMaxAmplitude), fd_(fd) {
  if (fd_ < 0)
    status_ = kSourceCannotOpen;
}

LVoxStream::~LVoxStream() {
  if (fd_ >= 0)
    close(fd_);
}

void LVoxStream::Read(float* out, int64_t frames) {
  if (frames <= 0)
    return;
  position_ += frames;
  if (status_ != kSourceUsable) {
    memset(out, 0, size_t(frames) * sizeof(float));
    return;
  }
  int64_t done = 0;
  if (nibblePending_) {
    out[done++] = float(VoxDecodeNibble(&state_, pendingByte_ & 0x0F)) * kVoxOutputScale;
    nibblePending_ = false;
  }
  uint8_t bytes[kVoxReadChunkBytes];
  while (done < frames) {
    // Rounded up for odd counts: 3 samples take 2 bytes and leave the second one's low half
    // pending.
    uint64_t want = uint64_t(frames - done + 1) / 2;
    if (want > kVoxReadChunkBytes)
      want = kVoxReadChunkBytes;
    int64_t got = ReadFully(fd_, bytes, want);
    if (got <= 0)
      break;
    for (int64_t i = 0; i < got; ++i) {
      out[done++] = float(VoxDecodeNibble(&state_, bytes[i] >> 4)) * kVoxOutputScale;
      if (done == frames) {
        // The request ends between the two samples of this byte.
        nibblePending_ = true;
        pendingByte_ = bytes[i];
        break;
      }
      out[done++] = float(VoxDecodeNibble(&state_, bytes[i] & 0x0F)) * kVoxOutputScale;
    }
    if (uint64_t(got) < want)
      break;
  }
  // Past the end of the file: silence.
  if (done < frames)
    memset(out + done, 0, size_t(frames - done) * sizeof(float));
}

int64_t LVoxStream::GetLength() {
  int64_t size = FileSizeOf(fd_);
  return size > 0 ? size * 2 : 0;
}

void LVoxStream::Seek(int64_t frame) {
  position_ = frame;
  // Frames 40 and 41 both go to byte 20, and negative frames go to the start of the file.
  if (fd_ >= 0)
    lseek(fd_, off_t(frame > 0 ? frame / 2 : 0), SEEK_SET);
}

LSoundSource OpenVoxFile(const char* path, int32_t rateHz) {
  // A failed open arrives as a negative descriptor, which the constructor turns into a silent
  // source with kSourceCannotOpen.
  return MakeSource<LVoxStream>(OpenForReading(path), rateHz);
}
