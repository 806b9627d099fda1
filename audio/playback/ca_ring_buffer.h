#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/playback/sound_output_levels.h"
#include "audio/stream/sound_source.h"
#include "core/threads/signal_object.h"

// The float ring between the player's fill thread and the output's render callback: interleaved
// frames, indexes counted in samples modulo the capacity, empty when the two indexes are equal
// (the writer never fills the last sample). One writer (the fill side, which moves only the write
// index) and one reader (the render callback, which moves only the read index); operations that
// move the other side's index (Empty, TruncateTo, SetChannels) run while the output's lock keeps
// the render callback out. Owned by LSoundPlayerLLCA. Read allocates nothing.
class LCARingBuffer {
 public:
  static constexpr uint64_t kCapacitySamples = 262144;  // 1 MiB of floats
  static constexpr uint64_t kBlockFrames = 8192;
  static constexpr uint8_t kInitialChannels = 2;

  LCARingBuffer();
  LCARingBuffer(const LCARingBuffer&) = delete;
  LCARingBuffer& operator=(const LCARingBuffer&) = delete;

  // Shapes the ring for `channels`: capacity in frames and both scratch buffers (channels x 8192
  // floats); empties it. False when a buffer could not be had (the ring then holds nothing).
  [[nodiscard]] bool SetChannels(uint8_t newChannels);

  // Fill side: writes min(remaining frames of the source, n) frames, at most 8192 per step, and no
  // more than the ring has room for; sets the data signal after each step.
  void WriteFromSource(LSoundSource& source, int64_t n);

  // Render side: moves `frames` frames (no more than are queued: checked) into `out` as signed
  // 32-bit integers, x * 2147483647 rounded half away from zero and saturated at the integer range,
  // after multiplying by `gain`. Each step's per-channel level (before the gain) goes to `levels`;
  // `*byteCount` becomes the bytes written.
  void Read(uint8_t* out,
            uint32_t* byteCount,
            int64_t frames,
            LDBMultiChannel<LdB<signed char> >* levels,
            float gain);

  // (write - read) and (read - write - 1), wrapped, in samples.
  uint64_t QueuedSamples() const;
  uint64_t FreeSamples() const;
  // The whole frames queued.
  int64_t QueuedFrames() const { return static_cast<int64_t>(QueuedSamples() / channels); }
  // Read index = write index.
  void Empty();
  // Write index = read index + `frames` frames: the queue is cut to that many.
  void TruncateTo(int64_t frames);

  // One sample of the render conversion.
  static int32_t ToInt32(float sample);

  uint64_t capacity = kCapacitySamples;  // samples; the modulus of the indexes
  std::unique_ptr<float[]> data;
  std::atomic<uint64_t> readIndex{0};
  std::atomic<uint64_t> writeIndex{0};
  LSignalObject dataSignal;   // set after every write
  LSignalObject spaceSignal;  // set after every read
  std::unique_ptr<float[]> readScratch;
  std::unique_ptr<float[]> writeScratch;
  uint8_t channels = kInitialChannels;
  int64_t capacityFrames = kCapacitySamples / kInitialChannels;
  // The frames that a flush of the queue leaves in place: 4 x the unit's maximum frames per slice.
  int64_t keptFrames = 0;
  uint64_t blockFrames = kBlockFrames;
};
