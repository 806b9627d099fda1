/*
 * Guards the back end's device steps with two flags, so repeated calls do nothing and a device is
 * stopped before it closes.
 */
#include "platform/coreaudio/unit_run_state.h"

namespace coreaudio {

void UnitRunState::Uninitialize() {
  if (!initialized_)
    return;
  Stop();
  CloseDevice();
  initialized_ = false;
  OnUninitialized();
}

OSStatus UnitRunState::Start() {
  if (!initialized_)
    return kErrUninitialized;
  if (running_)
    return kNoErr;
  OSStatus status = StartDevice();
  // A failed start leaves running_ false, so Stop does not undo it.
  if (status == kNoErr)
    running_ = true;
  return status;
}

void UnitRunState::Stop() {
  if (!running_)
    return;
  StopDevice();
  running_ = false;
}

}  // namespace coreaudio
