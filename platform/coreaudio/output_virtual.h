#pragma once

#include <memory>

#include "platform/coreaudio/output_unit.h"
#include "platform/coreaudio/virtual_clock.h"
#include "platform/coreaudio/wav_capture.h"

namespace coreaudio {

class VirtualHardware;
struct VirtualDeviceState;

// An output unit on a virtual device: while it runs, every move of the hardware's clock renders
// the periods that fell due since Start (at the client's rate), counts them on the device and,
// when the device names a capture file, writes them there. Made by VirtualHardware; one owner.
class VirtualOutputUnit : public OutputUnit, private VirtualClock::Listener {
 public:
  explicit VirtualOutputUnit(VirtualHardware* hardware);
  ~VirtualOutputUnit() override;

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
  int64_t RenderUntil(int64_t nowUs) override;

  VirtualHardware* hardware_;
  std::shared_ptr<VirtualDeviceState> device_;  // the open device
  WavCapture capture_;
  int64_t startUs_ = 0;
  int64_t framesRendered_ = 0;  // since Start
};

}  // namespace coreaudio
