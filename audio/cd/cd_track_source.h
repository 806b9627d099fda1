#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/sound_source_base.h"
#include "platform/disc/disc_drive.h"

// One track of an audio CD read from the drive block by block: 16-bit stereo at 44100 Hz, 588
// frames a block, blocks `first` to `last`. A block that cannot be read plays as silence. Owned
// through LSoundSource handles; one reading thread.
class LCdTrackSource : public LSoundSourceBase {
 public:
  static constexpr int32_t kRateHz = 44100;
  static constexpr int64_t kFramesPerBlock = 588;
  static constexpr uint32_t kCachedBlocks = 14;

  LCdTrackSource(std::shared_ptr<disc::DiscDrive> drive, uint32_t first, uint32_t last);

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  // Makes the cache hold the block `block` (counted from the track's first); false when the drive
  // could not read it.
  bool Load(int64_t block);

  std::shared_ptr<disc::DiscDrive> drive_;
  uint32_t first_;
  int64_t blocks_;
  int64_t length_;
  int64_t position_ = 0;
  std::unique_ptr<uint8_t[]> cache_;
  int64_t cacheStart_ = -1;  // first cached block; -1 none
  int64_t cacheBlocks_ = 0;
};
