/*
 * Connects an output unit to an ALSA playback device. OpenDevice negotiates the parameters and
 * hands the PCM to stream_, and StartDevice starts the thread that runs RenderLoop. The loop asks
 * ALSA how much room there is, has the base class fill its device buffer once a period fits, and
 * writes that buffer out. The PCM is non-blocking, so the thread sleeps only in stream_.Wait and
 * can notice a stop between writes.
 */
#include "platform/coreaudio/output_alsa.h"

#include <alsa/asoundlib.h>

#include <cstdint>
#include <string>

#include "platform/coreaudio/hardware_alsa.h"
#include "platform/system/real_time.h"

namespace coreaudio {

AlsaOutputUnit::AlsaOutputUnit(AlsaHardware* hardware) : hardware_(hardware) {}

AlsaOutputUnit::~AlsaOutputUnit() {
  // Must happen here: once the base destructor runs, virtual calls no longer reach this class's
  // StopDevice and CloseDevice, and stream_ is gone.
  Uninitialize();
}

uint32_t AlsaOutputUnit::DeviceOutputChannels(AudioObjectId device) {
  // Zero for a device without output leaves the base class with an empty channel map.
  return hardware_->IsOutputDevice(device) ? AlsaHardware::kOutputChannels : 0;
}

AudioObjectId AlsaOutputUnit::DefaultDevice() {
  return hardware_->GetDefaultDevice(Scope::kOutput);
}

bool AlsaOutputUnit::IsKnownDevice(AudioObjectId device) {
  return hardware_->IsOutputDevice(device);
}

uint32_t AlsaOutputUnit::PreferredPeriodFrames(AudioObjectId) {
  // Serves as the answer until the device is open; then the period that OpenDevice negotiated
  // takes its place.
  return AlsaHardware::kPeriodFrames;
}

OSStatus AlsaOutputUnit::OpenDevice(AudioObjectId device,
                                    const audiotypes::StreamDescription& format,
                                    uint32_t* deviceChannels,
                                    uint32_t* periodFrames) {
  std::string name;
  if (!hardware_->DeviceString(device, &name))
    return kErrBadDevice;
  QuietAlsaErrors();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return kErrDeviceFailed;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  // The "near" calls below take these variables as wishes and overwrite them with what the device
  // settled on, so the caller gets the actual values.
  unsigned channels = AlsaHardware::kOutputChannels;
  const unsigned rateHz = static_cast<unsigned>(format.sampleRate);
  snd_pcm_uframes_t period = AlsaHardware::kPeriodFrames;
  snd_pcm_uframes_t buffer = period * kBufferPeriods;
  // The chain stops at the first refusal. Resampling is allowed before the rate is set, so that
  // the plug layer can meet a rate the device lacks. The period is read back after the parameters
  // are installed, because the buffer size is chosen after it.
  bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
            snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
            snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S32_LE) >= 0 &&
            snd_pcm_hw_params_set_channels_near(pcm, hw, &channels) >= 0 &&
            snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
            // Another rate would play at the wrong speed: only the exact rate will do.
            snd_pcm_hw_params_set_rate(pcm, hw, rateHz, 0) >= 0 &&
            snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0 &&
            snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 &&
            snd_pcm_hw_params(pcm, hw) >= 0 &&
            snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0 && period > 0 &&
            channels > 0;
  if (ok) {
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    // Playback starts by itself once one full period is written, so there is no explicit start
    // call, and a poll reports room only when a whole period fits.
    ok = snd_pcm_sw_params_current(pcm, sw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, sw, period) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm, sw, period) >= 0 && snd_pcm_sw_params(pcm, sw) >= 0;
  }
  if (!ok) {
    snd_pcm_close(pcm);
    return kErrDeviceFailed;
  }
  if (!stream_.Adopt(pcm))
    return kErrDeviceFailed;
  *deviceChannels = channels;
  *periodFrames = static_cast<uint32_t>(period);
  return kNoErr;
}

void AlsaOutputUnit::CloseDevice() {
  stream_.Close();
}

OSStatus AlsaOutputUnit::StartDevice() {
  snd_pcm_t* pcm = stream_.Pcm();
  if (!pcm)
    return kErrUninitialized;
  // A freshly configured PCM is already prepared; one that has played before may not be, and has
  // to be prepared for the next run.
  if (snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED && snd_pcm_prepare(pcm) < 0)
    return kErrDeviceFailed;
  if (!stream_.StartThread(&AlsaOutputUnit::RenderEntry, this, "AlsaRender"))
    return kErrDeviceFailed;
  // Without a real-time grant the thread renders on the ordinary schedule, as it was made.
  (void)sys::SetRealTimeSchedule(stream_.Thread());
  return kNoErr;
}

void AlsaOutputUnit::StopDevice() {
  stream_.StopThread();
}

void* AlsaOutputUnit::RenderEntry(void* self) {
  static_cast<AlsaOutputUnit*>(self)->RenderLoop();
  return nullptr;
}

void AlsaOutputUnit::RenderLoop() {
  snd_pcm_t* pcm = stream_.Pcm();
  const snd_pcm_uframes_t period = PeriodFrames();
  while (!stream_.Stopping()) {
    snd_pcm_sframes_t available = snd_pcm_avail_update(pcm);
    if (available < 0) {
      // An underrun or a suspend is recovered; anything else (the device went away) ends the
      // rendering until the owner stops the unit.
      if (snd_pcm_recover(pcm, static_cast<int>(available), 1) < 0)
        return;
      continue;
    }
    if (static_cast<snd_pcm_uframes_t>(available) < period) {
      // A false result from Wait ends the rendering, here and in the write loop.
      if (!stream_.Wait(POLLOUT))
        break;
      continue;
    }
    RenderPeriod(static_cast<uint32_t>(period), DeviceBuffer());
    const int32_t* samples = DeviceBuffer();
    snd_pcm_uframes_t left = period;
    while (left > 0 && !stream_.Stopping()) {
      // ALSA may take only part of the period. If it takes 600 of 1000 frames on two channels,
      // `samples` moves on by 1200 and 400 frames are left.
      snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, left);
      if (written == -EAGAIN) {
        if (!stream_.Wait(POLLOUT))
          return;
        continue;
      }
      if (written < 0) {
        if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
          return;
        // Neither pointer nor count has moved, so the unwritten rest is tried again after the
        // recovery.
        continue;
      }
      samples += static_cast<size_t>(written) * DeviceChannels();
      left -= static_cast<snd_pcm_uframes_t>(written);
    }
  }
}

}  // namespace coreaudio
