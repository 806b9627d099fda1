#pragma once

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <vector>

#include "platform/coreaudio/output_unit.h"

typedef struct _snd_pcm snd_pcm_t;

namespace coreaudio {

class AlsaHardware;

// An output unit on an ALSA playback device: Initialize opens the device for interleaved S32_LE
// at the client's rate (ALSA's plug layer converts where the device cannot), with one period of
// about AlsaHardware::kPeriodFrames frames as the unit's maximum frames per slice and four periods
// of buffer. While it runs, a render thread of its own (real-time scheduled where the system
// allows) waits until a period fits, renders it through the callback and writes it. The render
// thread allocates nothing. Made by AlsaHardware; one owner.
class AlsaOutputUnit : public OutputUnit {
 public:
  static constexpr uint32_t kBufferPeriods = 4;

  explicit AlsaOutputUnit(AlsaHardware* hardware);
  ~AlsaOutputUnit() override;

 protected:
  uint32_t DeviceOutputChannels(AudioObjectId device) override;
  AudioObjectId DefaultDevice() override;
  bool IsKnownDevice(AudioObjectId device) override;
  uint32_t PreferredPeriodFrames(AudioObjectId device) override;
  [[nodiscard]] OSStatus OpenDevice(AudioObjectId device,
                                    const audiotypes::StreamDescription& format,
                                    uint32_t* deviceChannels,
                                    uint32_t* periodFrames) override;
  void CloseDevice() override;
  [[nodiscard]] OSStatus StartDevice() override;
  void StopDevice() override;

 private:
  static void* RenderEntry(void* self);
  void RenderLoop();
  // Waits until the device takes a period or the stop descriptor is set; false on stop.
  [[nodiscard]] bool WaitWritable();

  AlsaHardware* hardware_;
  snd_pcm_t* pcm_ = nullptr;
  int stopFd_ = -1;              // eventfd that ends the render thread's waits
  std::vector<pollfd> pollFds_;  // the device's descriptors, then stopFd_
  pthread_t renderThread_{};
  bool threadRunning_ = false;
  std::atomic<bool> stopping_{false};
};

}  // namespace coreaudio
