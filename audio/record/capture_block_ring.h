#pragma once

#include <cstdint>
#include <memory>

#include "core/threads/signal_object.h"
#include "platform/coreaudio/core_audio_types.h"

class LWaitInterface;
namespace coreaudio {
class InputUnit;
}

// One block of the capture ring: room for `capacity` frames of interleaved 32-bit integers, the
// frames it holds (0 = free) and the two signals that hand it between the capture callback and
// the record thread.
struct CaptureBlock {
  uint64_t samples = 0;   // capacity x channels
  uint32_t capacity = 0;  // frames
  std::unique_ptr<int32_t[]> data;
  int64_t frames = 0;  // filled; 0 = free
  LSignalObject freed;
  LSignalObject filled;
};

// The ring of capture blocks between the input callback (the writer, on the device's capture
// thread) and the record thread (the reader). A block is the writer's while its freed signal is
// set and the reader's while its filled signal is set; each side touches a block only after it
// found that block's signal set, which orders the other side's last use of it before. The writer
// moves the write index, the reader the read index; both are private to their side. Made and
// reset by the record thread while the callback is not running.
class CaptureBlockRing {
 public:
  // How long the callback waits for a block the reader still holds before it drops the audio,
  // and how long the reader waits for the next block.
  static constexpr int kFreeWaitMs = 3000;
  static constexpr int kFillWaitMs = 3000;

  // Makes `count` free blocks of `frames` frames of `channels` samples; false when memory or
  // signals are short (nothing is kept then).
  [[nodiscard]] bool Allocate(uint32_t count, uint32_t frames, uint32_t channels);
  void Free();
  // Marks every block free and both indexes 0.
  void Reset();

  uint32_t Count() const { return count_; }

  // --- Capture callback. Renders up to `frames` frames from `unit` into the write block; an
  // error when the block was not freed in time (the audio is dropped) or the render failed.
  [[nodiscard]] coreaudio::OSStatus Fill(coreaudio::InputUnit* unit, uint32_t frames);

  // --- Record thread. Waits through `wait` (stop-aware) up to kFillWaitMs (0: no wait) for the
  // read block; returns it filled, or null on stop or time-out. Release gives it back.
  CaptureBlock* WaitFilled(LWaitInterface& wait, int timeoutMs = kFillWaitMs);
  void Release(CaptureBlock* block);

 private:
  std::unique_ptr<CaptureBlock[]> blocks_;
  uint32_t count_ = 0;
  uint32_t channels_ = 0;
  uint32_t writeIndex_ = 0;
  uint32_t readIndex_ = 0;
};
