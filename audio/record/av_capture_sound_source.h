#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/record/ring_buffer_thread_unsafe.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/pointers.h"
#include "core/threads/lock_object.h"
#include "platform/coreaudio/input_unit.h"

class LAVCaptureSoundSource;

// Receives the capture session's sample buffers and feeds them to the source attached to it.
// Called on the capture thread; the owner attaches and detaches the source while no buffer comes.
class LAVCaptureAudioDelegate {
 public:
  // A sample buffer of `frames` frames of interleaved floats: min(frames, 8192) frames of the
  // output's channel count (`settingsChannels`; the source's when 0) go into the source's ring.
  void DidOutputSampleBuffer(const float* data, int64_t frames);

  LAVCaptureSoundSource* pCaptureSource = nullptr;
  uint32_t settingsChannels = 0;
};

// The capture session: an input unit on the default input device whose periods reach the
// delegate as float sample buffers. Shared by the sources that read from it; one owner starts and
// stops it.
class LAVCaptureManager : public LRefCounted {
 public:
  explicit LAVCaptureManager(LAVCaptureAudioDelegate* delegate);
  ~LAVCaptureManager() override;

  // Starts capturing `channels` channels at `rateHz`; a device status.
  [[nodiscard]] coreaudio::OSStatus Start(uint32_t rateHz, uint32_t channels);
  void Stop();

 private:
  static coreaudio::OSStatus Callback(void* ref, uint32_t frames);

  LAVCaptureAudioDelegate* delegate_;
  std::unique_ptr<coreaudio::InputUnit> unit_;
  uint32_t channels_ = 0;
  std::vector<int32_t> captured_;
  std::vector<float> samples_;
};

// A source that plays what a capture session delivers: the delegate writes into its locked ring,
// Read takes from it (silence where nothing came yet). Its length is what it has read plus what
// waits in the ring, so it grows while the capture runs. Owned through LSoundSource handles; one
// reading thread, one delegate writing.
class LAVCaptureSoundSource : public LSoundSourceBase {
 public:
  static constexpr int64_t kMaxBufferFrames = 8192;
  static constexpr uint64_t kRingSeconds = 4;

  LAVCaptureSoundSource(int32_t rateHz, uint8_t channels, LCountedPtr<LAVCaptureManager> manager);

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return available_.load(); }
  bool IsGrowing() override { return true; }

  // Delegate side: appends as many of `frames` frames of `channels` samples as fit. Frames beyond
  // the source's channel count are not taken; fewer channels are padded with silence.
  void Append(const float* data, int64_t frames, uint32_t channels);

  int64_t FramesReceived() const { return received_.load(); }

 private:
  struct LAVCaptureDeviceSoundBuffer {
    LRingBufferThreadUnsafe<float> ring;
    LLockObject lock;
  };

  LCountedPtr<LAVCaptureManager> manager_;
  LAVCaptureDeviceSoundBuffer buffer_;
  std::vector<float> frame_;  // one frame being appended
  std::atomic<int64_t> received_{0};
  std::atomic<int64_t> available_{0};
  int64_t position_ = 0;
};
