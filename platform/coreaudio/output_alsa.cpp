#include "platform/coreaudio/output_alsa.h"

#include <alsa/asoundlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/coreaudio/hardware_alsa.h"
#include "platform/system/real_time.h"

namespace coreaudio {

namespace {

void DrainEventFd(int fd) {
  uint64_t value;
  while (read(fd, &value, sizeof value) > 0) {
  }
}

}  // namespace

AlsaOutputUnit::AlsaOutputUnit(AlsaHardware* hardware) : hardware_(hardware) {}

AlsaOutputUnit::~AlsaOutputUnit() {
  Uninitialize();
}

uint32_t AlsaOutputUnit::DeviceOutputChannels(AudioObjectId device) {
  return hardware_->IsOutputDevice(device) ? AlsaHardware::kOutputChannels : 0;
}

AudioObjectId AlsaOutputUnit::DefaultDevice() {
  return hardware_->GetDefaultDevice(Scope::kOutput);
}

bool AlsaOutputUnit::IsKnownDevice(AudioObjectId device) {
  return hardware_->IsOutputDevice(device);
}

uint32_t AlsaOutputUnit::PreferredPeriodFrames(AudioObjectId) {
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
  if (snd_pcm_open(&pcm_, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    pcm_ = nullptr;
    return kErrDeviceFailed;
  }
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned channels = AlsaHardware::kOutputChannels;
  const unsigned rateHz = static_cast<unsigned>(format.sampleRate);
  snd_pcm_uframes_t period = AlsaHardware::kPeriodFrames;
  snd_pcm_uframes_t buffer = period * kBufferPeriods;
  bool ok = snd_pcm_hw_params_any(pcm_, hw) >= 0 &&
            snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
            snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S32_LE) >= 0 &&
            snd_pcm_hw_params_set_channels_near(pcm_, hw, &channels) >= 0 &&
            snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) >= 0 &&
            // Another rate would play at the wrong speed: only the exact rate will do.
            snd_pcm_hw_params_set_rate(pcm_, hw, rateHz, 0) >= 0 &&
            snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr) >= 0 &&
            snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer) >= 0 &&
            snd_pcm_hw_params(pcm_, hw) >= 0 &&
            snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0 && period > 0 &&
            channels > 0;
  if (ok) {
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    ok = snd_pcm_sw_params_current(pcm_, sw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm_, sw, period) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm_, sw, period) >= 0 && snd_pcm_sw_params(pcm_, sw) >= 0;
  }
  int descriptors = ok ? snd_pcm_poll_descriptors_count(pcm_) : -1;
  if (descriptors < 0)
    ok = false;
  if (ok) {
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ok = stopFd_ >= 0;
  }
  if (ok) {
    pollFds_.assign(static_cast<size_t>(descriptors) + 1, pollfd{});
    ok = snd_pcm_poll_descriptors(pcm_, pollFds_.data(), static_cast<unsigned>(descriptors)) ==
         descriptors;
  }
  if (!ok) {
    CloseDevice();
    return kErrDeviceFailed;
  }
  pollFds_.back() = pollfd{stopFd_, POLLIN, 0};
  *deviceChannels = channels;
  *periodFrames = static_cast<uint32_t>(period);
  return kNoErr;
}

void AlsaOutputUnit::CloseDevice() {
  if (pcm_) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  if (stopFd_ >= 0) {
    close(stopFd_);
    stopFd_ = -1;
  }
  pollFds_.clear();
}

OSStatus AlsaOutputUnit::StartDevice() {
  if (!pcm_)
    return kErrUninitialized;
  if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED && snd_pcm_prepare(pcm_) < 0)
    return kErrDeviceFailed;
  DrainEventFd(stopFd_);
  stopping_ = false;
  if (pthread_create(&renderThread_, nullptr, &AlsaOutputUnit::RenderEntry, this) != 0)
    return kErrDeviceFailed;
  threadRunning_ = true;
  // Without a real-time grant the thread renders on the ordinary schedule, as it was made.
  (void)sys::SetRealTimeSchedule(renderThread_);
  return kNoErr;
}

void AlsaOutputUnit::StopDevice() {
  if (!threadRunning_)
    return;
  stopping_ = true;
  uint64_t one = 1;
  ssize_t written = write(stopFd_, &one, sizeof one);
  (void)written;
  pthread_join(renderThread_, nullptr);
  threadRunning_ = false;
  // Drop what is still queued: a stopped unit is silent at once.
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

void* AlsaOutputUnit::RenderEntry(void* self) {
  static_cast<AlsaOutputUnit*>(self)->RenderLoop();
  return nullptr;
}

bool AlsaOutputUnit::WaitWritable() {
  const unsigned deviceFds = static_cast<unsigned>(pollFds_.size() - 1);
  for (;;) {
    if (stopping_)
      return false;
    for (pollfd& entry : pollFds_)
      entry.revents = 0;
    int ready = poll(pollFds_.data(), pollFds_.size(), -1);
    if (ready < 0)
      continue;  // EINTR
    if (pollFds_.back().revents & POLLIN)
      return false;
    unsigned short events = 0;
    if (snd_pcm_poll_descriptors_revents(pcm_, pollFds_.data(), deviceFds, &events) < 0)
      return true;  // let the write report the error
    if (events & (POLLOUT | POLLERR))
      return true;
  }
}

void AlsaOutputUnit::RenderLoop() {
  const snd_pcm_uframes_t period = PeriodFrames();
  while (!stopping_) {
    snd_pcm_sframes_t available = snd_pcm_avail_update(pcm_);
    if (available < 0) {
      // An underrun or a suspend is recovered; anything else (the device went away) ends the
      // rendering until the owner stops the unit.
      if (snd_pcm_recover(pcm_, static_cast<int>(available), 1) < 0)
        return;
      continue;
    }
    if (static_cast<snd_pcm_uframes_t>(available) < period) {
      if (!WaitWritable())
        break;
      continue;
    }
    RenderPeriod(static_cast<uint32_t>(period), DeviceBuffer());
    const int32_t* samples = DeviceBuffer();
    snd_pcm_uframes_t left = period;
    while (left > 0 && !stopping_) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, left);
      if (written == -EAGAIN) {
        if (!WaitWritable())
          return;
        continue;
      }
      if (written < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0)
          return;
        continue;
      }
      samples += static_cast<size_t>(written) * DeviceChannels();
      left -= static_cast<snd_pcm_uframes_t>(written);
    }
  }
}

}  // namespace coreaudio
