#include "audio/playback/ca_ring_buffer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "audio/codecs/sample_conversions.h"
#include "audio/stream/sample_functions.h"
#include "core/memory/memory.h"
#include "platform/check/check.h"

namespace {

// The level of a step is 10 x log10(2 x mean square): the peak level of a sine of that power.
constexpr double kSinePeakFactor = 2.0;

// Copies `count` samples from `from` into the ring at `index`, wrapping; returns the new index.
uint64_t CopyIn(float* ring, uint64_t capacity, uint64_t index, const float* from, uint64_t count) {
  uint64_t first = capacity - index < count ? capacity - index : count;
  memcpy(ring + index, from, first * sizeof(float));
  memcpy(ring, from + first, (count - first) * sizeof(float));
  return (index + count) % capacity;
}

uint64_t CopyOut(const float* ring, uint64_t capacity, uint64_t index, float* to, uint64_t count) {
  uint64_t first = capacity - index < count ? capacity - index : count;
  memcpy(to, ring + index, first * sizeof(float));
  memcpy(to + first, ring, (count - first) * sizeof(float));
  return (index + count) % capacity;
}

DbLevel StepLevel(float meanSquare) {
  if (!(meanSquare > 0))
    return kLevelSilence;
  double db = std::trunc(10.0 * std::log10(kSinePeakFactor * meanSquare));
  if (db > kLevelMaxDb)
    return static_cast<DbLevel>(kLevelMaxDb);
  if (db < kLevelMinDb)
    return kLevelSilence;
  return static_cast<DbLevel>(db);
}

}  // namespace

// The ring is not zeroed: Read never takes more than the fill side wrote (checked there), and a
// player that never plays then touches none of its megabyte.
LCARingBuffer::LCARingBuffer() : data(AllocFloatArray(kCapacitySamples)) {
  // A ring without its buffers holds nothing and plays silence.
  (void)SetChannels(kInitialChannels);
}

bool LCARingBuffer::SetChannels(uint8_t newChannels) {
  if (newChannels < 1)
    newChannels = 1;
  readScratch.reset();
  writeScratch.reset();
  const uint64_t scratchSamples = uint64_t{newChannels} * kBlockFrames;
  readScratch.reset(AllocFloatArray(scratchSamples));
  writeScratch.reset(AllocFloatArray(scratchSamples));
  channels = newChannels;
  capacityFrames = static_cast<int64_t>(capacity / newChannels);
  Empty();
  if (!readScratch || !writeScratch || !data) {
    readScratch.reset();
    writeScratch.reset();
    return false;
  }
  return true;
}

uint64_t LCARingBuffer::QueuedSamples() const {
  uint64_t read = readIndex.load(std::memory_order_acquire);
  uint64_t write = writeIndex.load(std::memory_order_acquire);
  return (write + capacity - read) % capacity;
}

uint64_t LCARingBuffer::FreeSamples() const {
  return capacity - 1 - QueuedSamples();
}

void LCARingBuffer::Empty() {
  readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}

void LCARingBuffer::TruncateTo(int64_t frames) {
  if (frames < 0)
    frames = 0;
  uint64_t samples = static_cast<uint64_t>(frames) * channels;
  if (samples > QueuedSamples())
    samples = QueuedSamples();
  uint64_t read = readIndex.load(std::memory_order_acquire);
  writeIndex.store((read + samples) % capacity, std::memory_order_release);
}

void LCARingBuffer::WriteFromSource(LSoundSource& source, int64_t n) {
  if (n < 1 || !writeScratch)
    return;
  int64_t remaining;
  if (__builtin_sub_overflow(source->GetLength(), source->GetPosition(), &remaining))
    remaining = std::numeric_limits<int64_t>::max();
  int64_t total = remaining < n ? remaining : n;
  const int64_t room = static_cast<int64_t>(FreeSamples() / channels);
  if (total > room)
    total = room;
  uint64_t write = writeIndex.load(std::memory_order_relaxed);
  while (total > 0) {
    const int64_t step = total < static_cast<int64_t>(kBlockFrames) ? total : kBlockFrames;
    source->Read(writeScratch.get(), step);
    write = CopyIn(data.get(), capacity, write, writeScratch.get(),
                   static_cast<uint64_t>(step) * channels);
    writeIndex.store(write, std::memory_order_release);
    dataSignal.Set();
    total -= step;
  }
}

int32_t LCARingBuffer::ToInt32(float sample) {
  return FloatToInt32Sample(sample);
}

void LCARingBuffer::Read(uint8_t* out,
                         uint32_t* byteCount,
                         int64_t frames,
                         LDBMultiChannel<LdB<signed char> >* levels,
                         float gain) {
  *byteCount = 0;
  // More than is queued would hand the device stale samples and run the read index past the write
  // index, which the fill side then overwrites.
  TARVEL_CHECK(frames >= 0 && static_cast<uint64_t>(frames) * channels <= QueuedSamples());
  if (!readScratch)
    return;
  uint64_t read = readIndex.load(std::memory_order_relaxed);
  int32_t* samplesOut = reinterpret_cast<int32_t*>(out);
  while (frames > 0) {
    const int64_t step = frames < static_cast<int64_t>(kBlockFrames) ? frames : kBlockFrames;
    const uint64_t count = static_cast<uint64_t>(step) * channels;
    read = CopyOut(data.get(), capacity, read, readScratch.get(), count);
    readIndex.store(read, std::memory_order_release);
    spaceSignal.Set();
    for (uint8_t c = 0; c < channels; ++c)
      levels->levels[c] = StepLevel(ChannelMeanSquare(c, readScratch.get(), step, channels));
    ScaleSamples(readScratch.get(), static_cast<int64_t>(count), gain);
    // ToInt32 of each sample, a buffer at a time.
    ConvertFloatToInt32(readScratch.get(), reinterpret_cast<uint8_t*>(samplesOut), count);
    samplesOut += count;
    *byteCount += static_cast<uint32_t>(count * sizeof(int32_t));
    frames -= step;
  }
}
