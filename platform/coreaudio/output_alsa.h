#pragma once

#include "platform/coreaudio/alsa_pcm_stream.h"
#include "platform/coreaudio/output_unit.h"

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

  AlsaHardware* hardware_;
  AlsaPcmStream stream_;
};

}  // namespace coreaudio
