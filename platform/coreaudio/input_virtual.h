#pragma once

#include <memory>

#include "platform/coreaudio/input_unit.h"
#include "platform/coreaudio/virtual_clock.h"
#include "platform/coreaudio/wav_playback.h"

namespace coreaudio {

class VirtualHardware;
struct VirtualDeviceState;

// An input unit on a virtual device: while it runs, every move of the hardware's clock captures
// the periods that fell due since Start (at the client's rate) from the device's input WAV
// (silence without one, or after its end) and delivers them to the callback on the thread that
// moved the clock. Periods the callback refuses are counted as dropped on the device. Made by
// VirtualHardware; one owner.
class VirtualInputUnit : public InputUnit, private VirtualClock::Listener {
 public:
  explicit VirtualInputUnit(VirtualHardware* hardware);
  ~VirtualInputUnit() override;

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
  int64_t RenderUntil(int64_t nowUs) override;

  VirtualHardware* hardware_;
  std::shared_ptr<VirtualDeviceState> device_;  // the open device
  WavPlayback playback_;
  int64_t rateHz_ = 0;
  int64_t startUs_ = 0;
  int64_t framesCaptured_ = 0;  // since Start
};

}  // namespace coreaudio
