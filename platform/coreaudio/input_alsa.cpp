/*
 * Captures from an ALSA device on behalf of InputUnit. OpenDevice negotiates a PCM and hands it to
 * stream_, which from then on holds both the PCM and the capture thread. StartDevice sets the PCM
 * going and then starts the thread, where CaptureLoop gathers samples in the unit's device buffer
 * and passes each full period to DeliverPeriod. The owner's thread and the capture thread meet
 * only in stream_ and in the settings that InputUnit keeps fixed while it is initialised.
 */
#include "platform/coreaudio/input_alsa.h"

#include <alsa/asoundlib.h>

#include <cstdint>
#include <string>

#include "platform/coreaudio/hardware_alsa.h"

namespace coreaudio {

AlsaInputUnit::AlsaInputUnit(AlsaHardware* hardware) : hardware_(hardware) {}

AlsaInputUnit::~AlsaInputUnit() {
  // Done here rather than in a base destructor, where virtual calls would no longer reach this
  // class's StopDevice and CloseDevice.
  Uninitialize();
}

uint32_t AlsaInputUnit::DeviceInputChannels(AudioObjectId device) {
  std::vector<uint32_t> streams;
  if (hardware_->GetStreamChannels(device, Scope::kInput, &streams) != kNoErr)
    return 0;
  uint32_t total = 0;
  for (uint32_t channels : streams)
    total += channels;
  return total;
}

AudioObjectId AlsaInputUnit::DefaultDevice() {
  return hardware_->GetDefaultDevice(Scope::kInput);
}

double AlsaInputUnit::DeviceRate(AudioObjectId device) {
  double rateHz = 0;
  return hardware_->GetNominalRate(device, &rateHz) == kNoErr ? rateHz : 0;
}

// Opens the device briefly just to ask. With resampling allowed, a rate that the plug layer can
// convert to counts as accepted, which matches what OpenDevice requests later.
bool AlsaInputUnit::AcceptsClientRate(AudioObjectId device, double rateHz) {
  std::string name;
  if (!hardware_->DeviceString(device, &name))
    return false;
  QuietAlsaErrors();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
    return false;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  const bool accepted = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                        snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
                        snd_pcm_hw_params_test_rate(pcm, hw, static_cast<unsigned>(rateHz), 0) == 0;
  snd_pcm_close(pcm);
  return accepted;
}

// The same limits for every device; whether a device can really do a given period shows only when
// OpenDevice asks for exactly that size.
ValueRange AlsaInputUnit::BufferFrameRange(AudioObjectId) {
  return {kMinPeriodFrames, kMaxPeriodFrames};
}

OSStatus AlsaInputUnit::OpenDevice(AudioObjectId device,
                                   double rateHz,
                                   uint32_t channels,
                                   uint32_t periodFrames) {
  std::string name;
  if (!hardware_->DeviceString(device, &name))
    return kErrBadDevice;
  QuietAlsaErrors();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
    return kErrDeviceFailed;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_uframes_t period = periodFrames;
  // Four periods of slack before an overrun: a period of 512 frames asks for a buffer of 2048.
  // ALSA may settle on a nearby size, while the period must match exactly.
  snd_pcm_uframes_t buffer = period * kBufferPeriods;
  // The unit's buffers are sized for the channels and period asked for: only those will do.
  const bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                  snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                  snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S32_LE) >= 0 &&
                  snd_pcm_hw_params_set_channels(pcm, hw, channels) >= 0 &&
                  snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
                  snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(rateHz), 0) >= 0 &&
                  snd_pcm_hw_params_set_period_size(pcm, hw, period, 0) >= 0 &&
                  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 &&
                  snd_pcm_hw_params(pcm, hw) >= 0;
  // Until stream_ adopts the PCM it belongs to this method, which has to close it on failure.
  if (!ok) {
    snd_pcm_close(pcm);
    return kErrDeviceFailed;
  }
  return stream_.Adopt(pcm) ? kNoErr : kErrDeviceFailed;
}

void AlsaInputUnit::CloseDevice() {
  stream_.Close();
}

OSStatus AlsaInputUnit::StartDevice() {
  snd_pcm_t* pcm = stream_.Pcm();
  if (!pcm)
    return kErrUninitialized;
  // A freshly configured PCM is already prepared; one that was stopped earlier has to be prepared
  // again before it can start.
  if (snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED && snd_pcm_prepare(pcm) < 0)
    return kErrDeviceFailed;
  if (snd_pcm_start(pcm) < 0)
    return kErrDeviceFailed;
  // The PCM is already running at this point, so it is dropped when there is no thread to read it.
  if (!stream_.StartThread(&AlsaInputUnit::CaptureEntry, this, "AlsaCapture")) {
    snd_pcm_drop(pcm);
    return kErrDeviceFailed;
  }
  return kNoErr;
}

void AlsaInputUnit::StopDevice() {
  stream_.StopThread();
}

void* AlsaInputUnit::CaptureEntry(void* self) {
  static_cast<AlsaInputUnit*>(self)->CaptureLoop();
  return nullptr;
}

void AlsaInputUnit::CaptureLoop() {
  snd_pcm_t* pcm = stream_.Pcm();
  const snd_pcm_uframes_t period = PeriodFrames();
  int32_t* samples = DeviceBuffer();
  // Frames of the current period read so far. A read may return fewer than asked for: with a
  // period of 256 and 100 stereo frames read, the next read starts at sample 200 and asks for 156
  // frames.
  snd_pcm_uframes_t filled = 0;
  while (!stream_.Stopping()) {
    snd_pcm_sframes_t got =
        snd_pcm_readi(pcm, samples + filled * DeviceChannels(), period - filled);
    if (got == -EAGAIN) {
      if (!stream_.Wait(POLLIN))
        return;
      continue;
    }
    // Recovery only leaves the PCM prepared, so capture has to be started again explicitly.
    if (got < 0) {
      // An overrun is recovered; anything else (the device went away) ends capturing until the
      // owner stops the unit.
      if (snd_pcm_recover(pcm, static_cast<int>(got), 1) < 0 || snd_pcm_start(pcm) < 0)
        return;
      continue;
    }
    filled += static_cast<snd_pcm_uframes_t>(got);
    // The callback's result is ignored: a refused period is lost and capturing goes on with the
    // next.
    if (filled == period) {
      (void)DeliverPeriod(samples, static_cast<uint32_t>(period));
      filled = 0;
    }
  }
}

}  // namespace coreaudio
