/*
 * Plays an output unit on a simulated device, with the hardware's clock taking the place of a
 * sound card's thread. OpenDevice takes hold of the shared device state and opens the capture
 * file, StartDevice attaches the unit to the clock, and each clock move then calls RenderUntil,
 * which renders whole periods and updates the device's counters. StopDevice must detach the unit
 * before CloseDevice drops the state those renders use.
 */
#include "platform/coreaudio/output_virtual.h"

#include <cstdint>

#include "platform/coreaudio/hardware_virtual.h"
#include "platform/coreaudio/render_thread.h"

namespace coreaudio {

VirtualOutputUnit::VirtualOutputUnit(VirtualHardware* hardware) : hardware_(hardware) {}

VirtualOutputUnit::~VirtualOutputUnit() {
  // Uninitialize calls virtual hooks, so it has to run here, while this class's overrides and
  // members still exist; a base destructor could no longer reach them.
  Uninitialize();
}

uint32_t VirtualOutputUnit::DeviceOutputChannels(AudioObjectId device) {
  auto state = hardware_->DeviceState(device);
  return state ? state->config.OutputChannels() : 0;
}

AudioObjectId VirtualOutputUnit::DefaultDevice() {
  return hardware_->GetDefaultDevice(Scope::kOutput);
}

bool VirtualOutputUnit::IsKnownDevice(AudioObjectId device) {
  auto state = hardware_->DeviceState(device);
  return state && state->config.OutputChannels() > 0;
}

uint32_t VirtualOutputUnit::PreferredPeriodFrames(AudioObjectId device) {
  auto state = hardware_->DeviceState(device);
  return state ? state->config.periodFrames : 0;
}

OSStatus VirtualOutputUnit::OpenDevice(AudioObjectId device,
                                       const audiotypes::StreamDescription& format,
                                       uint32_t* deviceChannels,
                                       uint32_t* periodFrames) {
  device_ = hardware_->DeviceState(device);
  if (!device_)
    return kErrBadDevice;
  if (device_->fault == VirtualDeviceFault::kOpen) {
    device_.reset();
    return kErrDeviceFailed;
  }
  *deviceChannels = device_->config.OutputChannels();
  *periodFrames = device_->config.periodFrames;
  if (!device_->config.captureWavPath.empty() &&
      !capture_.Open(device_->config.captureWavPath, static_cast<uint32_t>(format.sampleRate),
                     *deviceChannels)) {
    device_.reset();
    return kErrDeviceFailed;
  }
  return kNoErr;
}

void VirtualOutputUnit::CloseDevice() {
  capture_.Close();
  device_.reset();
}

OSStatus VirtualOutputUnit::StartDevice() {
  if (device_->fault == VirtualDeviceFault::kStart)
    return kErrDeviceFailed;
  // Reset before Attach, because another thread may move the clock and call RenderUntil as soon as
  // the unit is attached.
  framesRendered_ = 0;
  hardware_->Clock().Attach(this, &startUs_);
  device_->runningUnits += 1;
  return kNoErr;
}

void VirtualOutputUnit::StopDevice() {
  hardware_->Clock().Detach(this);
  device_->runningUnits -= 1;
}

int64_t VirtualOutputUnit::RenderUntil(int64_t nowUs) {
  const int64_t rateHz = static_cast<int64_t>(ClientFormat().sampleRate);
  const int64_t elapsedUs = nowUs - startUs_;
  const int64_t due = VirtualClock::FramesIn(elapsedUs, rateHz);
  const uint32_t period = PeriodFrames();
  // Whole periods only: at 8000 Hz with 80-frame periods, 25 ms makes 200 frames due, so two
  // periods render and 40 frames wait for a later move.
  while (framesRendered_ + period <= due) {
    RenderScope renderScope;
    RenderPeriod(period, DeviceBuffer());
    capture_.Write(DeviceBuffer(), period);
    framesRendered_ += period;
    device_->framesPlayed += period;
    device_->periodsPlayed += 1;
  }
  // Counted from the start, not from now, so late calls do not add up to drift. A zero rate makes
  // no frames due and would divide by zero in UsFor.
  return rateHz > 0 ? startUs_ + VirtualClock::UsFor(framesRendered_ + period, rateHz) : INT64_MAX;
}

}  // namespace coreaudio
