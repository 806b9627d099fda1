#pragma once

#include "platform/coreaudio/alsa_pcm_stream.h"
#include "platform/coreaudio/input_unit.h"

namespace coreaudio {

class AlsaHardware;

// An input unit on an ALSA capture device: Initialize opens the device for interleaved S32_LE at
// the client's rate (ALSA's plug layer converts where the device cannot) with periods of the
// unit's buffer frame size. While it runs, a capture thread of its own waits until a period is
// there, reads it and hands it to the input callback. The capture thread allocates nothing. Made
// by AlsaHardware; one owner.
class AlsaInputUnit : public InputUnit {
 public:
  static constexpr uint32_t kBufferPeriods = 4;
  static constexpr uint32_t kMinPeriodFrames = 64;
  static constexpr uint32_t kMaxPeriodFrames = 8192;

  explicit AlsaInputUnit(AlsaHardware* hardware);
  ~AlsaInputUnit() override;

 protected:
  uint32_t DeviceInputChannels(AudioObjectId device) override;
  AudioObjectId DefaultDevice() override;
  double DeviceRate(AudioObjectId device) override;
  bool AcceptsClientRate(AudioObjectId device, double rateHz) override;
  ValueRange BufferFrameRange(AudioObjectId device) override;
  [[nodiscard]] OSStatus OpenDevice(AudioObjectId device,
                                    double rateHz,
                                    uint32_t channels,
                                    uint32_t periodFrames) override;
  void CloseDevice() override;
  [[nodiscard]] OSStatus StartDevice() override;
  void StopDevice() override;

 private:
  static void* CaptureEntry(void* self);
  void CaptureLoop();

  AlsaHardware* hardware_;
  AlsaPcmStream stream_;
};

}  // namespace coreaudio
