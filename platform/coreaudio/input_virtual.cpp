/*
 * Simulates capturing on a virtual device, with the hardware's VirtualClock in place of a capture
 * thread. StartDevice attaches the unit to the clock, and RenderUntil then delivers every period
 * that is due and returns the time of the next one. The device's shared state supplies the faults
 * and receives the counts that tests look at.
 */
#include "platform/coreaudio/input_virtual.h"

#include <cstdint>

#include "platform/coreaudio/hardware_virtual.h"

namespace coreaudio {

VirtualInputUnit::VirtualInputUnit(VirtualHardware* hardware) : hardware_(hardware) {}

VirtualInputUnit::~VirtualInputUnit() {
  // Has to happen while this class's hooks and members still exist.
  Uninitialize();
}

uint32_t VirtualInputUnit::DeviceInputChannels(AudioObjectId device) {
  auto state = hardware_->DeviceState(device);
  return state ? state->config.InputChannels() : 0;
}

AudioObjectId VirtualInputUnit::DefaultDevice() {
  return hardware_->GetDefaultDevice(Scope::kInput);
}

double VirtualInputUnit::DeviceRate(AudioObjectId device) {
  double rateHz = 0;
  return hardware_->GetNominalRate(device, &rateHz) == kNoErr ? rateHz : 0;
}

// The rate itself is not examined. With two refusals arranged, the first two calls return false
// and the third returns true.
bool VirtualInputUnit::AcceptsClientRate(AudioObjectId device, double) {
  auto state = hardware_->DeviceState(device);
  if (!state)
    return false;
  // A refusal that a test arranged is used up by the client format it refuses.
  int32_t left = state->clientRateRefusals.load();
  // A failed exchange reloads `left`, so concurrent callers never take the same refusal or push
  // the count below zero.
  while (left > 0 && !state->clientRateRefusals.compare_exchange_weak(left, left - 1)) {
  }
  return left <= 0;
}

ValueRange VirtualInputUnit::BufferFrameRange(AudioObjectId device) {
  auto state = hardware_->DeviceState(device);
  return state ? state->config.bufferFrameRange : ValueRange{};
}

OSStatus VirtualInputUnit::OpenDevice(AudioObjectId device, double rateHz, uint32_t, uint32_t) {
  device_ = hardware_->DeviceState(device);
  if (!device_)
    return kErrBadDevice;
  if (device_->fault == VirtualDeviceFault::kOpen) {
    // The device is held only while open, so each failure path lets go of it.
    device_.reset();
    return kErrDeviceFailed;
  }
  if (!device_->config.inputWavPath.empty() && !playback_.Open(device_->config.inputWavPath)) {
    device_.reset();
    return kErrDeviceFailed;
  }
  rateHz_ = static_cast<int64_t>(rateHz);
  return kNoErr;
}

void VirtualInputUnit::CloseDevice() {
  playback_.Close();
  device_.reset();
}

OSStatus VirtualInputUnit::StartDevice() {
  if (device_->fault == VirtualDeviceFault::kStart)
    return kErrDeviceFailed;
  // Reset before attaching, since RenderUntil measures progress from startUs_ with this count.
  framesCaptured_ = 0;
  hardware_->Clock().Attach(this, &startUs_);
  device_->runningUnits += 1;
  return kNoErr;
}

void VirtualInputUnit::StopDevice() {
  // Detached before the count drops and before CloseDevice can release the device that RenderUntil
  // uses.
  hardware_->Clock().Detach(this);
  device_->runningUnits -= 1;
}

// At 48000 Hz with periods of 480 frames, a call 25 ms after the start finds 1200 frames due,
// delivers two periods and returns the start plus 30 ms, when frame 1440 is reached.
int64_t VirtualInputUnit::RenderUntil(int64_t nowUs) {
  const int64_t elapsedUs = nowUs - startUs_;
  const int64_t due = VirtualClock::FramesIn(elapsedUs, rateHz_);
  const uint32_t period = PeriodFrames();
  while (framesCaptured_ + period <= due) {
    playback_.Read(DeviceBuffer(), period, DeviceChannels());
    // Advanced whatever the callback answers, so a refused period is counted as dropped and not
    // offered again.
    framesCaptured_ += period;
    if (DeliverPeriod(DeviceBuffer(), period) == kNoErr)
      device_->periodsCaptured += 1;
    else
      device_->periodsDropped += 1;
  }
  // Without a positive rate no period ever falls due, so the next time is set as far off as
  // possible.
  return rateHz_ > 0 ? startUs_ + VirtualClock::UsFor(framesCaptured_ + period, rateHz_)
                     : INT64_MAX;
}

}  // namespace coreaudio
