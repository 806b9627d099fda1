/*
 * Plays a range of CD audio blocks as float stereo frames, reading several blocks at a time into a
 * cache. The constructor loads the first blocks, so a failure there shows in the status at once.
 * Read maps each position to a block, has Load provide it and decodes the frame from the cache.
 */
#include "audio/cd/cd_track_source.h"

#include <algorithm>
#include <new>

#include "audio/formats/pcm_format.h"

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

LCdTrackSource::LCdTrackSource(std::shared_ptr<disc::DiscDrive> drive,
                               uint32_t first,
                               uint32_t last)
    : LSoundSourceBase(kRateHz, 2, kIntegerPcmMaxAmplitude),
      drive_(std::move(drive)),
      first_(first),
      blocks_(last >= first ? int64_t{last} - first + 1 : 0),
      length_(blocks_ * kFramesPerBlock),
      cache_(new (std::nothrow) uint8_t[kCachedBlocks * disc::kAudioBlockBytes]) {
  if (!cache_)
    status_ = kSourceNoBuffer;
  else if (!drive_ || blocks_ == 0 || !Load(0))
    status_ = kSourceCannotOpen;
}

bool LCdTrackSource::Load(int64_t block) {
  if (block >= cacheStart_ && block < cacheStart_ + cacheBlocks_)
    return true;
  // Shortened at the track's end: of 225 blocks, a load at block 224 reads one.
  const int64_t count = std::min<int64_t>(kCachedBlocks, blocks_ - block);
  cacheStart_ = -1;
  if (count <= 0 || !drive_->ReadAudio(first_ + static_cast<uint32_t>(block),
                                       static_cast<uint32_t>(count), cache_.get()))
    return false;
  cacheStart_ = block;
  cacheBlocks_ = count;
  return true;
}

void LCdTrackSource::Read(float* out, int64_t frames) {
  for (int64_t f = 0; f < frames; ++f, ++position_) {
    const int64_t block = position_ / kFramesPerBlock;
    // Division rounds toward zero, so positions -587 to -1 would pass as block 0 without the sign
    // test.
    if (status_ != kSourceUsable || position_ < 0 || block >= blocks_ || !Load(block)) {
      *out++ = 0.0f;
      *out++ = 0.0f;
      continue;
    }
    // Four bytes a frame, low byte first: position 600 is frame 12 of block 1, byte 2400 when the
    // cache starts at block 0.
    const uint8_t* p = cache_.get() + (block - cacheStart_) * disc::kAudioBlockBytes +
                       (position_ % kFramesPerBlock) * 4;
    *out++ = static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) * kSampleScale;
    *out++ = static_cast<float>(static_cast<int16_t>(p[2] | (p[3] << 8))) * kSampleScale;
  }
}
